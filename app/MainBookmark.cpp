// The main window's bookmarks of downloaded recordings: the table of 64 records and the two file
// operations on the local model's bookmark file, and Bookmark - Add on top of them.
#include <algorithm>

#include "app/CmsDlg.h"
#include "app/MainDecode.h"
#include "app/ZelkomApp.h"
#include "backup/FilePlayer.h"
#include "ui/CommonDlgs.h"
#include "backup/BookmarkFile.h"

namespace {

// The error notice whose box says "Bookmark is full".
constexpr int kMainBookmarkFullNotice = 18;

std::filesystem::path MainBookmarkFile(CZelkomApp& app) {
    return BookmarkFilePath(static_cast<const char*>(app.Prefs().m_strSaveRoot), app.Decode().m_nModelIndex);
}

}  // namespace

int CCmsDlg::CountBookmarks() {
    return ::CountBookmarks(MainBookmarkFile(App()));
}

void CCmsDlg::WriteBookmark(int index) {
    if (index < 0 || index >= static_cast<int>(m_bookmarks.size())) return;
    // A file that cannot be written is passed over without a message.
    ::WriteBookmark(MainBookmarkFile(App()), index, m_bookmarks[static_cast<std::size_t>(index)]);
}

int CCmsDlg::AddBookmark(DWORD time, const std::string& vidPath, const CString& name) {
    for (BookmarkRecord& r : m_bookmarks) r.Clear();
    const int slot = CountBookmarks();
    if (slot < 0) {
        App().Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(0, kMainBookmarkFullNotice, 0));
        return -1;
    }
    if (name.IsEmpty()) return -1;
    BookmarkRecord& r = m_bookmarks[static_cast<std::size_t>(slot)];
    r.Set(BookmarkRecord::in_use, 1);
    r.Set(BookmarkRecord::time, time);
    // Both texts are cut to their 259 characters.
    r.SetText(BookmarkRecord::memo, 0, static_cast<const char*>(name));
    r.SetText(BookmarkRecord::path, 0, vidPath.c_str());
    WriteBookmark(slot);
    return slot;
}

int CCmsDlg::AddBookmarkFromPanel(int screen) {
    for (BookmarkRecord& r : m_bookmarks) r.Clear();
    // A full file says so before any name is asked.
    if (CountBookmarks() < 0) {
        App().Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(0, kMainBookmarkFullNotice, 0));
        return -1;
    }
    DWORD time = 0;
    std::string vidPath;
    if (const CFilePlayer* p = m_pFilePlayer) {
        time = p->ClockTime();
        if (p->ScreenIndex() == screen) vidPath = p->CurrentDataPath();
    }
    if (vidPath.empty() && screen >= 1 && screen < static_cast<int>(m_localPlayLists.size()))
        if (const PlayListEntry* e = m_localPlayLists[static_cast<std::size_t>(screen)].Head())
            vidPath = e->dataPath;
    CString name;
    if (m_askBookmarkName) {
        if (!m_askBookmarkName(&name)) return -1;
    } else {
        CInputBoxDlg box(this, this, 250, "Bookmark name", FALSE);
        box.DoModal();
        name = box.m_strText;
    }
    return AddBookmark(time, vidPath, name);
}
