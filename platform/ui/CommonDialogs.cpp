/*
 * Runs the file open and save dialogs and the folder chooser on Qt's own, non-native QFileDialog.
 * CFileDialog::DoModal sets up a local dialog from the flags and strings, attaches itself to that
 * widget while it runs so that the hooks can act on the live window, and leaves the chosen path in
 * m_path, from which the name, extension, title and folder getters cut their parts.
 * SHBrowseForFolder works in a similar way but returns a heap ItemIdList, which the
 * SHGetPathFromIDList calls read and CoTaskMemFree deletes.
 */
#include "platform/ui/CommonDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ui/WndPrivate.h"

static QString Q(const char* s) {
    return QString::fromLocal8Bit(s ? s : "");
}
static CString C(const QString& s) {
    return CString(s.toLocal8Bit().toStdString());
}

QString CFileDialog::ConvertFilter(const char* filter) {
    if (!filter || !*filter) return QString();
    const QStringList parts = Q(filter).split('|');
    QStringList out;
    // The pieces are taken in pairs, so a last piece without a partner is dropped. The closing
    // "||" leaves two empty pieces, and that empty pair ends the loop.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        if (text.isEmpty() && patterns.isEmpty()) break;
        QString pats = patterns;
        // Qt separates the patterns inside the brackets by spaces.
        pats.replace(';', ' ');
        // The description may already show the patterns, as "(*.log)" does.
        out << (text.contains(patterns) ? text + " (" + pats + ")" : text + " (" + pats + ")");
    }
    return out.join(";;");
}

namespace {
// The skin's colours, so that the file dialogs look like the program's other windows: slate panels,
// dark lists, light text, the accent blue for the selection.
QPalette SkinPalette() {
    QPalette p;
    const QColor slate(0x2b, 0x34, 0x40), slateLight(0x3a, 0x45, 0x55), well(0x14, 0x19, 0x20),
        text(0xee, 0xf2, 0xf6), dim(0x8a, 0x96, 0xa4), accent(0x2f, 0x80, 0xc4);
    p.setColor(QPalette::Window, slate);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, well);
    p.setColor(QPalette::AlternateBase, slate);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, slateLight);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, well);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Light, slateLight.lighter(130));
    p.setColor(QPalette::Mid, well);
    p.setColor(QPalette::Dark, well);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    return p;
}

// The caller's area below the list: a static that does not colour itself draws its text in the skin's
// light text on its slate; the area's own background shows around it.
class TemplateArea : public CWnd {
protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override {
        if (HBRUSH own = CWnd::OnCtlColor(pDC, pWnd, nCtlColor)) return own;
        pDC->SetTextColor(RGB(0xee, 0xf2, 0xf6));
        pDC->SetBkColor(RGB(0x2b, 0x34, 0x40));
        return nullptr;
    }
};
}  // namespace

CFileDialog::CFileDialog(BOOL bOpen, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter, CWnd* parent)
    : CDialog(0, parent), m_bOpen(bOpen), m_defExt(defExt), m_fileName(fileName), m_filter(filter) {
    m_ofn.Flags = flags;
}

