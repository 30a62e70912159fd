// Snapshot workers: one thread per picture composes and writes one file into the save root's "Saved"
// folder. The main window keeps them in its table of 64 and reaps those whose done flag is set.
#pragma once

#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

// What a screen hands over for one visible tile. The picture is the screen's copy, taken under the
// decode object's lock.
struct SnapshotRequest {
    int screen = 0;  // 0 the Single screen, 1-16 the Multi screen of that number
    int tile = 0;    // Multi: the tile's channel; Single: the tile index (0-63)
    int width = 0;
    int height = 0;
    std::vector<uint8_t> picture;
    bool yuv = false;  // the screen's draw mode
    int family = 0;    // the tile's source family: its chroma plane order
    int layoutCode = 0;
    int saveFormat = 0;  // 0 JPEG, 1 BMP, other TIFF
    CString timeText;
    CString prefix;  // empty: a time-stamped name
    std::filesystem::path saveRoot;
    time_t localNow = 0;  // local wall-clock seconds of the name
};

// The file name without extension. The prefix is made one file-name component: a separator in it
// becomes '_', so no prefix leads out of the folder.
CString SnapshotFileName(int screen, int tile, const CString& prefix, time_t localNow);

class CSaveImageThread {
public:
    // Starts the worker on its own thread; the request's picture is the worker's from now on.
    explicit CSaveImageThread(SnapshotRequest request);
    virtual ~CSaveImageThread();
    CSaveImageThread(const CSaveImageThread&) = delete;
    CSaveImageThread& operator=(const CSaveImageThread&) = delete;

    // Waits until the thread has ended and frees the picture.
    virtual BOOL DestroyWindow();

    std::atomic<BYTE> m_bDone{0};
    // Set before the done flag when the file was written.
    std::atomic<BYTE> m_bWritten{0};

protected:
    CSaveImageThread() = default;  // a worker without a thread, for the table's tests

private:
    void Run();

    std::atomic<DWORD> m_nThreadId{0};
    SnapshotRequest m_req;
};

constexpr int kSaveImageTableSize = 64;
using SaveImageTable = std::unique_ptr<CSaveImageThread>[kSaveImageTableSize];

// The screens' SaveImage: starts a worker for one picture in a free entry of the main window's table;
// false (nothing started) when every entry is taken or the thread cannot start.
bool StartSaveImage(SaveImageTable& table, SnapshotRequest request);

// The text a screen draws on the picture for its date format (0 year first, 1 month first, 2 day first).
CString SnapshotTimeText(time_t localSeconds, int dateFormat);
