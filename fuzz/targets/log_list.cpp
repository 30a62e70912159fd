// The older recorders' log list answer (LOG_LIST_ACK joined from its fragments): the records of either
// slot size, the status block, and the firmware check's view of it. The first byte picks the sub-type.
#include <memory>

#include "fuzz/FuzzTarget.h"
#include "records/LogList.h"

Z_FUZZ_TARGET(log_list) {
    zfuzz::InputBytes in(data, size);
    const int subType = in.Byte() % 8;
    auto list = std::make_unique<SystemMessageList>();
    ParseLogList(in.Data(), in.Left(), subType, *list);
    LogListFirmware fw;
    ReadLogListFirmware(in.Data(), in.Left(), fw);
    return 0;
}
