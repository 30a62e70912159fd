/*
 * Runs a map dialog: a picture with device icons on it, which the user adds, turns, drags and
 * deletes, and which is saved with its picture in one file. Button clicks arrive in OnCommand, and
 * the flag m_bOn marks the selected icon that the other handlers act on. With the popup open,
 * LinkIcon looks up an icon's address among the host's sites, starts the popup's decode thread and
 * requests the stream; StopLiveView undoes this. Receive threads reach the popup through
 * m_popupGate and the audio thread under m_csAudio, so both are shut off before what they guard
 * goes away.
 */
#include "devices/emap/EMapDlg.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "media/AudioListenThread.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DlgControls.h"
#include "platform/ui/PictureBytes.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kEMapBtn = WS_VISIBLE | BS_PUSHBUTTON;
// Creation order is the order of CEMapDlg::m_btn.
constexpr DlgControl kEMapControls[kEMapButtonCount] = {
    {IDC_EMAP_NEW, CtlClass::Button, {36, 10, 85, 59}, IDB_EMAP_NEW, kEMapBtn},
    {IDC_EMAP_LOAD, CtlClass::Button, {36, 63, 85, 112}, IDB_EMAP_LOAD, kEMapBtn},
    {IDC_EMAP_SAVE, CtlClass::Button, {36, 116, 85, 165}, IDB_EMAP_SAVE, kEMapBtn},
    {IDC_EMAP_ADD, CtlClass::Button, {36, 286, 85, 335}, IDB_EMAP_ADD, kEMapBtn},
    {IDC_EMAP_DELETE, CtlClass::Button, {36, 339, 85, 388}, IDB_EMAP_DEL, kEMapBtn},
    {IDC_EMAP_VIEW, CtlClass::Button, {36, 392, 85, 441}, IDB_EMAP_VIEW, kEMapBtn},
    {IDC_EMAP_CLOSE, CtlClass::Button, {625, 4, 643, 21}, IDB_CONNLOG_CLOSE, kEMapBtn},
    {IDC_EMAP_DIR1 + 0, CtlClass::Button, {48, 174, 73, 199}, IDB_EMAP_DIR1, kEMapBtn},
    {IDC_EMAP_DIR1 + 1, CtlClass::Button, {74, 187, 99, 212}, IDB_EMAP_DIR2, kEMapBtn},
    {IDC_EMAP_DIR1 + 2, CtlClass::Button, {87, 213, 112, 238}, IDB_EMAP_DIR3, kEMapBtn},
    {IDC_EMAP_DIR1 + 3, CtlClass::Button, {74, 239, 99, 264}, IDB_EMAP_DIR4, kEMapBtn},
    {IDC_EMAP_DIR1 + 4, CtlClass::Button, {48, 252, 73, 277}, IDB_EMAP_DIR5, kEMapBtn},
    {IDC_EMAP_DIR1 + 5, CtlClass::Button, {22, 239, 47, 264}, IDB_EMAP_DIR6, kEMapBtn},
    {IDC_EMAP_DIR1 + 6, CtlClass::Button, {9, 213, 34, 238}, IDB_EMAP_DIR7, kEMapBtn},
    {IDC_EMAP_DIR1 + 7, CtlClass::Button, {22, 187, 47, 212}, IDB_EMAP_DIR8, kEMapBtn},
};

// Tooltip string and direction code of one button; a direction of -1 marks a button that turns no
// icon.
struct EMapButtonInfo {
    UINT id;
    UINT tip;
    int direction;
};
// Direction codes run clockwise from east as 0, whereas the button ids run clockwise from north.
// The id offset i therefore maps to (i + 6) % 8: north is offset 0 and code 6, east is offset 2
// and code 0.
constexpr EMapButtonInfo kEMapButtonInfo[kEMapButtonCount] = {
    {IDC_EMAP_NEW, IDS_EMAP_NEW, -1},      {IDC_EMAP_LOAD, IDS_LOAD, -1},
    {IDC_EMAP_SAVE, IDS_SAVE, -1},         {IDC_EMAP_ADD, IDS_ADD, -1},
    {IDC_EMAP_DELETE, IDS_DEL, -1},        {IDC_EMAP_VIEW, IDS_EMAP_VIEW, -1},
    {IDC_EMAP_CLOSE, IDS_QUIT, -1},        {IDC_EMAP_DIR1 + 0, IDS_NORTH, 6},
    {IDC_EMAP_DIR1 + 1, IDS_NORTHEAST, 7}, {IDC_EMAP_DIR1 + 2, IDS_EAST, 0},
    {IDC_EMAP_DIR1 + 3, IDS_SOUTHEAST, 1}, {IDC_EMAP_DIR1 + 4, IDS_SOUTH, 2},
    {IDC_EMAP_DIR1 + 5, IDS_SOUTHWEST, 3}, {IDC_EMAP_DIR1 + 6, IDS_WEST, 4},
    {IDC_EMAP_DIR1 + 7, IDS_NORTHWEST, 5},
};

