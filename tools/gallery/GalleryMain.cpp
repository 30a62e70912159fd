// gallery: every skinned control and common box in one window, for looking at the kit at once.
// "--shot FILE" saves a picture of the screen as PNG after the windows have painted, then quits.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "ui/CommonDlgs.h"
#include "ui/ScheduleGrid.h"
#include "ui/SkinCheckButton.h"
#include "ui/SkinFrame.h"
#include "ui/SkinListCtrl.h"
#include "ui/SkinSlider.h"
#include "resources/ResourceIds.h"

namespace {

// COLORREF keeps red in the low byte, so 0x00FFFF00 is cyan, not yellow. The four entries stand in
// the same order as kStates below: white, white, cyan for the hovered look and grey for the
// disabled one.
constexpr COLORREF kWhiteSkin[4] = {0xFFFFFF, 0xFFFFFF, 0x00FFFF00, 0xA6A6A6};

class CGalleryDlg : public CDialog, public CSkinPainter {
public:
    CGalleryDlg() : CDialog(100) {}
    BOOL PreTranslateMessage(MSG* pMsg) override { return DialogPreTranslateMessage(this, pMsg); }

protected:
    // The controls are made in code, so the base call comes first and the dialog window exists
    // before any child is created. Later members rely on nothing but m_bmpBack, which OnEraseBkgnd
    // draws.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_bmpBack.LoadBitmap(IDB_MSGBOX_BG);
        static const char* kStates[4] = {"Normal", "Selected", "Hover", "Disabled"};
        // Four copies of one button, 110 pixels apart at x 20, 130, 240 and 350, with ids 1000 to
        // 1003, show its states side by side without any mouse action.
        for (int i = 0; i < 4; ++i) {
            CSkinTextButton& b = m_text[i];
            b.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 27), this, 1000 + static_cast<UINT>(i));
            b.SetBitmap(IDB_MSGBOX_BUTTON);
            b.MoveWindow(20 + 110 * i, 40, 100, 27);
            b.SetCaptionFont(9, 0, 700, "Arial Bold");
            // The whole array is copied in one go, so m_crCaption must hold at least as many
            // COLORREF values as kWhiteSkin.
            std::memcpy(b.m_crCaption, kWhiteSkin, sizeof kWhiteSkin);
            b.SetCaption(0, kStates[i], TRUE);
            // The first three buttons are put into states 0, 1 and 2 by number; the last goes
            // through EnableButton so that it is really disabled and not just drawn so.
            if (i == 3)
                b.EnableButton(FALSE);
            else
                b.SetState(i);
        }
        m_strip.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 27), this, 1010);
        m_strip.SetBitmap(IDB_MSGBOX_BUTTON);
        m_strip.MoveWindow(460, 40, 100, 27);
        m_day.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 27), this, 1011);
        m_day.SetBitmap(IDB_MSGBOX_BUTTON);
        m_day.MoveWindow(460, 80, 100, 27);
        m_day.SetTextFont(9, 700, 0);
        m_day.m_crDay[0] = m_day.m_crDay[1] = 0xFFFFFF;
        m_day.m_crDay[2] = 0x00FFFF00;
        m_day.m_bSelectable = 1;
        m_day.m_bMark[0] = m_day.m_bMark[1] = m_day.m_bMark[2] = 1;
        m_day.SetText("15");
        m_day.SetState(1);

        const char* kChecks[3] = {"Check", "Radio A", "Radio B"};
        for (int i = 0; i < 3; ++i) {
            // WS_GROUP on Radio A starts the radio group, which keeps the check box before it out
            // of the group and lets Radio B belong to it. The conditional binds more loosely than
            // the bar, so the group flag applies to the radio kinds alone.
            const DWORD kind = i == 0 ? BS_AUTOCHECKBOX : BS_AUTORADIOBUTTON | (i == 1 ? WS_GROUP : 0u);
            m_check[i].Create("", WS_CHILD | WS_VISIBLE | kind, CRect(20 + 110 * i, 86, 35 + 110 * i, 101),
                              this, 1020 + static_cast<UINT>(i));
            // Check box and radios differ in their pictures and also in the mask, since one is
            // square and the other round.
            if (i == 0)
                m_check[i].SetSkin(IDB_CHECK, IDB_CHECK_DOWN, 0, 0, 0, IDB_CHECK_MASK, 0, 0, 0);
            else
                m_check[i].SetSkin(IDB_RADIO, IDB_RADIO_DOWN, 0, 0, 0, IDB_RADIO_MASK, 0, 0, 0);
            // Each label starts 5 pixels right of its 15-pixel button, for example at x 40 beside
            // the box that ends at 35.
            m_checkLabel[i].Create("", WS_CHILD | WS_VISIBLE, CRect(40 + 110 * i, 84, 120 + 110 * i, 104),
                                   this);
            m_checkLabel[i].SetStyle(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, TRUE, 9, "Arial Bold");
            m_checkLabel[i].SetText(kChecks[i]);
        }
        // Radio B stays unchecked, so the window shows both looks of a radio button at once.
        m_check[0].SetCheck(1);
        m_check[1].SetCheck(1);

        m_label.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 120, 300, 140), this);
        m_label.SetStyle(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, TRUE, 9, "Arial Bold");
        m_label.SetBitmap(0, IDB_MSGBOX_LINE2);
        m_label.MoveWindow(20, 120, 260, 20);
        m_label.SetText("Label on its bitmap");

        m_bar.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 150, 300, 168), this);
        m_bar.SetBackBitmap(IDB_PERCENT_BACK);
        m_bar.SetBarBitmap(IDB_PERCENT_BAR);
        m_bar.SetTextMode(TRUE, SKIN_TEXT_DARK);
        m_bar.SetRange(0, 100, TRUE);
        m_bar.SetPos(37);

        m_host.Create(WS_CHILD | WS_VISIBLE, CRect(20, 180, 200, 197), this, 1030);
        m_host.SetWindowText("192.168.0.10");
        m_digit.Create(WS_CHILD | WS_VISIBLE, CRect(210, 180, 280, 197), this, 1031);
        m_digit.SetWindowText("8000");
        m_file.Create(WS_CHILD | WS_VISIBLE, CRect(290, 180, 480, 197), this, 1032);
        m_file.SetWindowText("snapshot_001.bmp");
        m_slider.Create("", WS_CHILD | WS_VISIBLE, CRect(320, 124, 510, 133), this, 1040);
        // This slider has a fill bitmap and no thumb; the next one passes 0 for the fill and sets
        // thumb bitmaps instead, which shows both ways of marking the position.
        m_slider.SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_FILL, FALSE, 0xFF000000, 0, 0);
        m_slider.SetRange(0, 100, FALSE);
        m_slider.SetPos(60);
        m_thumbSlider.Create("", WS_CHILD | WS_VISIBLE, CRect(320, 150, 510, 159), this, 1041);
        m_thumbSlider.SetChannelBitmap(IDB_SETUP_SLIDER, 0, FALSE, 0xFF000000, 0, 0);
        m_thumbSlider.SetThumbBitmap(IDB_VOLUME_THUMB, IDB_VOLUME_THUMB_ACTIVE, TRUE, 0xFF000000, 0, 0);
        m_thumbSlider.SetRange(0, 100, FALSE);
        m_thumbSlider.SetPos(30);
        MoveWindow(0, 0, 600, 220);
        return TRUE;
    }
    // Covers the whole client area and returns TRUE, which tells the framework that no default
    // erase is needed. The old font is selected back before the local CFont goes out of scope, as
    // GDI asks for objects in use.
    BOOL OnEraseBkgnd(CDC* pDC) override {
        CRect rc;
        GetClientRect(&rc);
        DrawSkinBitmap(pDC, m_bmpBack, 0, 0, rc.Width(), rc.Height(), TRUE, 0);
        CFont font;
        CreateSkinFont(font, 9);
        CFont* old = pDC->SelectObject(&font);
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(0xFFFFFF);
        CRect band(0, 0, rc.Width(), 20);
        pDC->DrawText("Skinned controls", &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        pDC->SelectObject(old);
        return TRUE;
    }
    // The drag band is the top 20 rows, the same height as the title text band in OnEraseBkgnd,
    // and 600 wide like the window. Change the three together.
    LRESULT OnNcHitTest(CPoint point) override {
        return SkinDragHitTest(this, point, CRect(0, 0, 600, 20), CDialog::OnNcHitTest(point));
    }

private:
    CBitmap m_bmpBack;
    CSkinTextButton m_text[4];
    CStripButton m_strip;
    CDayButton m_day;
    CSkinCheckButton m_check[3];
    CSkinLabel m_checkLabel[3], m_label;
    CPercentBar m_bar;
    CSkinSlider m_slider, m_thumbSlider;
    CHostNameEdit m_host;
    CDigitEdit m_digit;
    CFileNameEdit m_file;
};

