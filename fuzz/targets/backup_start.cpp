// The backup pages' outside input: a typed or pasted file name, and the recorder's size answer against
// any free space.
#include <string>

#include "fuzz/FuzzTarget.h"
#include "playback/BackupStart.h"

Z_FUZZ_TARGET(backup_start) {
    zfuzz::InputBytes in(data, size);
    DWORD kb = 0;
    int freeMB = 0;
    for (int i = 0; i < 4; ++i) kb = kb << 8 | in.Byte();
    for (int i = 0; i < 4; ++i) freeMB = static_cast<int>(static_cast<unsigned>(freeMB) << 8 | in.Byte());
    const BackupSizeDecision d = DecideBackupSize(kb, freeMB, in.Byte() & 1);
    if (d.backup && d.capacityNotice) __builtin_trap();
    (void)FormatBackupSize(kb);
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (BackupFileNameAcceptable(name) && name.find('/') != std::string::npos) __builtin_trap();
    return 0;
}
