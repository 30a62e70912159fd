/*
 * Builds the Basic page in two stages: free functions turn the recorder's family, version and
 * connection facts into a layout and lists of texts, and the page class creates its controls from
 * these. The setup record holds every setting, and the cells and buttons are redrawn from it after
 * a change. A click on a cell reaches OnCommand, which has OpenRow open a popup through the setup
 * dialog; the popup's answer comes back in one of the three result handlers, which checks it,
 * writes the record and refreshes the display. A picker index is also the stored code, so the
 * order of every list matters. OnInitDialog must fill the input, the layout and the texts, in that
 * order, before any row is shown.
 */
#include "setup/display_system/SetupBasicPage.h"

#include <algorithm>
#include <cstring>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/display_system/SetupVideoStandard.h"

namespace {

// Private message the page posts to itself, so that it leaves for the DeInterlace page only after
// the click handler has returned.
constexpr UINT WM_BASIC_DEINTERLACE = WM_APP + 0x362;
// One less than the 16-byte name slots that BasicLanguageList reads, and also the limit for
// translated names.
constexpr int kBasicNameChars = 15;

// Built-in names of the recorder's language codes 1..13; fixed words, never localised.
constexpr const char* kBasicBuiltInLanguages[] = {"English", "Chinese",    "French",  "German",  "Italian",
                                                  "Dutch",   "Russian",    "Polish",  "Spanish", "Hungarian",
                                                  "Slovak",  "Portuguese", "Japanese"};
// The recorder's names that have a string of their own, in the order of their strings.
constexpr const char* kBasicKnownNames[] = {"English",    "French", "German",   "Italian",   "Dutch",
                                            "Russian",    "Polish", "Spanish",  "Hungarian", "Slovak",
                                            "Portuguese", "Korean", "Japanese", "S.Chinese", "T.Chinese",
                                            "Turkish",    "Danish"};
// The known names are looked up as this ID plus their index, so the string IDs must stay
// consecutive and in the order of kBasicKnownNames.
constexpr UINT kBasicLanguageFirst = IDS_LANGUAGE_ENGLISH;

// Only translated names need this cut; a name taken straight from the recorder is already limited
// when it is read.
CString BasicCut(const CString& s) {
    return s.GetLength() > kBasicNameChars ? s.Left(kBasicNameChars) : s;
}

// The format must take exactly one unsigned value; "%02u" with 7 gives "07".
CString BasicNumber(const char* fmt, unsigned v) {
    CString s;
    s.Format(fmt, v);
    return s;
}

}  // namespace

