// DB_CHANGE: the recorder's summary of its configuration. Integers are network order.
#pragma once

#include "platform/base/FieldRecord.h"

// Where the archive password and the audio channel byte stand depends on the family
// (FamilyTraits::archivePassword, dbChangeAudioChannel).
class DbChangeRecord : public FieldRecord<DbChangeRecord, 596, true> {
public:
    static constexpr int kChannels = 16;

    static constexpr U32Field word0 = BE32("word0", 0);
    static constexpr U8Field covert = U8("covert", 4, Dim(kChannels, 1));  // 1 covert channel
    static constexpr TextField cam_title = Text("cam_title", 20, 32, 32, Dim(kChannels, 32));
    static constexpr TextField login_password = Text("login_password", 532, 8, 8);
    static constexpr TextField archive_password = Text("archive_password", 540, 8, 8);
    static constexpr U8Field audio_channel = U8("audio_channel", 540);
    static constexpr TextField archive_password_541 = Text("archive_password_541", 541, 8, 8);
};
