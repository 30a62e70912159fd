/*
 * Writes one snapshot to disk on a thread of its own. StartSaveImage puts a worker in a free table
 * entry, and Run names the file, composes the picture with its time text and saves it. Owner and
 * worker share only atomic flags and the thread id: the result is set first, then done, and the id
 * is cleared last. Both DestroyWindow and the destructor wait for that id, so the request outlives
 * its use by the thread.
 */
#include "live/SaveImageThread.h"

#include <chrono>
#include <thread>
#include <utility>

#include "live/SnapshotComposer.h"
#include "live/TileSide.h"
#include "platform/sys/SysPaths.h"
#include "platform/sys/Thread.h"
#include "platform/ui/VideoSurface.h"

namespace {

// Local seconds split by UTC rules: they carry no zone.
std::tm SplitLocal(time_t t) {
    std::tm tm{};
    // Times before 1970 are treated as 0, so they give 1970-01-01 00:00:00.
    if (t < 0) t = 0;
    gmtime_r(&t, &tm);
    return tm;
}

}  // namespace

CString SnapshotFileName(int screen, int tile, const CString& prefix, time_t localNow) {
    CString name;
    if (!prefix.IsEmpty()) {
        std::string safe = prefix.c_str();
        for (char& c : safe)
            if (c == '/' || c == '\\') c = '_';
        // Tiles are numbered from 1 in the name: prefix "Gate", screen 3 and tile 4 give
        // "Gate_0305", and screen 0 gives "Gate_0005".
        if (screen == 0)
            name.Format("%s_00%02d", safe.c_str(), tile + 1);
        else
            name.Format("%s_%02d%02d", safe.c_str(), screen, tile + 1);
        return name;
    }
    const std::tm tm = SplitLocal(localNow);
    name.Format("%04d%02d%02d%02d%02d%02d_", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
    if (screen == 0)
        name.AppendFormat("00%02d", tile + 1);
    else
        name.AppendFormat("%02d%02d", screen, tile + 1);
    return name;
}

CString SnapshotTimeText(time_t localSeconds, int dateFormat) {
    const std::tm tm = SplitLocal(localSeconds);
    const int y = tm.tm_year + 1900, mo = tm.tm_mon + 1, d = tm.tm_mday;
    CString t;
    if (dateFormat == 1)
        t.Format("%02d-%02d-%04d  %02d:%02d:%02d", mo, d, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
    else if (dateFormat == 2)
        t.Format("%02d-%02d-%04d  %02d:%02d:%02d", d, mo, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
    else
        t.Format("%04d-%02d-%02d  %02d:%02d:%02d", y, mo, d, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return t;
}

CSaveImageThread::CSaveImageThread(SnapshotRequest request) : m_req(std::move(request)) {
    if (m_req.timeText.GetLength() > 259) m_req.timeText = m_req.timeText.Left(259);
    // If no thread starts, done is set here, because Run will not do it and the entry could
    // otherwise not be reaped. The written flag stays 0.
    if (!BeginThread([this] { Run(); }, &m_nThreadId)) m_bDone = 1;
}

namespace {

// In real time: the worker never sleeps, and a test may hold the drivable clock still.
void WaitEnded(const std::atomic<DWORD>& id) {
    while (id != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

CSaveImageThread::~CSaveImageThread() {
    // The thread works on this object's members, so they must not go away before it ends.
    WaitEnded(m_nThreadId);
}

BOOL CSaveImageThread::DestroyWindow() {
    WaitEnded(m_nThreadId);
    // Freed only after the wait, since the composer reads these bytes through a bare pointer.
    m_req.picture.clear();
    m_req.picture.shrink_to_fit();
    return TRUE;
}

void CSaveImageThread::Run() {
    // Stays false when the folder cannot be created or saving fails. The inner block releases the
    // composer and its device before any flag tells the owner that the work is over.
    bool written = false;
    {
        CDC screen;  // a memory device: the worker touches no window
        screen.CreateCompatibleDC(nullptr);
        CSnapshotComposer composer(&screen);
        composer.SetFont(LOGFONT(), 16, FW_NORMAL, "Tahoma");
        SnapshotOutput out;
        out.saveFormat = m_req.saveFormat;
        out.folder = m_req.saveRoot / "Saved";
        out.fileName = SnapshotFileName(m_req.screen, m_req.tile, m_req.prefix, m_req.localNow);
        SnapshotPicture pic;
        pic.bits = m_req.picture.data();
        pic.size = m_req.picture.size();
        pic.width = m_req.width;
        pic.height = m_req.height;
        pic.yuvFlag = m_req.yuv ? 1 : 0;
        pic.vFirst = TileSurfaceFormat(m_req.family) == VideoFormat::YV12;
        pic.layoutCode = m_req.layoutCode;
        if (CreateDirectoryPath(out.folder)) written = composer.ComposeAndSave(pic, out, m_req.timeText);
    }
    m_bWritten = written ? 1 : 0;
    m_bDone = 1;
    // Last: the owner may delete the object once the id is clear.
    m_nThreadId = 0;
}

bool StartSaveImage(SaveImageTable& table, SnapshotRequest request) {
    for (auto& entry : table) {
        // The worker is made only once a free entry is found, so a full table starts no thread.
        if (entry) continue;
        auto worker = std::make_unique<CSaveImageThread>(std::move(request));
        entry = std::move(worker);
        return true;
    }
    return false;
}
