// A simulated recorder's recordings: for a number of days before its clock, per channel recorded spans
// with gaps between them (some channels hold nothing), events of the family's kinds inside the spans,
// sizes that follow from the spans, the log of what happened and the disks' state. All of it follows
// from the seed, so tests compute what a search must return. Times are the recorder's wall-clock
// seconds.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct SimStoreConfig {
    int family = 3;
    int channels = 16;
    int days = 3;
    std::uint32_t seed = 1;
    std::uint32_t now = 1700000000;            // the recorder's clock when the store is made
    int kbPerSecond = 48;                      // recorded bytes per channel and second, in KB
    std::uint32_t limitKB = 4u * 1024 * 1024;  // a backup above it is refused as "Big data!"
    int extraLogEntries = 0;                   // log entries beyond the recordings' own
    bool extendedLog = false;                  // family 6: the 608-byte log's changes and archive jobs
};

struct SimSpan {
    int channel = 0;
    std::uint32_t start = 0, end = 0;  // end > start
};

struct SimEvent {
    int channel = 0;
    int kind = 1;  // EventKindValue
    std::uint32_t start = 0, end = 0;
    std::uint32_t id[2] = {0, 0};  // the two words that name it
};

struct SimLogEntry {
    int kind = 0;  // 0 power, 1 record, 2 operation, 3 remote (a client's action), 4 event
    int item = 0;  // the item bit within the kind
    std::uint32_t time = 0;
    int channel = -1;  // events: the channel; camera operations: the camera number as stored
    std::string user, text;
    // The 256-byte record's bytes from offset 40 (setting changes' before and after values, the
    // K7000 schedule blocks); the texts at 152 and 208 are written over them.
    std::vector<std::uint8_t> itemData = {};
    std::string setText = {};  // K7000 schedule sets: the text at 208
    // The 608-byte record: its type when not the kind's (4 archive), and its bytes from offset 112 (the
    // two value blocks, then the channel or medium bytes at 512).
    int exType = -1;
    std::vector<std::uint8_t> exData = {};
};

class CSimStore {
public:
    explicit CSimStore(SimStoreConfig config = {});
    const SimStoreConfig& Config() const { return m_config; }
    static int EventKinds(int family);
    // The kind value of an event (1 Alarm, 2 Motion, 4 Audio or 7 Video loss, 3 another), and its bit
    // in an event-time request's kind mask (bit 0 Alarm, 1 Motion, 2 Audio; 0 for kinds it cannot ask).
    static int EventKindValue(int family, int index);
    static int EventKindBit(int kind);
    // What a day record says of an event's kind as the time line reads it: kind bits (bit 1 Alarm,
    // 2 Motion, 3 the unlisted kind, 4 Audio; families 5 and 7 bit 1 for every event), for family 6 a
    // kind index (1 Alarm, 2 Motion, 3 Audio); -1 where the day shows none.
    static int DayKindOf(int family, int kind);
    // The P6000 family marks some events with the channel's second flag (bit 16 + c).
    static bool SecondFlag(int family, const SimEvent& e);

    // Spans and events as they stand (recording extends the open spans up to `now`).
    std::vector<SimSpan> Spans(std::uint32_t now) const;
    std::vector<SimEvent> Events() const;
    std::vector<SimLogEntry> Log() const;
    // "span CHANNEL START END" per span, then "event CHANNEL KIND START END WORD0 WORD1" per event
    // (channels from 0, times in seconds, words in hex), one a line.
    std::string Text(std::uint32_t now) const;

    // Recording on opens a span on every channel at `now`; off closes them. False when the state was
    // already so.
    bool SetRecording(bool on, std::uint32_t now);
    bool Recording() const;
    void AddLog(const SimLogEntry& e);

    // The records of the answers, as the recorder sends them (network order).
    std::vector<std::uint8_t> MonthAnswer(std::uint32_t now) const;
    // The day (UTC calendar date) on the masked channels: its spans (kind bit 0, family 6 index 0), then
    // its events by DayKindOf, each clipped to the day; empty when there are none.
    std::vector<std::uint8_t> DayAnswer(int year, int month, int day, std::uint32_t mask,
                                        std::uint32_t now) const;
    std::vector<std::uint8_t> EventAnswer() const;
    // One page of `perPage` events of kind `kind` (-1: all), behind its 12-byte head; empty past the
    // last page.
    std::vector<std::uint8_t> EventPageAnswer(int kind, int page, int perPage) const;
    // Events within [start, end] on the masked channels, as the event answer has them.
    std::vector<std::uint8_t> IntervalAnswer(std::uint32_t mask, std::uint32_t start, std::uint32_t end,
                                             std::uint32_t now) const;
    // Events of the kinds in kindMask within [start, end] on the masked channels.
    std::vector<std::uint8_t> EventTimeAnswer(std::uint32_t mask, int kindMask, std::uint32_t start,
                                              std::uint32_t end) const;
    // The older list: 12-byte records {channel bits, start, end}, one per span, in order of start.
    std::vector<std::uint8_t> OlderIntervalList(std::uint16_t mask, std::uint32_t now) const;
    // Recorded KB of the masked channels within [start, end] (end 0: up to now).
    std::uint32_t SizeKB(std::uint32_t mask, std::uint32_t start, std::uint32_t end, std::uint32_t now) const;
    // The log in the family's form: 256-byte records, 96-byte ones for family 6, 608-byte ones for
    // family 6 with the extended log.
    std::vector<std::uint8_t> LogAnswer(bool extended) const;
    // The status answer: recording mask and kind, capacity and free MB, four disks, channel states.
    std::vector<std::uint8_t> StatusAnswer(std::uint32_t now, bool withDisks) const;

private:
    void Generate();
    void SeedLogCorpus(std::uint32_t begin);
    void SeedExtendedLogCorpus(std::uint32_t& t);
    void SeedSetupChangeCorpus(std::uint32_t& t);
    int DayRecordSize() const;
    void PutDayRecord(std::vector<std::uint8_t>& out, int channel, int kind, std::uint32_t start,
                      std::uint32_t end, const std::uint32_t* id, std::uint32_t extraMask = 0) const;

    const SimStoreConfig m_config;
    mutable std::mutex m_m;
    std::vector<SimSpan> m_spans;            // closed spans
    std::vector<std::uint32_t> m_openSince;  // per channel: recording since (0: not recording)
    std::vector<SimEvent> m_events;
    std::vector<SimLogEntry> m_log;
};