const CSize kEMapSize(651, 450);
const CRect kEMapPadRect(5, 170, 116, 281);
const CRect kEMapTopStrip(0, 0, 651, 27);
const CRect kEMapLeftPanel(0, 0, 124, 450);
constexpr const char* kEMapFilter = "E-Map format files(*.cef)|*.cef||";
constexpr const char* kEMapPictureFilter =
    "JPEG(*.jpg), BMP(*.bmp), CompuServe GIF(*.gif)|*.jpg;*.bmp;*.gif||";

const EMapButtonInfo* EMapButtonInfoOf(UINT id) {
    for (const EMapButtonInfo& b : kEMapButtonInfo)
        if (b.id == id) return &b;
    return nullptr;
}

// The folder below the save root, made with its missing parents.
CString EMapFolder(const CString& root, const char* sub) {
    // An empty root leaves a path relative to the current directory. The error code overload keeps
    // a failed creation from throwing, and the path is returned either way.
    std::filesystem::path p = std::filesystem::path(root.str()) / sub;
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    return CString(p.string());
}

}  // namespace

// Unknown ids and buttons without a direction both give -1, which OnCommand takes as "not a
// direction button".
int EMapDirectionOfButton(UINT id) {
    const EMapButtonInfo* b = EMapButtonInfoOf(id);
    return b ? b->direction : -1;
}

UINT EMapButtonTipId(UINT id) {
    const EMapButtonInfo* b = EMapButtonInfoOf(id);
    return b ? b->tip : 0;
}

// Centres the icon in the area. With an area from 100 to 500 and an icon 40 wide, left is (500 +
// 100 - 40) / 2 = 280, and the icon spans 280 to 320 around the middle at 300.
CRect EMapNewIconRect(const CRect& area) {
    const int left = (area.right + area.left - kEMapIconWidth) / 2;
    const int top = (area.bottom + area.top - kEMapIconHeight) / 2;
    return CRect(left, top, left + kEMapIconWidth, top + kEMapIconHeight);
}

// Where icons overlap, the one nearest the front of the list wins. The pointer leads into the list
// itself and is valid only until that icon is removed or the list replaced.
CGridItem* EMapIconAt(std::list<CGridItem>& icons, CPoint pt) {
    for (CGridItem& icon : icons)
        if (icon.m_rect.PtInRect(pt)) return &icon;
    return nullptr;
}

// Moves the selected icons by the distance the tracker's top left corner travelled, so a drag from
// left 100 to left 130 shifts them 30 to the right. Each result is then clamped to the area.
void ApplyEMapDrag(std::list<CGridItem>& icons, const CRect& before, const CRect& after, const CRect& area) {
    const int dx = after.left - before.left, dy = after.top - before.top;
    for (CGridItem& icon : icons) {
        if (!icon.m_bOn || after.Size() != before.Size()) continue;  // a resize is no move
        CRect r = icon.m_rect;
        r.OffsetRect(dx, dy);
        icon.m_rect = ClampEMapIconRect(r, area);
    }
}

bool IsEMapPictureName(const CString& path) {
    const std::string& s = path.str();
    if (s.size() < 3) return false;
    std::string ext = s.substr(s.size() - 3);
    // The cast to unsigned char is needed because tolower is undefined for negative char values
    // other than EOF.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "jpg" || ext == "bmp" || ext == "gif";
}

