/*
 * Forwards both byte-order conversions to the record's own methods.
 */
#include "setup/DvrDB.h"

void DBToHostOrder(DvrDB& db) {
    db.ToHostOrder();
}

void DBToNetworkOrder(DvrDB& db) {
    db.ToNetworkOrder();
}