// A frame dialog holding a skinned list, with OK and Cancel in the frame's places.
class CFrameDemoDlg : public CDialog {
public:
    CFrameDemoDlg() : CDialog(100) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The window gets its final size before the frame is laid out for it. Paint, m_rcTitle and
        // m_rcDrag are used later from that same m_frame.
        MoveWindow(0, 0, 400, 220);
        m_frame.Layout(this);
        m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(24, 38, 376, 170), this, 1200);
        m_list.InsertColumn(0, "Time", LVCFMT_LEFT, 150);
        m_list.InsertColumn(1, "Event", LVCFMT_LEFT, 190);
        m_list.SetSkin(2, SKIN_TEXT_DARK, TRUE, 9, "Arial Bold");
        const char* rows[3][2] = {{"2026-12-15 04:10", "Motion CH3"},
                                  {"2026-12-15 04:12", "Video loss CH7"},
                                  {"2026-12-15 04:20", "Login admin"}};
        for (int i = 0; i < 3; ++i) {
            // InsertItem makes the row and its Time cell; the Event cell can be set only once the
            // row exists.
            m_list.InsertItem(i, rows[i][0]);
            m_list.SetItemText(i, 1, rows[i][1]);
        }
        // Both buttons are created at the origin and handed to the frame afterwards. IDOK and
        // IDCANCEL are the standard ids that a dialog handles as closing commands.
        m_ok.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 24), this, IDOK);
        m_cancel.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 24), this, IDCANCEL);
        m_frame.SetupOkCancel(&m_ok, &m_cancel);
        return TRUE;
    }
    BOOL OnEraseBkgnd(CDC* pDC) override {
        m_frame.Paint(pDC);
        CFont font;
        CreateSkinFont(font, 9);
        CFont* old = pDC->SelectObject(&font);
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(0xFFFFFF);
        CRect t = m_frame.m_rcTitle;
        pDC->DrawText("Event log", &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        pDC->SelectObject(old);
        return TRUE;
    }
    LRESULT OnNcHitTest(CPoint point) override {
        return SkinDragHitTest(this, point, m_frame.m_rcDrag, CDialog::OnNcHitTest(point));
    }

private:
    CSkinFrame m_frame;
    CSkinListCtrl m_list;
    CSkinTextButton m_ok, m_cancel;
};

