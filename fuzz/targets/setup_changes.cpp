// A setup-change entry of the 256-byte log as its detail page, region viewer and schedule viewer read
// it. The first bytes pick the model type, the item code and the hello answer's flags; the rest is the
// record (shorter inputs leave the rest zero).
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "logs/ScheduleChange.h"
#include "logs/SetupChangeDecoders.h"

Z_FUZZ_TARGET(setup_changes) {
    zfuzz::InputBytes in(data, size);
    const int modelType = in.Byte() % 12;
    const int item = static_cast<int>(in.Byte() % 40) - 4;
    std::vector<BYTE> hello(480, 0);
    hello[14] = in.Byte();
    hello[17] = in.Byte();
    const bool connected = (in.Byte() & 1) != 0;
    const SetupChangeContext ctx = SetupChangeContextOf(modelType, connected, hello, in.Byte() % 4);
    RemoteLogRecord r;
    r.Load(in.Data(), in.Left());
    DecodeSetupChange(ctx, r, item);
    SetupChangeRegionCells(modelType, r, item, false);
    SetupChangeRegionCells(modelType, r, item, true);
    ScheduleChangeOf(modelType, r, false, hello[14]);
    ScheduleChangeOf(modelType, r, true, hello[14]);
    return 0;
}