// Works from its input alone and touches no window or record. Rows that are not placed keep shown
// = false, and the rest of the page takes that flag to mean that the row has no controls.
BasicPageLayout ComputeBasicPageLayout(const BasicPageInput& in) {
    BasicPageLayout l;
    const BYTE group = SetupGroupOf(in.family);
    const DbVersion& v = in.version;
    // Even the widest caption, 10 + 150 = 160, ends before the Unlimited button at x 175 and the
    // value column at 190.
    int capW = 140;
    if (group == kGroupP7000) capW = 120;
    if (group == kGroupP6000) capW = 150;
    // Placing a row is also what marks it as shown, so a row gets its IDs and rectangles together
    // with its flag.
    auto put = [&](int r, UINT captionId, UINT valueId, UINT caption, int capY, CRect value) {
        BasicPageLayout::Row& row = l.rows[static_cast<std::size_t>(r)];
        row.shown = true;
        row.captionId = captionId;
        row.valueId = valueId;
        row.caption = caption;
        row.captionRc = CRect(10, capY, 10 + capW, capY + 14);
        row.valueRc = value;
    };
    auto cell = [](int y, int w = 150) { return CRect(190, y, 190 + w, y + 14); };
    // The same stored address goes by two names. On the P6000 group hello14 decides: 5 or 6 gives
    // the IR remote caption, anything else, including the 0 used without a connection, gives
    // System ID.
    UINT irCaption = IDS_IR_REMOTE_ADDRESS;
    if (group == kGroupP7000) irCaption = IDS_SYSTEM_ID;
    if (group == kGroupP6000)
        irCaption = (in.hello14 == 5 || in.hello14 == 6) ? IDS_IR_REMOTE_ADDRESS : IDS_SYSTEM_ID;
    // Must follow the order of the first four BasicRow values, because k serves both as row number
    // and as index here.
    const UINT captions[4] = {IDS_LANGUAGE, IDS_DATE_FORMAT, IDS_VIDEO_TYPE, irCaption};
    // Rows are 23 pixels apart. For k = 2 the caption has ID 792 at y 55, and the value has ID 797
    // at y 54.
    for (int k = 0; k < 4; ++k)
        put(k, IDC_BASIC_CAPTION + static_cast<UINT>(k), 795 + static_cast<UINT>(k), captions[k], 9 + 23 * k,
            cell(8 + 23 * k));
    l.background = IDB_LOCALSETUP_GLOBAL_BG;
    // The caption sits 3 pixels lower than the two buttons: with y = 144 it spans 147 to 161, and
    // the buttons 144 to 161.
    auto bandwidthAt = [&](int y) {
        l.bandwidth = true;
        l.bandwidthCaption = IDS_BANDWIDTH;
        l.bandwidthCaptionRc = CRect(10, y + 3, 10 + capW, y + 17);
        l.unlimitedRc = CRect(175, y, 275, y + 17);
        l.bandwidthRc = CRect(285, y, 385, y + 17);
    };
    // Each group adds its own rows below the four common ones. A bar starts 3 pixels above the
    // value cell it backs, so cells at 8, 31, 54 and 77 give bars at 5, 28, 51 and 74.
    switch (group) {
        case kGroupP7000:
            l.deinterlace = true;
            // The background and the 4CIF row hang on the same version test and have to change
            // together. The row takes the fifth position, at y 101, and no bars are listed for
            // this group.
            l.background = v.Above(4, 5) ? IDB_SETUP_BASIC_BG_NEW : IDB_SETUP_BASIC_BG;
            if (v.Above(4, 5)) {
                l.check4Cif = true;
                l.check4CifCaptionRc = CRect(10, 101, 130, 115);
                l.check4CifRc = CRect(154, 99, 169, 114);
                l.check4CifLabelRc = CRect(190, 100, 350, 114);
            }
            break;
        case kGroupP6000:
            l.deinterlace = !in.extFlag;
            // Decides both the size of the address list, 100 entries instead of 16, and the kind
            // of popup that OpenRow uses.
            l.irSlider = in.hello14 == 2;
            l.bars = {5, 28, 51, 74};
            break;
        case kGroupVX3020N:
            l.liveQuality = true;
            put(kBasicLiveResolution, 794, 799, IDS_LIVE_RESOLUTION, 101, cell(100, 200));
            put(kBasicLiveQuality, 800, 801, IDS_LIVE_QUALITY, 124, cell(123));
            bandwidthAt(144);
            if (in.family == MF_VX3020N) put(kBasicVga, 803, 804, IDS_VGA_RESOLUTION, 170, cell(169));
            // Seven bars end at 143, behind the bandwidth row; the eighth, at 166, lies behind the
            // VGA row's cell at 169.
            for (int k = 0; k < (in.family == MF_TW7000 ? 7 : 8); ++k) l.bars.push_back(5 + 23 * k);
            break;
        default: {
            // Without a connection both live quality and bandwidth stay off, whatever the version
            // says. Version 2.2 itself qualifies only with a nonzero productMinor.
            l.liveQuality =
                in.connected && (v.Above(2, 2) || (v.major == 2 && v.minor == 2 && in.productMinor != 0));
            const bool bandwidth = in.connected && v.Above(3, 12);
            l.qcif = in.family == MF_M7000 && v.AtLeast(3, 29);
            l.bars = {5, 28, 51, 74};
            // Sub-model 1 has neither live row, so its bandwidth row moves up into the fifth
            // position.
            if (in.subModel != 1) {
                put(kBasicLiveResolution, 794, 799, IDS_LIVE_RESOLUTION, 101, cell(100));
                l.bars.push_back(97);
                if (l.liveQuality) {
                    put(kBasicLiveQuality, 800, 801, IDS_LIVE_QUALITY, 124, cell(123));
                    l.bars.push_back(120);
                }
            } else {
                // Version and connection may have set the flag above; clearing it keeps it in step
                // with the quality row, which is not placed here.
                l.liveQuality = false;
            }
            if (bandwidth) {
                bandwidthAt(in.subModel == 1 ? 98 : 144);
                l.bars.push_back(in.subModel == 1 ? 97 : 143);
            }
            break;
        }
    }
    return l;
}