// Centres the window horizontally but places its top as if it were 768 high: a 1920x1080 monitor
// gives x = (1920 - 651) / 2 = 634 and y = (1080 - 768) / 2 = 156. Without a monitor the window
// goes to the origin. If the work area is smaller than the window, its left and top edges win.
CRect ComputeEMapWindowRect(const RECT* monitor, const RECT* workArea) {
    if (!monitor) return CRect(CPoint(0, 0), kEMapSize);
    int x = (monitor->right - kEMapSize.cx) / 2;
    int y = (monitor->bottom - 768) / 2;
    if (workArea) {
        // Under 768 lines the formula puts the top above the screen: keep the window on the work area.
        x = std::max<int>(workArea->left, std::min<int>(x, workArea->right - kEMapSize.cx));
        y = std::max<int>(workArea->top, std::min<int>(y, workArea->bottom - kEMapSize.cy));
    }
    return CRect(CPoint(x, y), kEMapSize);
}

// Matches on the exact text "address:port", so "cam1" with port 8000 looks for the key
// "cam1:8000". Sites with a negative slot are passed over, and name is written only on a match.
int FindEMapConnection(const std::vector<EMapSite>& sites, const CString& address, int port, CString* name) {
    CString key;
    key.Format("%s:%d", address.c_str(), port);
    for (const EMapSite& s : sites) {
        if (s.slot < 0 || s.key.str() != key.str()) continue;
        if (name) *name = s.name;
        return s.slot;
    }
    return -1;
}

// The channel is stored from 0 and shown from 1 with two digits, so index 0 reads "01". The
// description line appears only for a connected site.
CString EMapTipText(const CGridItem& icon, bool connected, const CString& description) {
    const CString status = LoadResString(connected ? IDS_CONNECTED : IDS_DISCONNECTED) + "...";
    CString text;
    if (connected)
        text.Format("%s: %s\r%s: %s:%d\r%s: %02d\r%s: %s", LoadResString(IDS_STATUS).c_str(), status.c_str(),
                    LoadResString(IDS_IP).c_str(), icon.m_strText.c_str(), icon.m_nValue,
                    LoadResString(IDS_CH).c_str(), icon.m_nIndex + 1, LoadResString(IDS_DESCRIPTION).c_str(),
                    description.c_str());
    else
        text.Format("%s: %s\r%s: %s:%d\r%s: %02d", LoadResString(IDS_STATUS).c_str(), status.c_str(),
                    LoadResString(IDS_IP).c_str(), icon.m_strText.c_str(), icon.m_nValue,
                    LoadResString(IDS_CH).c_str(), icon.m_nIndex + 1);
    return text;
}

// An empty result means the user cancelled, and callers leave the map as it is. The dialog keeps
// only a pointer to the folder text, so folder has to live until DoModal returns.
CString IEMapHost::ChooseFile(CWnd* pOwner, BOOL bOpen, const char* filter, const CString& folder) {
    CFileDialog dlg(bOpen, "", nullptr, OFN_EXPLORER | (bOpen ? 0u : OFN_OVERWRITEPROMPT), filter, pOwner);
    dlg.m_ofn.lpstrInitialDir = folder.c_str();
    if (dlg.DoModal() != IDOK) return CString();
    return dlg.GetPathName();
}

// ---------------------------------------------------------------- CEMapDlg

CEMapDlg::CEMapDlg(IEMapHost* pHost, CWnd* pParent) : CDialog(IDD_EMAP, pParent), m_pHost(pHost) {}

CEMapDlg::~CEMapDlg() {
    // StopLiveView ends the audio only when a slot is linked, hence the separate StopAudio. The
    // gate closes before the members, the popup among them, are destroyed.
    StopLiveView();
    StopAudio();
    m_popupGate.Close();
}

