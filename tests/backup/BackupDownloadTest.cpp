// Newer downloads end to end: the real main window on a simulated recorder of every family starts the
// backup writer as the backup pages do, the transfer bar comes, advances and goes, and the set on disk
// holds what the recorder sent: its frames in order behind their headers, a segment entry per run of
// one segment number, an index entry per second, back links from the trailer down to 64.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/ConnectedWindow.h"
#include "backup/RecordingFileSet.h"
#include "backup/TransferBarDlg.h"
#include "backup/WriterTestSupport.h"
#include "platform/base/ByteOrder.h"
#include "protocol/Transport.h"
#include "records/Live.h"
#include "records/Search.h"

namespace fs = std::filesystem;
using backuptest::Bytes;

namespace {

// The set's words in its model's order.
struct BackupDownloadReader {
    const BackupModel& m;
    const Bytes& b;
    DWORD U32(std::size_t at) const {
        if (at + 4 > b.size()) return 0xFFFFFFFFu;
        return m.bigEndian ? bo::ReadBE32(b.data() + at) : bo::ReadLE32(b.data() + at);
    }
};

// The files of the one set in the model's folder.
fs::path BackupDownloadOnlyIdx(const fs::path& folder) {
    std::vector<fs::path> idx;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".idx") idx.push_back(e.path());
    return idx.size() == 1 ? idx[0] : fs::path();
}

fs::path BackupDownloadRoot(CCmsDlg& dlg) {
    return static_cast<const char*>(dlg.App().Prefs().m_strSaveRoot);
}

fs::path BackupDownloadWith(fs::path p, const char* ext) {
    p.replace_extension(ext);
    return p;
}

// A span of channel 0 whose next span leaves a gap: the download runs over both ends of the gap.
// The last 4 seconds of a span of channel 0 instead, for a model of one segment a part.
bool BackupDownloadRangeInASpan(CSimStore& store, std::uint32_t* start, std::uint32_t* end) {
    for (const SimSpan& s : store.Spans(store.Config().now))
        if (s.channel == 0 && s.end - s.start >= 4) {
            *start = s.end - 4;
            *end = s.end;
            return true;
        }
    return false;
}

bool BackupDownloadRangeOverAGap(CSimStore& store, std::uint32_t* start, std::uint32_t* end) {
    std::vector<SimSpan> zero;
    for (const SimSpan& s : store.Spans(store.Config().now))
        if (s.channel == 0) zero.push_back(s);
    for (std::size_t i = 0; i + 1 < zero.size(); ++i)
        if (zero[i].end - zero[i].start >= 2 && zero[i + 1].end - zero[i + 1].start >= 2 &&
            zero[i + 1].start > zero[i].end) {
            *start = zero[i].end - 2;
            *end = zero[i + 1].start + 2;
            return true;
        }
    return false;
}

}  // namespace