// Skipped positions leave no gap in the result: if only slots 0 and 2 hold names, the name from
// slot 2 gets index 1. The page compares the stored language with this compacted index. An empty
// list leaves the language cell blank, and a blank cell opens no picker.
std::vector<CString> BasicLanguageList(const SetupFacts& f) {
    std::vector<CString> out;
    if (!f.connected) return out;  // without a connection every name is empty
    for (int i = 0; i < 64; ++i) {
        if (f.sysEtcInfoExValid) {
            // Slot i starts at byte 16 * i, so the 64 slots need 1024 bytes. The bounded length
            // keeps a name that lacks a terminator from running on into the next slot.
            const char* p = reinterpret_cast<const char*>(f.sysEtcInfoEx.data() + 16 * i);
            const CString name(p, static_cast<int>(strnlen(p, kBasicNameChars)));
            if (name.IsEmpty()) continue;
            // A name that matches no known one is shown just as the recorder sent it. The match
            // ignores case, so "GERMAN" finds index 2 and takes the third language string.
            CString shown = name;
            for (std::size_t k = 0; k < std::size(kBasicKnownNames); ++k)
                if (name.CompareNoCase(kBasicKnownNames[k]) == 0) {
                    shown = BasicCut(LoadResString(kBasicLanguageFirst + static_cast<UINT>(k)));
                    break;
                }
            out.push_back(shown);
        } else {
            // Here each position holds one code byte. Code 1 maps to index 0, "English"; 0 and
            // anything above 13 are skipped, which also keeps the array index in range.
            const int code = f.sysEtcInfo[static_cast<std::size_t>(i)];
            if (code < 1 || code > 13) continue;
            out.push_back(kBasicBuiltInLanguages[code - 1]);
        }
    }
    return out;
}

