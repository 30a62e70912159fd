// Saved screen positions: per recorder site up to five named arrangements of a Multi screen (split
// mode, page, tile map), kept in two files of the log folder: an index of used slots and the records.
#pragma once

#include <filesystem>

#include "platform/base/Types.h"

constexpr DWORD kScreenPosMagic = 0x20120417;
constexpr int kScreenPosHeaderSize = 8;
constexpr int kScreenPosRecordSize = 812;
constexpr int kScreenPosPerSite = 5;
constexpr const char* kScreenPosIndexFile = "ScreenePosInfo_idx.log";
constexpr const char* kScreenPosDataFile = "ScreenePosInfo_data.log";

struct ScreenPosInfo {
    char szKey[260] = {};   // the recorder's host:suffix
    char szName[260] = {};  // as the user typed it
    int nMode = 0;
    int nPage = 0;
    signed char map[16] = {};
    DWORD dwTime = 0;  // seconds since 1970, UTC
    int nSlot = 0;     // the record's slot in the data file
};

void EncodeScreenPos(const ScreenPosInfo& info, BYTE out[kScreenPosRecordSize]);
// False for a record no screen can show: a mode no command selects, a map that is no permutation of
// 0-15, an unterminated key or name. The slot is taken from where the record was read, not from it.
bool DecodeScreenPos(const BYTE in[kScreenPosRecordSize], int readSlot, ScreenPosInfo* out);

// The entry with the smallest save time (the first of equals); -1 for none.
int OldestScreenPos(const ScreenPosInfo* list, int count);
// Newest first; unused (zero) entries stay at the end.
void SortScreenPosNewestFirst(ScreenPosInfo* list, int count);

class CScreenPositions {
public:
    explicit CScreenPositions(std::filesystem::path logFolder) : m_folder(std::move(logFolder)) {}

    // The site's records (key compared without case), in slot order; 0 for missing files or a wrong magic.
    int Read(const char* siteKey, ScreenPosInfo out[kScreenPosPerSite]) const;
    // A new record takes the first free index slot; a rewrite writes at the record's slot. The save
    // time becomes `now`. False when a file cannot be opened.
    bool Write(ScreenPosInfo& info, bool bRewrite, DWORD now) const;
    bool Delete(const ScreenPosInfo& info) const;
    // Saves for the site: a sixth record replaces the oldest of its five in place.
    bool Save(ScreenPosInfo& info, DWORD now) const;

    std::filesystem::path IndexPath() const { return m_folder / kScreenPosIndexFile; }
    std::filesystem::path DataPath() const { return m_folder / kScreenPosDataFile; }

private:
    std::filesystem::path m_folder;
};