// The week schedule grid in multi-state mode with a few hours painted.
class CGridDemoDlg : public CDialog {
public:
    CGridDemoDlg() : CDialog(100) {}
    // One byte per hour of the week, 7 x 24 = 168. The grid gets a pointer to this array, so it
    // must live as long as m_grid; as a member declared earlier it is destroyed later.
    BYTE m_table[168] = {};

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        MoveWindow(0, 0, 350, 360);
        m_grid.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 350, 360), this, 1300);
        m_grid.SetMode(nullptr, 1);
        m_grid.m_pScheduleTable = m_table;
        // Cells are added hour by hour with the seven days inside, so the cell for day d and hour
        // h is number h * 7 + d in order of adding.
        for (int h = 0; h < 24; ++h)
            for (int d = 0; d < 7; ++d) {
                const CRect r = CScheduleGrid::CellRect(d, h);
                m_grid.AddCell(r.left, r.top, r.right, r.bottom);
            }
        // The value changes every three hours and shifts by one per day, modulo 9, so all of 0 to
        // 8 appear: day 1 at hour 21 gives 1 + 7 = 8, day 2 at hour 21 gives 9 % 9 = 0.
        for (int d = 0; d < 7; ++d)
            for (int h = 0; h < 24; ++h) m_grid.SetCellByRect(CScheduleGrid::CellRect(d, h), (d + h / 3) % 9);
        return TRUE;
    }

private:
    CScheduleGrid m_grid;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* shot = nullptr;
    // The loop stops one short of the end, so a "--shot" without a file after it is ignored. If it
    // is given twice, the last file counts.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shot") == 0) shot = argv[i + 1];

    CGalleryDlg gallery;
    gallery.Create(100);
    gallery.MoveWindow(10, 10, 600, 220);

    // The common boxes, opened modeless beside the gallery so all show at once.
    CMessageBoxDlg box(&gallery, 255);
    // The texts, widths and line count are filled in before Create, while the box has no window
    // yet.
    std::strcpy(box.m_szLine[0], "The recorder refused the login.");
    std::strcpy(box.m_szLine[1], "Check the user ID and password.");
    box.m_nLineWidth[0] = 200;
    box.m_nLineWidth[1] = 200;
    box.m_nLineCount = 2;
    box.Create(108, &gallery);
    box.MoveWindow(10, 250, 308, 136);
    CInputBoxDlg input(&gallery, nullptr, 255, "Group name", TRUE);
    input.Create(10079, &gallery);
    input.MoveWindow(330, 250, 356, 86);
    CPasswordDlg password(&gallery, 255, FALSE);
    password.Create(112, &gallery);
    password.MoveWindow(330, 350, 356, 86);

    CFrameDemoDlg frameDemo;
    frameDemo.Create(100, &gallery);
    frameDemo.MoveWindow(700, 450, 400, 220);
    CGridDemoDlg gridDemo;
    gridDemo.Create(100, &gallery);
    gridDemo.MoveWindow(700, 10, 350, 360);

    if (shot) {
        // The delay lets the event loop paint the windows first. The lambda holds references to
        // locals of main, which stay alive because app.exec returns only after the exit call here;
        // its argument becomes the program's exit code.
        QTimer::singleShot(1200, [&] {
            const bool ok = QGuiApplication::primaryScreen()->grabWindow(0).save(shot, "PNG");
            if (!ok) std::fprintf(stderr, "gallery: cannot save %s\n", shot);
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