// Each list is indexed by the stored code, so a new entry can only go at the end; inserting or
// reordering would change what existing records mean.
std::vector<CString> BasicChoiceTexts(int row, const BasicPageInput& in, const BasicPageLayout& l,
                                      const SetupFacts& facts) {
    std::vector<CString> t;
    switch (row) {
        case kBasicLanguage:
            return BasicLanguageList(facts);
        case kBasicDateFormat:
            return {LoadResString(IDS_YYYY_MM_DD), LoadResString(IDS_MM_DD_YYYY),
                    LoadResString(IDS_DD_MM_YYYY)};
        case kBasicVideo:
            return {"NTSC", "PAL"};
        case kBasicIr:
            // The slider variant still needs all 100 texts, because ShowRow uses them to display
            // the stored address even though no list is opened.
            for (unsigned i = 0; i < (l.irSlider ? 100u : 16u); ++i) t.push_back(BasicNumber("%02u", i));
            return t;
        case kBasicLiveResolution:
            // In this group code 0 means "same as recording" and D1 is 1, while in the others D1
            // is 0. The codes therefore cannot be carried from one group to another.
            if (SetupGroupOf(in.family) == kGroupVX3020N) {
                if (in.family == MF_TW7000)
                    return {LoadResString(IDS_SAME_AS_REC_RESOLUTION), "D1", LoadResString(IDS_RES_2CIF),
                            LoadResString(IDS_RES_CIF), "QCIF"};
                return {LoadResString(IDS_SAME_AS_REC_RESOLUTION), "D1, Max 6FPS", "2CIF, Max 12FPS",
                        "CIF, Max 25FPS", "QCIF, Max 25FPS"};
            }
            t = {"D1", LoadResString(IDS_RES_2CIF), LoadResString(IDS_RES_CIF)};
            // Added last, so that codes 0 to 2 mean the same with and without it.
            if (l.qcif) t.push_back("QCIF");
            return t;
        case kBasicLiveQuality:
            t = {LoadResString(IDS_HIGH), LoadResString(IDS_MEDIUM), LoadResString(IDS_LOW)};
            // From version 2.4 on, code 3 is valid too; on an earlier one a stored 3 lies outside
            // the list and shows as blank.
            if (in.version.AtLeast(2, 4)) t.push_back(LoadResString(IDS_VERY_LOW));
            return t;
        case kBasicVga:
            return {"1024 x 768", "1280 x 720",  "1280 x 1024", "1360 x 768",
                    "1440 x 900", "1600 x 1200", "1680 x 1050", "1920 x 1080"};
        default:
            return t;
    }
}

// The live resolution list is twice as wide for the VX3020N group, whose entries are longer, such
// as "QCIF, Max 25FPS".
int BasicPickerWidth(int row, int family) {
    switch (row) {
        case kBasicLanguage:
            return 160;
        case kBasicDateFormat:
            return 166;
        case kBasicVideo:
            return 100;
        case kBasicIr:
            return 60;
        case kBasicLiveResolution:
            return SetupGroupOf(family) == kGroupVX3020N ? 280 : 140;
        default:
            return 180;
    }
}

// The family classes differ only in the dialog template they pass. The behaviour follows the
// family read from the setup dialog in Input, not the class.
CSetupBasicPage::CSetupBasicPage(UINT nTemplate) : CSetupPage(nTemplate) {}

// Taken once, in OnInitDialog, and kept in m_in, so the layout and the picker widths rest on the
// same facts.
BasicPageInput CSetupBasicPage::Input() const {
    BasicPageInput in;
    const CRemoteSetupDlg* s = Setup();
    in.family = s->m_nFamily;
    in.subModel = s->m_nSubModel;
    in.version = {s->m_nMajor, s->m_nMinor};
    in.connected = s->m_facts.connected;
    in.productMinor = s->m_facts.productMinor;
    // Zeroed without a connection, which on the P6000 group leads to the System ID caption and the
    // 16-entry list instead of the slider.
    in.hello14 = s->m_facts.connected ? s->m_facts.hello14 : 0;
    in.extFlag = s->m_bExtFlag != 0;
    return in;
}

// Reads the record on each call and caches nothing, so a cell refreshed after a write shows the
// new value. The result is widened to 32 bits for comparison with list sizes and indexes.
std::uint32_t CSetupBasicPage::Stored(int row) const {
    const DbRecord& db = Record();
    switch (row) {
        case kBasicLanguage:
            return db.Get(db::osd_language);
        case kBasicDateFormat:
            return db.Get(db::date_format);
        case kBasicVideo:
            return db.Get(db::video_standard);
        case kBasicIr:
            return db.Get(db::ir_remote_address);
        case kBasicLiveResolution:
            return db.Get(db::live_resolution);
        case kBasicLiveQuality:
            return db.Get(db::live_quality);
        case kBasicVga:
            return db.Get(db::vga_resolution);
        default:
            return 0;
    }
}

