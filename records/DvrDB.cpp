/*
 * Forwards to DbRecord, so working records and family images convert alike.
 */
#include "records/DvrDB.h"

void DBToHostOrder(DbRecord& db) {
    db.ToHostOrder();
}

void DBToNetworkOrder(DbRecord& db) {
    db.ToNetworkOrder();
}
