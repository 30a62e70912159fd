// The Load command's walk, offscreen: the file dialog opens on the save root's Saved folder, a chosen
// file shows in the preview with its size, a folder change clears it, OK opens the view with its pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "live/ImageView.h"
#include "live/PreviewFileDlg.h"
#include "live/SnapshotWriters.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Four quadrants of their own colour: they survive a stretch.
constexpr COLORREF kQuadrant[4] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200), RGB(220, 220, 40)};
// Bit 0 of the index is the right half and bit 1 the lower half: in an 800 x 600 picture the point
// (600, 150) gives 1, the green quadrant.
COLORREF QuadrantColour(int x, int y, int w, int h) {
    return kQuadrant[(x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0)];
}

// Writes a 32-bit BMP. The path comes without an extension: the test passes shot and then looks
// for shot.bmp. A failed ASSERT leaves only this helper, so the caller goes on.
void WriteQuadrants(const fs::path& path, int w, int h) {
    SnapshotDib d;
    d.width = w, d.height = h, d.bytesPerLine = w * 4, d.planesBits = 1 | (32u << 16);
    d.bits.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = QuadrantColour(x, y, w, h);
            // Rows are stored bottom up, so y 0 of a 600-line picture lands in row 599. A pixel is
            // blue, green, red and a fourth byte left zero by the resize.
            uint8_t* p = &d.bits[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    ASSERT_TRUE(WriteBmpSnapshot(path, d));
}

}  // namespace

// Outside the anonymous namespace: the tests derive from it, and in a unity build GCC warns of a base
// with internal linkage (-Wsubobject-linkage).
namespace imageviewwalk_test {
class ImageViewWalk : public apptest::StoreTest {};
}  // namespace imageviewwalk_test
using imageviewwalk_test::ImageViewWalk;

namespace {

// Makes the file the current item of the dialog's list, as a click does (once the folder has loaded).
void Click(QFileDialog* qfd, const fs::path& file) {
    // The list is found by the object name Qt gives it in its own, non-native dialog. A file the
    // model cannot find yields an invalid index and no click, so the walk tries again on a later
    // tick.
    auto* list = qfd->findChild<QAbstractItemView*>("listView");
    auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    if (!model) return;
    const QModelIndex index = model->index(QString::fromStdString(file.string()));
    if (index.isValid()) list->setCurrentIndex(index);
}

}  // namespace