BOOL CSetupBasicPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_in = Input();
    m_layout = ComputeBasicPageLayout(m_in);
    // LoadBitmap attaches a new handle, and a CBitmap must not already hold one when that happens.
    m_bmpBack.DeleteObject();
    m_bmpBack.LoadBitmap(m_layout.background);
    m_bmpBar.LoadBitmap(IDB_LOCALSETUP_ROW);
    const COLORREF captionColour = RGB(90, 90, 120);
    for (int r = 0; r < kBasicRowCount; ++r) {
        const BasicPageLayout::Row& row = m_layout.rows[static_cast<std::size_t>(r)];
        // Filled before the shown test, so hidden rows have their texts too, and before ShowRow,
        // which looks the stored code up in them.
        m_texts[static_cast<std::size_t>(r)] = BasicChoiceTexts(r, m_in, m_layout, Setup()->m_facts);
        if (!row.shown) continue;
        CSkinLabel& c = m_caption[static_cast<std::size_t>(r)];
        c.Create("", WS_CHILD | WS_VISIBLE, row.captionRc, this, row.captionId);
        c.SetStyle(captionColour, captionColour, 0, FALSE, TRUE, 9, "Arial Bold");
        c.SetText(LoadResString(row.caption).c_str());
        CSetupCell& v = m_value[static_cast<std::size_t>(r)];
        // A static control reports clicks to its parent only with SS_NOTIFY; without it OnCommand
        // would never see the cell being pressed.
        v.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, row.valueRc, this, row.valueId);
        v.SetBitmap(0, IDB_VALUE_LABEL);
        v.SetStyle(RGB(0, 210, 230), RGB(60, 60, 120), 0, TRUE, TRUE, 9, "Arial Bold");
        v.MoveWindow(row.valueRc.left, row.valueRc.top, row.valueRc.Width(), row.valueRc.Height());
        ShowRow(r);
    }
    // Text that is not centred starts at x 38, the same offset that ShowBandwidth uses when it
    // rewrites the caption.
    auto textButton = [this](CSkinTextButton& b, UINT id, const CRect& rc, UINT strip, const CString& text,
                             bool centre) {
        b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, id);
        b.SetBitmap(strip);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.SetCaption(centre ? 0 : 38, text, centre ? TRUE : FALSE);
        b.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    };
    if (m_layout.bandwidth) {
        m_bandwidthCaption.Create("", WS_CHILD | WS_VISIBLE, m_layout.bandwidthCaptionRc, this, 802);
        m_bandwidthCaption.SetStyle(captionColour, captionColour, 0, FALSE, TRUE, 9, "Arial Bold");
        m_bandwidthCaption.SetText(LoadResString(IDS_BANDWIDTH).c_str());
        textButton(m_btnUnlimited, IDC_BASIC_UNLIMITED, m_layout.unlimitedRc, IDB_LOCALSETUP_ON,
                   LoadResString(IDS_UNLIMITED), false);
        textButton(m_btnBandwidth, IDC_BASIC_BANDWIDTH, m_layout.bandwidthRc, IDB_LOCALSETUP_OFF, "", false);
        // Must come after both buttons are created, since it sets their states and the second
        // one's caption.
        ShowBandwidth();
    }
    if (m_layout.check4Cif) {
        // IDs 800 and 801 are also those of the live quality row. They do not clash, because the
        // layout gives the 4CIF row only to the P7000 group, which has no live quality row.
        m_check4CifCaption.Create("", WS_CHILD | WS_VISIBLE, m_layout.check4CifCaptionRc, this, 800);
        m_check4CifCaption.SetStyle(captionColour, captionColour, 0, FALSE, TRUE, 9, "Arial Bold");
        m_check4CifCaption.SetText(LoadResString(IDS_LIVE_QUALITY).c_str());
        m_check4Cif.Create("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, m_layout.check4CifRc, this,
                           IDC_BASIC_4CIF);
        m_check4Cif.SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0,
                            0);
        m_check4Cif.SetCheck(Record().Get(db::live_4cif_to_2cif) ? BST_CHECKED : BST_UNCHECKED);
        m_check4CifLabel.Create("", WS_CHILD | WS_VISIBLE, m_layout.check4CifLabelRc, this, 801);
        m_check4CifLabel.SetStyle(captionColour, captionColour, 0, FALSE, TRUE, 9, "Arial Bold");
        m_check4CifLabel.SetText(LoadResString(IDS_4CIF_TO_2CIF).c_str());
    }
    const auto styleCommand = [](CSkinTextButton& b) {
        b.m_crCaption[0] = 0xFFFFFF;
        b.m_crCaption[1] = RGB(98, 235, 241);
        b.m_crCaption[2] = RGB(98, 235, 241);
        b.m_crCaption[3] = RGB(179, 185, 190);
    };
    textButton(m_btnInitialize, IDC_BASIC_INITIALIZE, CRect(241, 396, 401, 418), IDB_SETUP_WIDE_BUTTON,
               LoadResString(IDS_INITIALIZE), true);
    styleCommand(m_btnInitialize);
    // Without this flag the button has no window, and OnCommand tests the flag again before acting
    // on its ID.
    if (m_layout.deinterlace) {
        textButton(m_btnDeinterlace, IDC_BASIC_DEINTERLACE, CRect(241, 368, 401, 390), IDB_SETUP_WIDE_BUTTON,
                   LoadResString(IDS_DEINTERLACE), true);
        styleCommand(m_btnDeinterlace);
    }
    return TRUE;
}