BOOL CEMapDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_EMAP_BG);
    m_bmpPad.LoadBitmap(IDB_EMAP_PAD);
    m_imgIcon.Create(IDB_EMAP_ICONS, kEMapIconWidth, 0, RGB(0, 0, 0));
    m_imgIconSel.Create(IDB_EMAP_ICONS_SEL, kEMapIconWidth, 0, RGB(0, 0, 0));
    CWnd* buttons[kEMapButtonCount];
    for (int i = 0; i < kEMapButtonCount; ++i) buttons[i] = &m_btn[i];
    CreateDlgControls(this, kEMapControls, std::span<CWnd* const>(buttons), SkinDlgControl);
    m_tipButtons.Create(this);
    for (int i = 0; i < kEMapButtonCount; ++i) {
        m_btn[i].MoveWindow(&kEMapControls[i].rect);  // the strips sized them
        m_tipButtons.AddControlTool(&m_btn[i], EMapButtonTipId(kEMapControls[i].id));
    }
    m_tipInfo.Create(this);
    // Stays off until OnMouseMove finds an icon under the pointer.
    m_tipInfo.Activate(FALSE);
    m_tipInfo.SetMaxTipWidth(260);
    m_tipInfo.SetDelayTime(500);
    RECT monitor, work;
    // The two rectangles are uninitialised unless the host fills them, so they are passed on only
    // when has is true.
    const bool has = m_pHost && m_pHost->GetPrimaryMonitor(monitor, work);
    const CRect rc = ComputeEMapWindowRect(has ? &monitor : nullptr, has ? &work : nullptr);
    MoveWindow(&rc);
    m_icons.clear();
    // Comes last, so the host learns of the dialog only once its controls and position are set.
    // OnDestroy withdraws it first, in the reverse order.
    if (m_pHost) m_pHost->SetEMapLive(this);
    return TRUE;
}

int CEMapDlg::OnCreate() {
    return CDialog::OnCreate();
}

void CEMapDlg::OnDestroy() {
    // First away from the receive threads (the host waits for their calls running into the window),
    // so none stops the live view under the popup's close.
    if (m_pHost) m_pHost->SetEMapLive(nullptr);
    ClosePopup();
    m_icons.clear();
    CDialog::OnDestroy();
}