INT_PTR CFileDialog::DoModal() {
    if (ModalLoopsEnded()) return IDCANCEL;
    CWnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : nullptr;
    QFileDialog dlg(owner ? owner->GetWidget() : nullptr);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(m_bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // QFileDialog asks before overwriting unless told not to, so the question is switched off when
    // the flag is missing.
    if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (m_ofn.lpstrTitle) dlg.setWindowTitle(Q(m_ofn.lpstrTitle));
    const QString filters = ConvertFilter(m_filter.c_str());
    if (!filters.isEmpty()) dlg.setNameFilters(filters.split(";;"));
    if (!m_defExt.IsEmpty()) dlg.setDefaultSuffix(Q(m_defExt.c_str()));
    if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir) dlg.setDirectory(Q(m_ofn.lpstrInitialDir));
    if (!m_fileName.IsEmpty()) dlg.selectFile(Q(m_fileName.c_str()));
    // The hooks reach the live dialog through GetQtDialog and this object's own window, so both
    // are set up before a signal can call them.
    m_dialog = &dlg;
    Attach(&dlg);
    const auto fileChanged = [this](const QString& path) {
        const CString p = C(QDir::toNativeSeparators(path));
        // A repeated signal for the same file is dropped, so OnFileNameChange runs for a real
        // change only.
        if (p == m_path) return;
        m_path = p;
        OnFileNameChange();
    };
    QObject::connect(&dlg, &QFileDialog::currentChanged, &dlg, fileChanged);
    QObject::connect(&dlg, &QFileDialog::directoryEntered, &dlg, [this](const QString&) {
        m_path.Empty();  // the selection went with the folder
        OnFolderChange();
    });
    dlg.setPalette(SkinPalette());
    // The file list's columns show whole sizes, types and dates; the name takes the rest.
    if (auto* list = dlg.findChild<QTreeView*>("treeView")) {
        // The view is found by the object name it has inside Qt's dialog. If the lookup fails, the
        // columns simply stay as Qt sets them.
        QHeaderView* h = list->header();
        h->setStretchLastSection(false);
        h->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Must come after the call for all sections, which would overwrite it.
        h->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    TemplateArea area;
    if (m_ofn.Flags & OFN_ENABLETEMPLATE) {
        auto* w = new QWidget(&dlg);
        area.Attach(w);
        OnInitTemplate(&area);
        // Freezes the size that OnInitTemplate left, so the grid cannot stretch the area.
        w->setFixedSize(w->size());
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
            grid->addWidget(w, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignHCenter);
        // Room above the area for a list of a dozen files, within the screen.
        QSize size(std::max(w->width() + 120, 820), w->height() + 400);
        // An area of 600 by 150 asks for 820 by 550, as 720 is below the minimum width. The
        // screen's free size then caps both.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size());
        dlg.resize(size);
    }
    int r = QDialog::Rejected;
    {
        ModalLoopScope scope(&dlg);
        r = dlg.exec();
    }
    // Both wrappers let go of their widgets here, while dlg still exists; it is destroyed when the
    // function returns.
    area.Detach();
    Detach();
    m_dialog = nullptr;
    if (r != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
    // Only an accepted dialog gets here. After a cancel m_path keeps what the selection signals
    // last put there.
    m_path = C(dlg.selectedFiles().first());
    return IDOK;
}

CString CFileDialog::GetFileName() const {
    return C(QFileInfo(Q(m_path.c_str())).fileName());
}
CString CFileDialog::GetFileExt() const {
    return C(QFileInfo(Q(m_path.c_str())).suffix());
}
// Cuts at the last dot: "a.tar.gz" has the title "a.tar" and the extension "gz".
CString CFileDialog::GetFileTitle() const {
    return C(QFileInfo(Q(m_path.c_str())).completeBaseName());
}
CString CFileDialog::GetFolderPath() const {
    return C(QFileInfo(Q(m_path.c_str())).absolutePath());
}

// ---------------------------------------------------------------- folder chooser

struct ItemIdList {
    // Kept in the local 8-bit encoding, which Q reads back.
    std::string path;
};

namespace {
// The browser as a window, so its callback can set its caption and selection.
class FolderBrowserWnd : public CWnd {
public:
    explicit FolderBrowserWnd(QFileDialog* d) : m_dlg(d) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // lParam is read as a pointer to the path text and wParam is not looked at. A null lParam
        // changes nothing but still counts as handled.
        if (message == BFFM_SETSELECTION) {
            if (lParam) m_dlg->setDirectory(Q(reinterpret_cast<const char*>(lParam)));
            return TRUE;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    QFileDialog* m_dlg;
};
}  // namespace

LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* bi) {
    if (ModalLoopsEnded()) return nullptr;
    if (!bi) return nullptr;
    CWnd* owner = CWnd::FromHandle(bi->hwndOwner);
    QFileDialog dlg(owner ? owner->GetTopLevelParent()->GetWidget() : nullptr);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    if (bi->lpszTitle) dlg.setLabelText(QFileDialog::LookIn, Q(bi->lpszTitle));
    // Sets the folder shown first, not a limit: the user can still move up from it.
    dlg.setDirectory(bi->pidlRoot ? Q(bi->pidlRoot->path.c_str()) : QDir::rootPath());
    FolderBrowserWnd wnd(&dlg);
    // Attached before the callback, which needs the handle. The callback runs before exec, so a
    // folder it sets is the one the user sees first.
    wnd.Attach(&dlg);
    if (bi->lpfn) bi->lpfn(wnd.m_hWnd, BFFM_INITIALIZED, 0, bi->lParam);
    int r = QDialog::Rejected;
    {
        ModalLoopScope scope(&dlg);
        r = dlg.exec();
    }
    wnd.Detach();
    if (r != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return nullptr;
    auto* id = new ItemIdList{dlg.selectedFiles().first().toLocal8Bit().toStdString()};
    if (bi->pszDisplayName) {
        const std::string name = QFileInfo(Q(id->path.c_str())).fileName().toLocal8Bit().toStdString();
        // strncpy writes no terminator when the name fills the whole count, so the last byte is
        // set by hand.
        std::strncpy(bi->pszDisplayName, name.c_str(), MAX_PATH - 1);
        bi->pszDisplayName[MAX_PATH - 1] = 0;
    }
    return id;
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, char* path) {
    if (!pidl || !path) return FALSE;
    std::strncpy(path, pidl->path.c_str(), MAX_PATH - 1);
    path[MAX_PATH - 1] = 0;
    return TRUE;
}

BOOL SHGetPathFromIDListEx(LPCITEMIDLIST pidl, char* path, int cch) {
    // The terminator needs a byte too: a path of 10 characters fits when cch is 11 or more.
    if (!pidl || !path || cch <= 0 || pidl->path.size() >= static_cast<size_t>(cch)) return FALSE;
    std::memcpy(path, pidl->path.c_str(), pidl->path.size() + 1);
    return TRUE;
}

// Every csidl other than CSIDL_DRIVES gives the home folder. The caller owns the new list and
// frees it with CoTaskMemFree.
long SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* pp) {
    if (!pp) return -1;
    *pp = new ItemIdList{csidl == CSIDL_DRIVES ? std::string("/")
                                               : QDir::homePath().toLocal8Bit().toStdString()};
    return 0;
}

// The pointer is deleted as an ItemIdList, so it must come from SHBrowseForFolder or
// SHGetSpecialFolderLocation. Null does nothing.
void CoTaskMemFree(void* pv) {
    delete static_cast<ItemIdList*>(pv);
}