TEST(BackupDownload, EveryFamilysDownloadLeavesTheSetItSent) {
    for (int family :
         {MF_K7000, MF_P7000, MF_P6000, MF_M7000, MF_S7000, MF_N2150, MF_VX3020, MF_VX3020N, MF_TW7000}) {
        SCOPED_TRACE(testing::Message() << "family " << family);
        const BackupModel* model = FindBackupModel(family);
        ASSERT_TRUE(model);
        apptest::ConnectedWindow w(family, 4);
        SimStoreConfig sc;
        sc.family = family;
        sc.channels = 4;
        w.rec.SetStore(sc);
        SimBackupConfig bc;
        bc.units = -1;
        bc.format = {352, 240, 2};
        bc.fragment = 3000;
        bc.pauseMs = 10;  // the bar lives long enough to be seen between pumps on a loaded machine
        w.rec.Backup().SetConfig(bc);
        std::uint32_t start = 0, end = 0;
        const bool oneSegment = model->segmentSlots == 1;
        ASSERT_TRUE(oneSegment ? BackupDownloadRangeInASpan(w.rec.Store(), &start, &end)
                               : BackupDownloadRangeOverAGap(w.rec.Store(), &start, &end));
        ASSERT_TRUE(w.Connect());
        const int slot = 0;

        IBackupWriter* writer = w.dlg.StartBackupWriter(slot, 100, "");
        ASSERT_TRUE(writer);
        // One writer at a time: a second is refused before it writes anything.
        EXPECT_EQ(w.dlg.StartBackupWriter(slot, 100, "Other"), nullptr);
        TimeRangePayload t;
        t.Set(TimeRangePayload::channel_mask, 0x1);
        t.Set(TimeRangePayload::start_time, start);
        t.Set(TimeRangePayload::end_time, end);
        ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_DATA_REQ, static_cast<int>(t.Size()));
        SendPacket(w.c->m_hSocket.load(), h, t.Data(), static_cast<int>(t.Size()));
        bool barSeen = false;
        int maxPos = 0;
        ASSERT_TRUE(ztest::PumpUntil(
            [&] {
                if (CTransferBarDlg* bar = w.dlg.TransferBar()) {
                    barSeen = true;
                    maxPos = std::max(maxPos, bar->m_progress.GetPos());
                }
                // The recorder's session ends just after its last send, so it is waited for too.
                return barSeen && !w.c->m_pBackupWriter.load() && !w.dlg.TransferBar() &&
                       w.c->m_bTransferOn.load() == 0 && !w.rec.Backup().Running();
            },
            30000))
            << "bar seen " << barSeen << ", writer " << (w.c->m_pBackupWriter.load() != nullptr)
            << ", recorder sending " << w.rec.Backup().Running();
        EXPECT_EQ(w.c->m_bTransferOn.load(), 0);

        const std::vector<SimBackupUnit> sent = w.rec.Backup().Sent();
        // The recorder's size answer for the range is what it then sent, in KB rounded up.
        std::uint64_t sentBytes = 0;
        for (const SimBackupUnit& u : sent) sentBytes += u.bytes.size();
        EXPECT_EQ(w.rec.Backup().DownloadKB({0x1, start, end}), (sentBytes + 1023) / 1024);
        std::vector<const SimBackupUnit*> video;
        std::set<std::uint32_t> seconds;
        std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> segments;  // number: first, last
        for (const SimBackupUnit& u : sent)
            if (u.kind == SimBackupUnitKind::Video) {
                video.push_back(&u);
                seconds.insert(u.time);
                auto [it, fresh] = segments.emplace(u.segment, std::make_pair(u.time, u.time));
                if (!fresh) it->second.second = u.time;
            }
        // Channel 0 at 2 pictures a second for 4 seconds: 2 on each side of its gap, or in one span.
        ASSERT_EQ(video.size(), 8u);
        ASSERT_EQ(segments.size(), oneSegment ? 1u : 2u);
        // A P6000 download of a few frames may come and go between two looks.
        if (!model->hasVih) {
            EXPECT_GT(maxPos, 0);
        }

        const fs::path idxPath = BackupDownloadOnlyIdx(BackupFolder(BackupDownloadRoot(w.dlg), *model));
        if (idxPath.empty()) {
            std::error_code ec;
            for (const auto& e : fs::recursive_directory_iterator(BackupDownloadRoot(w.dlg), ec))
                ADD_FAILURE() << e.path();
        }
        ASSERT_FALSE(idxPath.empty()) << "family " << w.c->m_nModelFamily.load() << ", sent " << sent.size();
        const Bytes idx = backuptest::ReadAll(idxPath);
        const bool p6000 = model->hasVih;
        const Bytes heads = backuptest::ReadAll(BackupDownloadWith(idxPath, p6000 ? ".vih" : ".vid"));
        const Bytes data = p6000 ? backuptest::ReadAll(BackupDownloadWith(idxPath, ".vid")) : Bytes();
        const BackupDownloadReader ri{*model, idx}, rh{*model, heads};
        ASSERT_EQ(ri.U32(16), fileset::kFileMarker);
        ASSERT_EQ(ri.U32(64 + 16), fileset::kSummaryMarker);
        ASSERT_EQ(ri.U32(64 + 32), segments.size());
        EXPECT_EQ(ri.U32(64 + 24), segments.begin()->second.first);
        EXPECT_EQ(ri.U32(64 + 28), segments.rbegin()->second.second);
        // A segment entry per segment number, with its first and last frame times.
        int n = 0;
        for (const auto& [number, times] : segments) {
            const std::size_t at =
                fileset::kSegmentsAt + static_cast<std::size_t>(n++) * fileset::kSegmentEntrySize;
            EXPECT_EQ(ri.U32(at + 16), fileset::kSegmentMarker) << number;
            EXPECT_EQ(ri.U32(at + 24), times.first) << number;
            EXPECT_EQ(ri.U32(at + 28), times.second) << number;
            EXPECT_EQ(ri.U32(at + 36), 0x1u) << number;
        }

        // An index entry per recorded second, each at the first frame of its second.
        const std::size_t first = fileset::IndexStart(*model);
        // They end at the trailer (N2150: at the first empty slot of the index area).
        const std::size_t stop =
            model->rangeArea ? fileset::kRangeAreaAt : idx.size() - fileset::kTrailerSize;
        std::vector<DWORD> entries;
        for (std::size_t at = first; at + 8 <= stop; at += 8) {
            if (model->rangeArea && ri.U32(at) == 0) break;
            entries.push_back(ri.U32(at));
        }
        ASSERT_EQ(entries.size(), seconds.size());
        auto sec = seconds.begin();
        for (DWORD frameAt : entries) EXPECT_EQ(rh.U32(frameAt + 24), *sec++) << frameAt;

        // The trailer names the last frame; its back links walk every frame down to 64.
        ASSERT_GE(heads.size(), 64u + fileset::kTrailerSize);
        const std::size_t trailer = heads.size() - fileset::kTrailerSize;
        EXPECT_EQ(rh.U32(trailer + 16), fileset::kTrailerMarker);
        std::vector<DWORD> chain;
        for (DWORD at = rh.U32(trailer + 36); at >= 64 && at < trailer && chain.size() <= sent.size();) {
            chain.push_back(at);
            if (at == 64) break;
            at = rh.U32(at + 32);
        }
        ASSERT_FALSE(chain.empty());
        EXPECT_EQ(chain.back(), 64u);
        std::reverse(chain.begin(), chain.end());
        // The chain runs through every frame (and, for P7000, its audio blocks), in the order sent.
        std::size_t v = 0;
        for (DWORD at : chain) {
            if (rh.U32(at + 16) == AudioBlockMagic) continue;
            ASSERT_LT(v, video.size());
            const SimBackupUnit& u = *video[v++];
            if (p6000) {
                // Header in .vih; the recorder's frame behind it in .vid at the header's data offset.
                EXPECT_EQ(backuptest::Slice(heads, at + 48, 144), backuptest::Slice(u.bytes, 48, 144)) << v;
                const DWORD dataAt = rh.U32(at + 44);
                EXPECT_EQ(backuptest::Slice(data, dataAt, u.bytes.size() - 192),
                          Bytes(u.bytes.begin() + 192, u.bytes.end()))
                    << v;
            } else {
                EXPECT_EQ(backuptest::Slice(heads, at + 40, u.bytes.size() - 40),
                          Bytes(u.bytes.begin() + 40, u.bytes.end()))
                    << v;
            }
        }
        EXPECT_EQ(v, video.size());
    }
}

TEST(BackupDownload, TheRecordersIntegrityMarkSumsTheUnitsLeadBytes) {
    // Units of (lead & 7) x 2 + 2 bytes: 0x01 takes 4 bytes, 0x07 16, 0x10 2; the last may be cut.
    Bytes d = {0x01, 0xAA, 0xAA, 0xAA, 0x10, 0xBB, 0x07};
    d.resize(d.size() + 15, 0xCC);
    d.push_back(0x02);
    EXPECT_EQ(CSimBackup::MarkSum(d.data(), d.size()), 0x01 + 0x10 + 0x07 + 0x02);
    EXPECT_EQ(CSimBackup::MarkSum(d.data(), 0), 0);
    Bytes wrap(2 * 300, 0);
    for (std::size_t i = 0; i < wrap.size(); i += 2) wrap[i] = 0xF8;  // 0xF8 & 7 = 0: 2-byte units
    EXPECT_EQ(CSimBackup::MarkSum(wrap.data(), wrap.size()), static_cast<std::uint16_t>(300 * 0xF8));
}