// May be called for a hidden row, as the handling of the video standard does with live resolution:
// ValueCell then returns null and nothing happens. For a date format of 1 the cell shows the
// second text, month first.
void CSetupBasicPage::ShowRow(int row) {
    const std::vector<CString>& t = m_texts[static_cast<std::size_t>(row)];
    const std::uint32_t v = Stored(row);
    // A stored value outside the list shows nothing and is kept until the user picks.
    if (ValueCell(row)) ValueCell(row)->SetText(v < t.size() ? t[v].c_str() : "");
}

// A stored 0 means unlimited; any other value is the limit. The two buttons act as a pair with
// exactly one lit: 0 lights the first and empties the second's caption, 2048 lights the second
// with "2048 K".
void CSetupBasicPage::ShowBandwidth() {
    const std::uint32_t v = Record().Get(db::bandwidth);
    m_btnUnlimited.SetState(v ? 0 : 1);
    m_btnBandwidth.SetState(v ? 1 : 0);
    CString text;
    if (v) text.Format("%u %s", v, "K");
    m_btnBandwidth.SetCaption(38, text, FALSE);
    m_btnBandwidth.Invalidate(TRUE);
}

// The row number travels with the request as the item number and comes back in OnListPopupResult.
// The address slider uses its own item, kBasicIrSliderItem, and answers through
// OnSliderPopupResult.
void CSetupBasicPage::OpenRow(int row) {
    CSetupCell* cell = ValueCell(row);
    if (!cell) return;
    CString text;
    cell->GetWindowText(text);
    if (text.IsEmpty()) return;  // a cell without text ignores clicks
    RECT rc;
    cell->GetWindowRect(&rc);
    const CPoint pt = cell->PressPoint();
    if (row == kBasicIr && m_layout.irSlider) {
        SliderPopupRequest req;
        req.nRows = 1;
        // The clamp affects only where the slider starts: a stored 150 opens at 99, and the record
        // keeps 150 until a result arrives.
        req.nVal1 = std::clamp(static_cast<int>(Stored(row)), 0, 99);
        req.nVal2 = 0;
        req.nVal3 = 99;
        req.rcAnchor = rc;
        req.nAnchorX = pt.x;
        req.nAnchorY = pt.y;
        req.nWidth = 268;
        Setup()->OpenSliderPopup(this, kBasicIrSliderItem, req, FALSE);
        return;
    }
    ListPopupRequest req;
    req.texts = m_texts[static_cast<std::size_t>(row)];
    req.rcAnchor = rc;
    req.nAnchorX = pt.x;
    req.nAnchorY = pt.y;
    req.nWidth = BasicPickerWidth(row, m_in.family);
    Setup()->OpenListPopup(this, row, req, FALSE);
}