TEST_F(ImageViewWalk, ChosenFileIsPreviewedAndOkShowsItInTheView) {
    ztest::TempDir dir;
    const fs::path saved = dir.path() / "root" / "Saved";
    // A directory with a picture's name, for the Folder stage; creating it also creates Saved,
    // which the BMP needs.
    fs::create_directories(saved / "old.jpg");
    WriteQuadrants(saved / "shot", 800, 600);
    const fs::path shot = saved / "shot.bmp";

    CCmsDlg dlg;
    dlg.App().Prefs().m_strSaveRoot = (dir.path() / "root").c_str();
    enum Stage { Choose, Back, Folder, Accept, View, Done } stage = Choose;
    QString startFolder;
    CString sizeText, folderSizeText, afterFolderChange;
    COLORREF previewPixels[4] = {};
    CRect viewRect;
    QImage viewImage;
    QTimer walk;
    walk.setInterval(10);
    // Runs inside the event loops of the modal dialogs, since OpenViewImage blocks until they
    // close. A tick handles one stage, and returning without changing it means the same check is
    // made again at the next tick.
    QObject::connect(&walk, &QTimer::timeout, [&] {
        CPreviewFileDlg* files = dlg.PreviewFileDlg();
        auto* qfd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        switch (stage) {
            case Choose:
                if (!files || !qfd || !qfd->isVisible()) return;
                startFolder = qfd->directory().absolutePath();
                Click(qfd, shot);
                // A size text shows that the selection has reached the preview; until then the
                // click is repeated.
                if (files->GetSizeText().IsEmpty()) return;
                sizeText = files->GetSizeText();
                {
                    const QImage img = ztest::RenderWindow(&files->m_preview);
                    for (int q = 0; q < 4; ++q)
                        previewPixels[q] = ztest::PixelAt(img, q % 2 ? 270 : 90, q / 2 ? 180 : 60);
                }
                qfd->setDirectory(QString::fromStdString(dir.path().string()));
                stage = Back;
                return;
            case Back:
                // Another folder: the preview forgot the picture.
                afterFolderChange = files->GetSizeText() + (files->m_preview.m_nWidth ? "picture" : "");
                qfd->setDirectory(QString::fromStdString(saved.string()));
                stage = Folder;
                return;
            case Folder:
                // From a picture to a folder named like one: nothing previewed.
                if (files->GetPathName() != (saved / "old.jpg").c_str()) {
                    // The picture is selected first and, once its size shows, the folder. A later
                    // tick finds the folder as the path and records the preview, so an empty
                    // result means it was cleared, not that it was never filled.
                    Click(qfd, shot);
                    if (files->GetSizeText().IsEmpty()) return;
                    Click(qfd, saved / "old.jpg");
                    return;
                }
                folderSizeText = files->GetSizeText() + "|" + (files->m_preview.m_nWidth ? "picture" : "");
                stage = Accept;
                return;
            case Accept:
                Click(qfd, shot);
                if (files->GetSizeText().IsEmpty()) return;
                // accept is protected in QFileDialog but public in QDialog; the call is virtual,
                // so QFileDialog's own handling still runs.
                static_cast<QDialog*>(qfd)->accept();
                stage = View;
                return;
            case View: {
                CImageViewDlg* view = dlg.ImageView();
                if (!view || !view->IsWindow() || !view->IsWindowVisible()) return;
                view->GetWindowRect(&viewRect);
                viewImage = ztest::RenderWindow(view);
                // Posted, so the OK press is handled after this callback returns; stage Done keeps
                // a later tick from pressing again.
                view->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                stage = Done;
                return;
            }
            case Done:
                return;
        }
    });
    // A walk that sticks ends its dialogs instead of hanging the test.
    QTimer guard;
    guard.setSingleShot(true);
    // Ending the dialogs lets OpenViewImage return with stage short of Done, which the first
    // ASSERT after it reports.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
        if (dlg.ImageView()) dlg.ImageView()->EndDialog(IDCANCEL);
    });
    guard.start(30000);
    walk.start();
    const CString chosen = dlg.OpenViewImage();
    ASSERT_EQ(stage, Done);
    EXPECT_EQ(fs::path(startFolder.toStdString()), saved);
    EXPECT_EQ(fs::path(chosen.c_str()), shot);
    EXPECT_EQ(sizeText, "(800 x 600)");
    for (int q = 0; q < 4; ++q) EXPECT_EQ(previewPixels[q], kQuadrant[q]) << q;
    // Nothing on either side of the bar: no size text and no picture width.
    EXPECT_EQ(folderSizeText, "|");
    EXPECT_EQ(afterFolderChange, "");
    // The window is 44 wider and 76 taller than the 800 x 600 picture.
    EXPECT_EQ(viewRect.Width(), 844);
    EXPECT_EQ(viewRect.Height(), 676);
    // The picture starts at (20, 34) and is drawn unscaled: q 3 is read at (620, 484), the
    // picture's point (600, 450), the middle of its lower right quadrant.
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(ztest::PixelAt(viewImage, 20 + (q % 2 ? 600 : 200), 34 + (q / 2 ? 450 : 150)), kQuadrant[q])
            << q;
    EXPECT_EQ(dlg.PreviewFileDlg(), nullptr);
    EXPECT_EQ(dlg.ImageView(), nullptr);
}

TEST_F(ImageViewWalk, CancelledFileDialogOpensNoView) {
    ztest::TempDir dir;
    CCmsDlg dlg;
    dlg.App().Prefs().m_strSaveRoot = dir.path().c_str();
    bool sawView = false, closed = false;
    QTimer walk;
    walk.setInterval(10);
    QObject::connect(&walk, &QTimer::timeout, [&] {
        // Looked at before the early return, so ticks after the reject still notice a view
        // opening.
        if (dlg.ImageView()) sawView = true;
        auto* qfd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (closed || !dlg.PreviewFileDlg() || !qfd || !qfd->isVisible()) return;
        closed = true;
        qfd->reject();
    });
    walk.start();
    EXPECT_EQ(dlg.OpenViewImage(), "");
    EXPECT_TRUE(closed);
    EXPECT_FALSE(sawView);
}
