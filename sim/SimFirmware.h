// A simulated recorder's firmware: the images it holds (names and build times, reported at login), and
// uploads (FW_UPDATE_REQ, then FW_DATA to the last fragment) checked as the recorder would before an
// image is written: the image file's own checks, then name, type and a newer build time than its own.
#pragma once

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/DvrSim.h"

class CSimRecorder;

// One image of the inventory; its position is its place in the list the recorder reports at login
// (newer; a P6000 request names the program's slot of it instead) or its kind (older).
struct SimFirmwareImage {
    std::string name;
    std::uint32_t time = 0;
};

// The result of checking an uploaded file. ok, or why not.
enum class SimFwCheck {
    Ok,
    TooShort,
    BadMagic,
    BadHeaderCrc,
    BadSize,
    BadDataCrc,
    NoSignature,
    BadTime,
    WrongName,
    NotNewer
};
const char* SimFwCheckText(SimFwCheck c);
// The checks of a file as the recorder of `family` reads it; name and time come back for the
// inventory. `expectName`/`recorderTime`: the image it replaces (empty name: any).
SimFwCheck CheckFirmwareFile(int family, const std::vector<std::uint8_t>& file, const std::string& expectName,
                             std::uint32_t recorderTime, std::string* name, std::uint32_t* time);
// The banner's build time ("(Mon dd yyyy - hh:mm:ss"), as UTC; false when it cannot be read.
bool ParseFirmwareBannerTime(const char* text, std::size_t length, std::uint32_t* time);

// Answers on demand, each with its code (0: none), and a connection dropped mid-upload.
struct SimFwFaults {
    int updateNack = 0;                // FW_UPDATE_REQ refused with FW_UPDATE_NACK (newer)
    int dataRxFail = 0;                // once the data is in: FW_DATA_RX_FAIL (newer), FW_DATARX_FAIL (older)
    int dataRxNack = 0;                // once the data is in: FW_DATARX_NACK (older)
    int updateFail = 0;                // after writing: FW_UPDATE_FAIL (newer), FW_UPDATE_DONE_NACK (older)
    std::uint64_t dropAfterBytes = 0;  // the connection closes once this many FW_DATA bytes came; 0 never
    int writeMs = 0;                   // writing takes this long: the verdict follows the data's answer then
    // Reading stops for stallMs once this many FW_DATA bytes came (once an upload), its receive buffer
    // kept small, so the sender waits mid-image.
    std::uint64_t stallAfterBytes = 0;
    int stallMs = 0;
};

class CSimFirmware {
public:
    explicit CSimFirmware(CSimRecorder& rec);
    ~CSimFirmware();
    void SetInventory(const std::vector<SimFirmwareImage>& images);
    std::vector<SimFirmwareImage> Inventory() const;
    // Refuses every FW_UPDATE_REQ with this code (0: none).
    void SetRefusal(int code);
    void SetFaults(const SimFwFaults& f);

    struct Upload {
        int type = -1;
        std::vector<std::uint8_t> bytes;
        std::vector<int> sequence;  // family 6's numbers in header word 0 bits 16-31
        int packets = 0;
        bool dropped = false;  // the connection was closed mid-upload
        bool stalled = false;  // reading stopped for a while mid-upload
        bool finished = false, accepted = false;
        SimFwCheck check = SimFwCheck::Ok;
    };
    std::vector<Upload> Uploads() const;

private:
    void OnUpdateReq(CDvrSim& s, const SimMessage& m);
    void OnData(CDvrSim& s, const SimMessage& m);
    void Answer(CDvrSim& s, int conn, int code, std::uint32_t result, bool withResult);
    // The verdict on an upload, after the writing time (on a thread of its own, the loop never waits).
    void Verdict(CDvrSim& s, int conn, int code, std::uint32_t result, bool withResult);
    // Runs fn after ms on a thread of its own; never once the recorder stops.
    void After(int ms, std::function<void()> fn);

    CSimRecorder& m_rec;
    mutable std::mutex m_m;
    std::vector<SimFirmwareImage> m_images;
    std::vector<Upload> m_uploads;
    int m_refusal = 0;
    SimFwFaults m_faults;
    std::mutex m_writeLock;
    std::condition_variable m_writeWake;
    bool m_bStopping = false;
    std::vector<std::thread> m_writers;
    bool m_open = false;  // an upload was accepted and its data is coming
};