BOOL CEMapDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    switch (id) {
        case IDC_EMAP_NEW:
            OnNew();
            return TRUE;
        case IDC_EMAP_LOAD:
            OnLoad();
            return TRUE;
        case IDC_EMAP_SAVE:
            OnSave();
            return TRUE;
        case IDC_EMAP_ADD:
            OnAdd();
            return TRUE;
        case IDC_EMAP_DELETE:
            OnDelete();
            return TRUE;
        case IDC_EMAP_CLOSE:
            OnCancel();
            return TRUE;
        case IDC_EMAP_VIEW:
            OnView();
            return TRUE;
        default:
            break;
    }
    const int code = EMapDirectionOfButton(id);
    if (code >= 0) {
        OnDirection(code);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

CString CEMapDlg::SavedMapFolder() const {
    return EMapFolder(m_pHost ? m_pHost->SaveRoot() : CString(), "SavedEMap");
}

// A chooser set in m_chooseFile replaces the host's dialog and is not given the folder. Without
// either one the result is empty, just as on a cancel.
CString CEMapDlg::ChooseFile(BOOL bOpen, const char* filter, const CString& folder) {
    if (m_chooseFile) return m_chooseFile(bOpen, filter);
    return m_pHost ? m_pHost->ChooseFile(this, bOpen, filter, folder) : CString();
}

void CEMapDlg::InvalidateMap() {
    if (m_hWnd) InvalidateRect(&kEMapArea, FALSE);
}

// Decodes into a local bitmap first, so a failure leaves the current picture untouched. Both forms
// are kept: the bitmap for painting, the raw bytes for writing a new map file in OnSave.
bool CEMapDlg::TakePicture(std::vector<BYTE> bytes) {
    CBitmap decoded;
    if (bytes.empty() || !LoadPictureBytes(decoded, bytes.data(), bytes.size())) return false;
    m_bmpPicture.Attach(decoded.Detach());
    m_picture = std::move(bytes);
    m_bPictureLoaded = true;
    return true;
}

void CEMapDlg::OnNew() {
    const CString folder = EMapFolder(m_pHost ? m_pHost->SaveRoot() : CString(), "Image");
    const CString path = ChooseFile(TRUE, kEMapPictureFilter, folder);
    if (path.IsEmpty() || !IsEMapPictureName(path)) return;
    // The map changes only once the new picture has decoded: a bad file loses nothing.
    std::vector<BYTE> bytes;
    if (!ReadEMapFileBytes(path, bytes) || !TakePicture(std::move(bytes))) return;
    m_icons.clear();
    m_tracker.m_rect.SetRectEmpty();
    m_strPath = path;
    // The map has no file of its own yet, so the next save asks for a name. Until then m_strPath
    // holds the picture's path.
    m_bBound = false;
    InvalidateMap();
    ClosePopup();
}

void CEMapDlg::OnSave() {
    const std::vector<BYTE> header = BuildEMapHeader(m_icons);
    // A bound map already has a file that holds its picture, so only the icon header is passed on
    // for writing and no dialog appears.
    if (m_bBound) {
        RewriteEMapHeader(m_strPath, header);
        return;
    }
    const CString folder = SavedMapFolder();
    const CString path = ChooseFile(FALSE, kEMapFilter, folder);
    if (path.IsEmpty()) return;
    // The picture goes from the bytes held in memory, not from its file, which may have changed or gone.
    if (!WriteNewEMapFile(path, header, m_picture)) return;
    m_strPath = path;
    // Set only after the file was written: a failed write leaves the map unbound and the next save
    // asks again.
    m_bBound = true;
}

void CEMapDlg::OnLoad() {
    const CString folder = SavedMapFolder();
    const CString path = ChooseFile(TRUE, kEMapFilter, folder);
    if (path.IsEmpty()) return;
    // The file is read whole before anything of the map changes.
    std::vector<BYTE> bytes;
    if (!ReadEMapFileBytes(path, bytes)) return;
    m_strPath = path;
    m_bBound = true;
    m_icons = ReadEMapIcons(bytes.data(), bytes.size());
    // The rectangle framed an icon of the previous map.
    m_tracker.m_rect.SetRectEmpty();
    // A picture that fails keeps the old one.
    if (TakePicture(EMapPictureBytes(bytes.data(), bytes.size()))) ClosePopup();
    InvalidateMap();
}

void CEMapDlg::OnAdd() {
    // Icons need a picture to stand on, and their number is capped at kEMapMaxIcons.
    if (!m_bPictureLoaded || m_icons.size() >= static_cast<std::size_t>(kEMapMaxIcons)) return;
    CEMapIconDlg dlg;
    dlg.m_strAddress.Empty();
    dlg.m_nPort = 0;
    dlg.m_nChannel = 0;
    if (m_runIconDlg(dlg) == IDOK) {
        CGridItem icon;
        icon.m_rect = EMapNewIconRect();
        icon.m_strText = dlg.m_strAddress;
        icon.m_nValue = dlg.m_nPort;
        icon.m_nIndex = dlg.m_nChannel;
        icon.m_nDirection = 0;
        // Only one icon is to be selected, so the others are cleared before the new one is marked.
        for (CGridItem& other : m_icons) other.m_bOn = FALSE;
        icon.m_bOn = TRUE;
        // New icons all start at the same centred place. At the front of the list the newest is
        // the first that EMapIconAt finds, so it can be dragged off the ones beneath.
        m_icons.push_front(icon);
        if (m_bViewOn) LinkIcon(m_icons.front());
    }
    InvalidateMap();
}

void CEMapDlg::OnDelete() {
    const std::size_t before = m_icons.size();
    m_icons.remove_if([](const CGridItem& icon) { return icon.m_bOn; });
    // The live view follows the selected icon, so removing that icon ends the stream. The popup
    // itself stays open and idle; comparing sizes avoids stopping it when nothing was selected.
    if (m_bViewOn && m_icons.size() != before) StopLiveView();
    m_tracker.m_rect.SetRectEmpty();
    InvalidateMap();
}

// The code is stored as it is and later serves OnPaint as the image index in the icon strips. Only
// the first selected icon turns.
void CEMapDlg::OnDirection(int code) {
    for (CGridItem& icon : m_icons)
        if (icon.m_bOn) {
            icon.m_nDirection = code;
            break;
        }
    InvalidateMap();
}

void CEMapDlg::DeselectAll() {
    for (CGridItem& icon : m_icons) icon.m_bOn = FALSE;
    m_tracker.m_rect.SetRectEmpty();
    InvalidateMap();
}

BOOL CEMapDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, kEMapSize.cx, kEMapSize.cy, FALSE, 0);
    DrawSkinBitmap(pDC, m_bmpPad, kEMapPadRect.left, kEMapPadRect.top, kEMapPadRect.right,
                   kEMapPadRect.bottom, FALSE, 0);
    // TRUE tells Windows that the background is done, so it does not erase it again.
    return TRUE;
}

