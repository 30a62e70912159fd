// The Upgrade folder's scanners of both generations: what the recorder reports of its images, every
// file's form and checks, and the candidate of each kind (older) or row (newer). Files only: nothing
// here talks to the recorder. A failing file is skipped with a trace saying why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/firmware/FwImage.h"

// ---- older generation ----------------------------------------------------------------------------

// What the recorder's log-list answer said of its images.
struct OldFwRecorder {
    std::uint32_t times[kFwKinds] = {};
    char bootVersion[6] = {};    // five characters
    bool oldBootLoader = false;  // built at or before 2006-12-06 14:59:59 UTC
    bool bannerRead = false;     // a banner came and its time parsed
    // 16 bytes: the times of FPGA, application, ramdisk and kernel, big-endian, in that order.
    void SetRecorderVersions(const std::uint8_t* data, int length);
    // The 48-byte boot-loader banner; after SetRecorderVersions.
    void SetBootBanner(const char* text, int length);
};

struct FwCandidate {
    bool present = false;
    std::string path;
    std::uint32_t time = 0;
    std::uint32_t size = 0;  // the bytes sent: the whole raw boot loader, data size + 64 of a header image
};

// What one file is for the older recorder: its kind (-1 none), time and size to send.
struct OldFwImageFacts {
    int kind = -1;
    std::uint32_t time = 0, size = 0;
};
// `expected`: the recorder's names by kind from its login reply; empty (or a first name empty) uses
// FwImageNameTable.
OldFwImageFacts ExamineOldImageFile(const std::filesystem::path& path,
                                    const std::vector<std::string>& expected, const OldFwRecorder& rec);
void AddCandidate(FwCandidate (&c)[kFwKinds], int kind, const std::string& path, std::uint32_t size,
                  std::uint32_t recorderTime, std::uint32_t imageTime);
// Scans root/Upgrade (made when missing): the first kind with a candidate, 5 for none, -1 when the
// folder cannot be listed.
int ScanOldUpgradeFolder(const std::filesystem::path& root, const std::vector<std::string>& expected,
                         const OldFwRecorder& rec, FwCandidate (&c)[kFwKinds]);

// ---- newer generation ----------------------------------------------------------------------------

inline constexpr int kFwSlots = 20;

// What the recorder reported at login, and the PC's offset that makes a banner's time UTC.
struct NewFwRecorder {
    int family = 0, productMajor = 0, productMinor = 0;
    std::string names[kFwSlots];
    std::uint32_t times[kFwSlots] = {};
    long long utcOffsetSec = 0;
};

struct FwImageSlot {
    bool present = false;
    std::string path;
    FwImageDescriptor desc;
};
struct NewFwCandidates {
    bool playerRow = false;
    FwImageSlot slot[kFwSlots];
};

// The row a file fills for this recorder (-1 none) and its descriptor, before the newer-than rule.
int ExamineNewImageFile(const std::filesystem::path& path, const NewFwRecorder& rec, FwImageDescriptor* out);
// 1 when the file became the candidate of its row.
int CheckNewImageFile(const std::filesystem::path& path, const NewFwRecorder& rec, NewFwCandidates& c);
// Scans root/Upgrade: the files accepted (a file that later loses its row to a newer one counts).
int ScanNewUpgradeFolder(const std::filesystem::path& root, const NewFwRecorder& rec, NewFwCandidates& c);
// The banner's time as UTC: ParseBootBannerTime plus the offset.
int ParseBootBannerTimeUtc(const char* text, std::size_t length, long long utcOffsetSec, std::time_t* out);