// Stores the new standard, then collects the pre-alarm settings and recorder facts from which
// VideoStandardWrites works out the dependent changes. Those settings are read before
// ApplyByteWrites runs, so the calculation sees the values as they were under the old standard.
void CSetupBasicPage::ChangeVideoStandard(int standard) {
    DbRecord& db = Record();
    const CRemoteSetupDlg* s = Setup();
    db.Set(db::video_standard, static_cast<std::uint8_t>(standard));
    VideoStandardInput in;
    in.standard = standard;
    // Without a connection there is no channel count to go by, so 16 is assumed.
    in.channels = s->m_facts.connected ? s->m_facts.channelNum : 16;
    in.connected = s->m_facts.connected;
    in.subModel = s->m_nSubModel;
    in.resolution = db.Get(db::pre_alarm_resolution);
    in.nonAlarmFps = db.Get(db::pre_alarm_fps);
    in.midFps = s->m_nPalMidFps;
    in.major = s->m_nMajor;
    in.minor = s->m_nMinor;
    in.extFlag = s->m_bExtFlag != 0;
    in.subVariant = s->m_nSubVariant != 0;
    in.profiles = s->m_bProfiles != 0;
    in.family = s->m_nFamily;
    ApplyByteWrites(db, VideoStandardWrites(SetupGroupOf(s->m_nFamily), in));
}

// Refuses rows that are hidden or unknown and any index outside the row's list, so only a code
// with a text reaches the record. The longest list has 100 entries, so the cast to one byte loses
// nothing.
void CSetupBasicPage::OnListPopupResult(int nItem, int nIndex) {
    if (nItem < 0 || nItem >= kBasicRowCount || !ValueCell(nItem)) return;
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_texts[static_cast<std::size_t>(nItem)].size())
        return;
    DbRecord& db = Record();
    const auto v = static_cast<std::uint8_t>(nIndex);
    switch (nItem) {
        case kBasicLanguage:
            db.Set(db::osd_language, v);
            break;
        case kBasicDateFormat:
            db.Set(db::date_format, v);
            break;
        case kBasicVideo:
            // The standard already stored rewrites nothing.
            if (nIndex != static_cast<int>(Stored(kBasicVideo))) ChangeVideoStandard(nIndex);
            // Read again after the standard's writes, so that this cell cannot lag behind the
            // record.
            ShowRow(kBasicLiveResolution);
            break;
        case kBasicIr:
            db.Set(db::ir_remote_address, v);
            break;
        case kBasicLiveResolution:
            // Picking the entry already stored writes nothing; the quality and VGA rows follow the
            // same rule.
            if (nIndex != static_cast<int>(Stored(nItem))) db.Set(db::live_resolution, v);
            break;
        case kBasicLiveQuality:
            if (nIndex != static_cast<int>(Stored(nItem)))
                db.Set(db::live_quality, static_cast<std::uint32_t>(nIndex));
            break;
        case kBasicVga:
            if (nIndex != static_cast<int>(Stored(nItem))) db.Set(db::vga_resolution, v);
            break;
        default:
            return;
    }
    ShowRow(nItem);
}

// The slider was opened with one row, so only the first value counts. It is checked again against
// 0 to 99 before it is narrowed to a byte.
void CSetupBasicPage::OnSliderPopupResult(int nItem, int a, int, int) {
    if (nItem != kBasicIrSliderItem || !m_layout.irSlider || a < 0 || a > 99) return;
    Record().Set(db::ir_remote_address, static_cast<std::uint8_t>(a));
    ShowRow(kBasicIr);
}