void CEMapDlg::OnPaint() {
    CPaintDC dc(this);
    dc.SetStretchBltMode(COLORONCOLOR);
    if (m_bPictureLoaded)
        DrawSkinBitmap(&dc, m_bmpPicture, kEMapArea.left, kEMapArea.top, kEMapArea.right, kEMapArea.bottom,
                       TRUE, 0);
    // Icons are drawn after the picture so that they lie on top of it, and later list entries
    // cover earlier ones.
    for (const CGridItem& icon : m_icons) {
        if (icon.m_bOn) {
            m_tracker.m_rect = icon.m_rect;
            m_tracker.SetStyle(CRectTracker::solidLine);
        }
        (icon.m_bOn ? m_imgIconSel : m_imgIcon)
            .Draw(&dc, icon.m_nDirection, icon.m_rect.TopLeft(), ILD_NORMAL);
    }
}

void CEMapDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    CGridItem* hit = EMapIconAt(m_icons, point);
    if (!hit) {
        InvalidateMap();
        return;
    }
    // A press on an unselected icon moves the selection to it and, with the popup open, switches
    // the live view as well. An icon that is already selected keeps its running link.
    if (!hit->m_bOn) {
        for (CGridItem& icon : m_icons) icon.m_bOn = FALSE;
        hit->m_bOn = TRUE;
        if (m_bViewOn) LinkIcon(*hit);
    }
    const CRect before = hit->m_rect;
    m_tracker.m_rect = before;
    // Track runs its own message loop until the button is released and returns false when the
    // rectangle did not change or the drag was cancelled. The icon is selected by now, so
    // ApplyEMapDrag moves it.
    if (m_tracker.Track(this, point, FALSE, nullptr)) {
        CRect after = m_tracker.m_rect;
        // Dragging an edge past its opposite one swaps the sides, which would spoil the size
        // comparison in ApplyEMapDrag.
        after.NormalizeRect();
        ApplyEMapDrag(m_icons, before, after);
    } else {
        if (m_bViewOn && m_pLiveDlg) m_pLiveDlg->DrawIdle();
        if (CGridItem* again = EMapIconAt(m_icons, point)) again->m_bOn = TRUE;
    }
    InvalidateMap();
    CDialog::OnLButtonDown(nFlags, point);
}

void CEMapDlg::OnMouseMove(UINT nFlags, CPoint point) {
    const CGridItem* shown = nullptr;
    // A selected icon under the pointer ends the search at once. Otherwise the last match in the
    // list wins, which is the one OnPaint drew on top.
    for (CGridItem& icon : m_icons) {
        if (!icon.m_rect.PtInRect(point)) continue;
        shown = &icon;
        if (icon.m_bOn) {
            m_tracker.m_rect = icon.m_rect;
            InvalidateMap();
            break;
        }
    }
    if (!shown) {
        m_tipInfo.Activate(FALSE);
        m_strTip.Empty();
    } else {
        CString name;
        // A slot of 0 or more counts as connected, and the site's name becomes the description in
        // the tip.
        const int slot = FindEMapConnection(m_pHost ? m_pHost->Sites() : std::vector<EMapSite>{},
                                            shown->m_strText, shown->m_nValue, &name);
        m_strTip = EMapTipText(*shown, slot >= 0, name);
        m_tipInfo.Activate(TRUE);
        // The dialog is registered as a single tool, so the old entry is removed before the new
        // text is added.
        m_tipInfo.DelTool(this);
        m_tipInfo.AddTool(this, m_strTip.c_str());
    }
    CDialog::OnMouseMove(nFlags, point);
}

CString CEMapDlg::InfoTipText() const {
    return m_strTip;
}

