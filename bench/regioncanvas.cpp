// The area editors' refresh tick against the least such a tick can cost: the motion area canvas takes a
// picture (a copy), then paints it with 192 framed cells, half of them on and tinted (family 10's grid);
// the privacy canvas takes a picture and paints it under a full-width mask. The reference, timed in the
// same run, is one memcpy of the picture plus one QPainter drawImage of it scaled into the canvas.
// Printed per picture size: the tick's median time (far below the 100 ms refresh period) and the ratio
// (target at most 3.0).
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "BenchRow.h"
#include "platform/ui/Wnd.h"
#include "records/ModelFamily.h"
#include "setup/schedule/PrivacyMaskCanvas.h"
#include "ui/RegionGridCanvas.h"

namespace {

constexpr int kTicks = 60, kRounds = 5;

// The median time of one call of `tick` in milliseconds, over rounds of kTicks calls after a warm-up.
double RegionBenchMedian(const std::function<void()>& tick) {
    for (int i = 0; i < 3; ++i) tick();
    std::vector<double> rounds;
    for (int r = 0; r < kRounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTicks; ++i) tick();
        const auto t1 = std::chrono::steady_clock::now();
        rounds.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / kTicks);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

class CRegionBenchHost : public CDialog {
public:
    CRegionBenchHost() {
        Create(100);
        MoveWindow(0, 0, 420, 340);
        ShowWindow(SW_SHOW);
        QApplication::processEvents();
    }
};

struct RegionBenchPicture {
    int w, h;
    std::vector<BYTE> pixels;
    RegionBenchPicture(int width, int height) : w(width), h(height), pixels(std::size_t(width) * height * 3) {
        std::mt19937 rng(7);
        for (BYTE& b : pixels) b = static_cast<BYTE>(rng());
    }
};

double RegionBenchReference(const RegionBenchPicture& p, int canvasW, int canvasH) {
    std::vector<BYTE> copy(p.pixels.size());
    QImage target(canvasW, canvasH, QImage::Format_RGB32);
    return RegionBenchMedian([&] {
        std::memcpy(copy.data(), p.pixels.data(), copy.size());
        const QImage picture(copy.data(), p.w, p.h, p.w * 3, QImage::Format_RGB888);
        QPainter painter(&target);
        painter.drawImage(QRect(0, 0, canvasW, canvasH), picture);
    });
}

void RegionBenchRun(CRegionBenchHost& host, const RegionBenchPicture& p) {
    // Family 10's grid: 16 x 12 cells of 23 x 24 on a 368 x 288 canvas.
    CRegionGridCanvas grid;
    grid.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 368, 288), &host, 1);
    grid.LoadCellBitmaps(0, MF_TW7000);
    std::vector<BYTE> table(16 * 192);
    grid.Model().SetTable(table.data(), table.size());
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) grid.AddCell(23 * c, 24 * r, 23 * c + 23, 24 * r + 24);
    int k = 0;
    for (const CGridItem& cell : grid.Model().Cells())
        if (k++ % 2 == 0) grid.SetCellOnByRect(cell.m_rect);
    auto gridTick = [&] {
        grid.SetPicture(nullptr, p.pixels.data(), 0, p.w, p.h);
        grid.SetPictureReceived();
        grid.Invalidate(FALSE);
        grid.UpdateWindow();
    };
    const double gridMs = RegionBenchMedian(gridTick);
    // Of which the model's copy, without painting (the tint is taken as the cells are painted).
    const double gridCopyMs =
        RegionBenchMedian([&] { grid.Model().SetPicture(p.pixels.data(), 0, p.w, p.h); });
    // And the painting alone, of the picture already taken.
    const double gridPaintMs = RegionBenchMedian([&] {
        grid.Invalidate(FALSE);
        grid.UpdateWindow();
    });
    if (grid.m_bPictureValid != 1) std::printf("the motion area canvas refused the picture\n");
    const double gridRef = RegionBenchReference(p, 368, 288);
    grid.DestroyWindow();

    // The privacy canvas: 89 x 73 cells of 4 x 4, every column masked over its whole height.
    CPrivacyMaskCanvas privacy;
    privacy.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 356, 292), &host, 2);
    privacy.LoadCellBitmaps();
    privacy.Model().SetPal(true);
    privacy.Model().SetCellsInRect(CRect(0, 0, 356, 292));
    auto privacyTick = [&] {
        privacy.SetPicture(nullptr, p.pixels.data(), 0, p.w, p.h);
        privacy.SetPictureReceived();
        privacy.Invalidate(FALSE);
        privacy.UpdateWindow();
    };
    const double privacyMs = RegionBenchMedian(privacyTick);
    const double privacyRef = RegionBenchReference(p, 356, 292);
    privacy.DestroyWindow();

    char what[160];
    std::snprintf(what, sizeof what, "Motion area tick, %d x %d, 192 cells, vs memcpy + scaled drawImage",
                  p.w, p.h);
    bench::Row(what, gridMs, gridRef, "ms", bench::Want::AtMost, 3.0);
    std::snprintf(what, sizeof what, "Privacy tick, %d x %d, full-width mask, vs memcpy + scaled drawImage",
                  p.w, p.h);
    bench::Row(what, privacyMs, privacyRef, "ms", bench::Want::AtMost, 3.0);
    std::printf(
        "%d x %d: motion area tick %.3f ms (the copy %.3f, painting %.3f; reference %.3f), "
        "privacy tick %.3f ms (reference %.3f); the refresh period is 100 ms\n",
        p.w, p.h, gridMs, gridCopyMs, gridPaintMs, gridRef, privacyMs, privacyRef);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CRegionBenchHost host;
    for (const auto& [w, h] : {std::pair{704, 480}, std::pair{1920, 1080}}) RegionBenchRun(host, {w, h});
    host.DestroyWindow();
    return 0;
}