// Item 0 is the number given to OpenNumberPopup and has nothing to do with row 0, the language.
// Zero is refused because a stored 0 means unlimited, which only the Unlimited button sets.
void CSetupBasicPage::OnNumberPopupResult(int nItem, int nValue) {
    if (nItem != 0 || !m_layout.bandwidth || nValue < 1 || nValue > 99999) return;
    Record().Set(db::bandwidth, static_cast<std::uint32_t>(nValue));
    ShowBandwidth();
}

// STN_CLICKED and BN_CLICKED are both 0, so the ID alone tells a cell from a button. The value IDs
// of shown rows must therefore stay apart from the button IDs; anything not handled goes on to the
// base class.
BOOL CSetupBasicPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    for (int r = 0; r < kBasicRowCount; ++r)
        if (m_layout.rows[static_cast<std::size_t>(r)].shown &&
            m_layout.rows[static_cast<std::size_t>(r)].valueId == id && code == 0) {
            OpenRow(r);
            return TRUE;
        }
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_BASIC_UNLIMITED:
                if (!m_layout.bandwidth) break;
                // Closed before 0 is written, so that no number popup stays open for a limit that
                // has just been removed.
                Setup()->ClosePopups();
                Record().Set(db::bandwidth, 0u);
                ShowBandwidth();
                return TRUE;
            case IDC_BASIC_BANDWIDTH: {
                if (!m_layout.bandwidth) break;
                // The buttons switch as soon as the popup is requested, but the record keeps its
                // old value until OnNumberPopupResult accepts a number.
                m_btnUnlimited.SetState(0);
                m_btnBandwidth.SetState(1);
                ListPopupRequest req;
                req.texts.push_back(BasicNumber("%u", Record().Get(db::bandwidth)));
                RECT rc;
                m_btnBandwidth.GetWindowRect(&rc);
                req.rcAnchor = rc;
                req.nAnchorX = m_btnBandwidth.m_ptPress.x;
                req.nAnchorY = m_btnBandwidth.m_ptPress.y;
                req.nWidth = 100;
                Setup()->OpenNumberPopup(this, 0, req, 1, 99999);
                return TRUE;
            }
            // Without a host the click is still taken as handled, but nothing is posted.
            case IDC_BASIC_INITIALIZE:
                // The main window asks and resets the record; the page changes nothing.
                if (Setup()->m_pHost) Setup()->m_pHost->PostInitializeNotice(Setup()->GetSafeHwnd());
                return TRUE;
            case IDC_BASIC_DEINTERLACE:
                // The switch destroys this page; it runs once the click has unwound.
                if (m_layout.deinterlace) PostMessage(WM_BASIC_DEINTERLACE, 0, 0);
                return TRUE;
            case IDC_BASIC_4CIF:
                if (!m_layout.check4Cif) break;
                // An automatic check box flips before it reports the click, so GetCheck already
                // gives the new state, stored as 1 or 0.
                Record().Set(db::live_4cif_to_2cif,
                             static_cast<std::uint8_t>(m_check4Cif.GetCheck() == BST_CHECKED));
                return TRUE;
            default:
                break;
        }
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

// ShowPage replaces this page, so nothing after that call may touch a member; the handler returns
// at once and does not pass the message on.
LRESULT CSetupBasicPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_BASIC_DEINTERLACE) {
        Setup()->ShowPage(SetupSwitch::Deinterlace);
        return 0;
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
}

// The bars go on top of the background, so the order matters. Returning TRUE tells Windows that
// the background is done, which prevents a default erase over it.
BOOL CSetupBasicPage::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    for (int y : m_layout.bars) DrawSkinBitmap(pDC, m_bmpBar, 2, y, 402, y + 19, TRUE, 0);
    return TRUE;
}