void CEMapDlg::OnLButtonDblClk(UINT nFlags, CPoint point) {
    CGridItem* hit = EMapIconAt(m_icons, point);
    if (hit) {
        // The dialog works on copies of the icon's values, so a cancel changes nothing.
        CEMapIconDlg dlg;
        dlg.m_strAddress = hit->m_strText;
        dlg.m_nPort = hit->m_nValue;
        dlg.m_nChannel = hit->m_nIndex;
        if (m_runIconDlg(dlg) == IDOK) {
            hit->m_strText = dlg.m_strAddress;
            hit->m_nValue = dlg.m_nPort;
            hit->m_nIndex = dlg.m_nChannel;
            // Address, port or channel may have changed, so the link is rebuilt; LinkIcon stops
            // the previous one itself.
            if (m_bViewOn) LinkIcon(*hit);
        }
        InvalidateMap();
    }
    CDialog::OnLButtonDblClk(nFlags, point);
}

LRESULT CEMapDlg::OnNcHitTest(CPoint point) {
    const LRESULT def = CDialog::OnNcHitTest(point);
    // Reporting HTCAPTION lets Windows move the window when it is dragged by these areas. The left
    // panel is tested only if the top strip did not already claim the point.
    const LRESULT top = SkinDragHitTest(this, point, kEMapTopStrip, def);
    return top == HTCAPTION ? top : SkinDragHitTest(this, point, kEMapLeftPanel, def);
}

LRESULT CEMapDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_EMAP_LIVE_CLOSE) {
        // OnView works as a toggle, so with the popup open this closes it and releases the view
        // button.
        OnView();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the live popup ----------------------------------------------------------------------------------

std::atomic<int>& CEMapDlg::LiveSeq() {
    // Falls back to the dialog's own counter when there is no host or the host supplies none, so
    // the returned reference is valid in both cases.
    std::atomic<int>* seq = m_pHost ? m_pHost->EMapLiveSeq() : nullptr;
    return seq ? *seq : m_nOwnLiveSeq;
}

void CEMapDlg::OnView() {
    if (m_icons.empty()) {
        ClosePopup();
        return;
    }
    if (m_bViewOn) {
        ClosePopup();
        return;
    }
    OpenPopup();
    // OpenPopup leaves the flag false when the window could not be created, and then there is
    // nothing to link to.
    if (!m_bViewOn) return;
    for (const CGridItem& icon : m_icons)
        if (icon.m_bOn) {
            LinkIcon(icon);
            break;
        }
}

void CEMapDlg::OpenPopup() {
    // ClosePopup destroys only the window and keeps the object, so the previous popup is freed
    // here. The gate closes first so that no receive thread still holds it.
    m_popupGate.Close();
    m_pLiveDlg.reset();
    auto dlg = std::make_unique<CEMapLiveDlg>(this, this);
    if (!dlg->Create(IDD_EMAP_LIVE, this)) return;
    // Index 5 is the view button, following the order of kEMapControls; it stays pressed while the
    // popup is open.
    m_btn[5].SetState(1);
    dlg->InitDrawing();
    dlg->SetOsdFont(13, 400, "Tahoma");
    dlg->SetDrawMode(!m_pHost || m_pHost->DrawYuv());
    CRect rc;
    GetWindowRect(&rc);
    // Places the popup directly under the map window. With the map at left 634 and bottom 606 it
    // opens at (827, 606).
    dlg->MoveWindow(rc.left + 193, rc.bottom, kEMapLiveWidth, kEMapLiveHeight);
    dlg->Prepare(RGB(150, 150, 150));
    dlg->m_rcVideo = CRect(68, 24, 448, 309);
    if (m_onPopupOpened) m_onPopupOpened(*dlg);
    m_pLiveDlg = std::move(dlg);
    // The gate opens last, once the popup is fully set up and owned by m_pLiveDlg, because receive
    // threads may use it from this point.
    m_popupGate.Open(m_pLiveDlg.get());
    m_bViewOn = true;
}

void CEMapDlg::ClosePopup() {
    if (m_btn[5].IsWindow()) m_btn[5].SetState(0);
    if (m_pLiveDlg) {
        if (m_nLinkedSlot.load() >= 0) StopLiveView();
        // The receive threads find no popup from here on, and the pushes already on their way have
        // ended when Close returns: the queue cleared next stays empty.
        m_popupGate.Close();
        // The decode thread ends before the window is destroyed. The object stays in m_pLiveDlg
        // until the next OpenPopup or the end of the dialog.
        m_pLiveDlg->StopDecodeThread();
        if (m_pLiveDlg->IsWindow()) m_pLiveDlg->DestroyWindow();
    }
    m_bViewOn = false;
}

void CEMapDlg::LinkIcon(const CGridItem& icon) {
    // Only one icon is linked at a time, so an existing link ends first, even if the new icon
    // turns out to have no connected site.
    if (m_nLinkedSlot.load() >= 0) StopLiveView();
    CString name;
    m_nFoundSlot = FindEMapConnection(m_pHost ? m_pHost->Sites() : std::vector<EMapSite>{}, icon.m_strText,
                                      icon.m_nValue, &name);
    const int slot = m_nFoundSlot;
    CEMapLiveDlg* popup = m_pLiveDlg.get();
    if (slot < 0 || !popup || !m_pHost) return;
    const int channel = icon.m_nIndex;
    // Read once and passed to every host call of this link, including the later stop, so they all
    // name the same connection. Zero is refused, as is a channel outside 0 to 15.
    const DWORD gen = m_pHost->SlotConnGen(slot);
    EMapLinkState st;
    if (gen == 0 || channel < 0 || channel > 15 || !m_pHost->LinkState(slot, gen, channel, &st)) return;
    // The generation is stored before the slot because LinkState reads the slot first: a thread
    // that sees the new slot also finds its generation.
    m_nLinkedGen = gen;
    m_nLinkedSlot = slot;
    popup->m_nChannel = channel;
    // The decode thread starts before the request goes out, so it is already running when frames
    // arrive. If it fails, the slot is reset and nothing is requested.
    if (!popup->StartDecodeThread(slot, channel, st.generation, st.family)) {
        m_nLinkedSlot = -1;
        return;
    }
    // One bit per channel, so channel 3 gives 1 << 3 = 8.
    popup->m_nChannelMask = 1 << channel;
    if (st.generation == 1 && !m_pAudio.load()) StartAudio(slot);
    m_pHost->SendLiveRequest(slot, gen, channel);
}

void CEMapDlg::StopLiveView() {
    // Can be called without a link: no stop is sent then, and an existing popup merely goes idle.
    // With a link, the stop request needs the slot and generation, so it is sent before the slot
    // is cleared.
    const int slot = m_nLinkedSlot.load();
    if (slot >= 0) {
        if (m_pHost) m_pHost->SendLiveStop(slot, m_nLinkedGen.load());
        StopAudio();
    }
    m_nLinkedSlot = -1;
    if (CEMapLiveDlg* popup = m_pLiveDlg.get()) {
        popup->m_bPictureShown = false;
        popup->DrawIdle();
        popup->StopDecodeThread();
    }
}

bool CEMapDlg::LinkState(int channel, EMapLinkState* out) const {
    const int slot = m_nLinkedSlot.load();
    return slot >= 0 && m_pHost && m_pHost->LinkState(slot, m_nLinkedGen.load(), channel, out);
}

void CEMapDlg::StartAudio(int slot) {
    if (!m_pHost || !m_pHost->HasAudioOut()) return;
    // The thread object is made outside the lock to keep the lock short. A failed allocation
    // stores null, which counts as having no audio.
    auto* a = new (std::nothrow) CAudioListenThread(m_pHost->DecodeHost(), slot, 0, 0);
    CCsGuard lock(m_csAudio);
    m_pAudio = a;
}

void CEMapDlg::StopAudio() {
    CAudioListenThread* a = nullptr;
    {
        CCsGuard lock(m_csAudio);
        // Taking the pointer out under the lock waits for a push in progress and lets later ones
        // find null. The thread is then stopped outside the lock, so no pusher has to wait for it
        // to end.
        a = m_pAudio.exchange(nullptr);
    }
    if (!a) return;
    DebugTrace("EMap...StopAudioThread...\n");
    StopAudioListenThread(a);
}

bool CEMapDlg::HasLinkAudio() const {
    // Read without the lock, so the answer may be outdated at once; PushLinkAudio checks again
    // under the lock.
    return m_pAudio.load() != nullptr;
}

bool CEMapDlg::PushLinkAudio(FrameBlockPtr block) {
    // Held during the whole push so that StopAudio cannot take the thread away in the middle.
    // False means there is no audio thread or the block was not queued.
    CCsGuard lock(m_csAudio);
    CAudioListenThread* a = m_pAudio.load();
    return a && a->Push(std::move(block)) == QueueResult::kQueued;
}
