// skingen: draws the skin bitmaps listed in a bitmaps.tsv as PNG files, writes the Qt resource file that
// embeds them with the string tables, and optionally a contact sheet of every bitmap.
//
//   skingen --table bitmaps.tsv --out DIR --qrc FILE --prefix /zres/NAME [--art DIR]
//           [--strings a.tsv,b.tsv] [--sheet FILE]
//
// A PNG named <id>.png in the art folder replaces the drawn picture; it must have the listed size.
// A string table row is "id<TAB>text" or "id<TAB>IDS_NAME<TAB>text"; the embedded copy drops the names,
// which only the build's header needs.
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// ---- table -------------------------------------------------------------------------------------------

struct Row {
    // ReadTable lets through ids from 1 to 65535, each once. The id names the PNG, its alias in
    // the resource file and its entry in the preview Kit.
    int id = 0;
    QString name;
    // The width is that of one frame. A picture is width * frames pixels wide, with the frames
    // side by side, so frame f starts at x = f * width.
    int width = 0, height = 0, frames = 1;
    QString kind;
    QMap<QString, QString> hint;
    // The fallback is used when the key is missing; a key written with an empty value gives the
    // empty string. Callers lean on the empty default: it converts to 0 as a number and splits
    // into an empty list.
    QString Hint(const QString& key, const QString& fallback = QString()) const {
        return hint.value(key, fallback);
    }
};

// Reads tab-separated columns in the order id, name, width, height, frames, kind and optional
// hints. It stops at the first bad line and reports path and line number; rows read before that
// stay in the list, so callers must check the result.
bool ReadTable(const QString& path, QList<Row>* rows, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = "cannot read " + path;
        return false;
    }
    int lineNo = 0;
    QMap<int, int> seen;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (QString line : lines) {
        ++lineNo;
        // A file with CRLF line ends leaves a carriage return on the last column, which would
        // otherwise become part of the kind or of the last hint.
        if (line.endsWith('\r')) line.chop(1);
        // The line counter has already moved on, so skipped blank and comment lines still count
        // and the numbers in messages match an editor.
        if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
        const QStringList c = line.split('\t');
        Row r;
        bool ok[5] = {};
        if (c.size() >= 6) {
            r.id = c[0].toInt(&ok[0]);
            r.name = c[1];
            r.width = c[2].toInt(&ok[1]);
            r.height = c[3].toInt(&ok[2]);
            r.frames = c[4].toInt(&ok[3]);
            r.kind = c[5];
            ok[4] = true;
        }
        // The size limits apply to the finished strip, not to one frame: 100 pixels in 8 frames is
        // 800 and passes, 600 in 8 frames is 4800 and is refused.
        if (c.size() < 6 || !ok[0] || !ok[1] || !ok[2] || !ok[3] || r.width < 1 || r.height < 1 ||
            r.frames < 1 || r.width * r.frames > 4096 || r.height > 4096 || r.id < 1 || r.id > 65535) {
            *error = QString("%1:%2: bad row").arg(path).arg(lineNo);
            return false;
        }
        // Two rows with one id would write the same PNG and the same alias twice, so the second is
        // refused here, before anything is drawn.
        if (seen.contains(r.id)) {
            *error = QString("%1:%2: id %3 listed twice").arg(path).arg(lineNo).arg(r.id);
            return false;
        }
        seen[r.id] = lineNo;
        if (c.size() > 6) {
            // Hints look like "key=value;key=value". The first equals sign divides, so a value may
            // contain more of them but never a semicolon. Parts without a key are skipped, and a
            // repeated key keeps its last value.
            for (const QString& kv : c[6].split(';', Qt::SkipEmptyParts)) {
                const int eq = kv.indexOf('=');
                if (eq > 0) r.hint[kv.left(eq).trimmed()] = kv.mid(eq + 1).trimmed();
            }
        }
        rows->append(r);
    }
    return true;
}

// Rectangles "x,y,w,h|x,y,w,h"; rows "x,y,step,count".
QList<QRectF> Rects(const QString& s) {
    // A part that does not have exactly four fields is dropped without a message, and a field that
    // is no number counts as 0.
    QList<QRectF> out;
    for (const QString& part : s.split('|', Qt::SkipEmptyParts)) {
        const QStringList n = part.split(',');
        if (n.size() == 4)
            out.append(QRectF(n[0].toDouble(), n[1].toDouble(), n[2].toDouble(), n[3].toDouble()));
    }
    return out;
}

// Words that are not numbers become 0 and keep their place, because callers decide by the length
// of the list what a hint means.
QList<int> Ints(const QString& s) {
    QList<int> out;
    for (const QString& n : s.split(',', Qt::SkipEmptyParts)) out.append(n.toInt());
    return out;
}

// ---- palette -----------------------------------------------------------------------------------------

namespace pal {
// Pure magenta must reach the PNG exactly, since the previews make see-through just the pixels
// that equal it. Kinds that use it draw their edges without antialiasing for the same reason.
const QColor kKey(255, 0, 255);  // see-through
const QColor kSlateDeep(0x18, 0x1e, 0x27);
const QColor kSlateDark(0x20, 0x27, 0x31);
const QColor kSlate(0x2b, 0x34, 0x40);
const QColor kSlateLight(0x3a, 0x45, 0x55);
const QColor kSlateHigh(0x4b, 0x58, 0x6b);
const QColor kLine(0x56, 0x63, 0x76);
const QColor kText(0xee, 0xf2, 0xf6);
const QColor kTextDim(0x8c, 0x94, 0x9f);
const QColor kAccent(0x2f, 0x80, 0xc4);
const QColor kAccentDark(0x1f, 0x5c, 0x94);
// DialogPreview writes the same three numbers out for the captions of hovered buttons, so a change
// here has to be made there too.
const QColor kCyan(0x62, 0xeb, 0xf1);
const QColor kLight(0xe9, 0xed, 0xf2);
const QColor kLightEdge(0xb4, 0xbe, 0xca);
const QColor kInk(0x3c, 0x3c, 0x78);  // dark text on light areas
const QColor kAmber(0xe0, 0x9a, 0x2e);
const QColor kGreen(0x3c, 0xb8, 0x5a);
const QColor kRed(0xd9, 0x45, 0x45);
const QColor kScreen(0x96, 0x96, 0x96);
}  // namespace pal

// Sizes are rounded to whole pixels and kept at 1 or more, as Qt does not accept a pixel size of
// zero. The flag also picks the family, not just the weight.
QFont Font(double px, bool bold = true) {
    QFont f(bold ? "Liberation Sans" : "DejaVu Sans");
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Fits a caption into a width by lowering the pixel size.
QFont FitFont(const QString& text, double maxWidth, double px) {
    QFont f = Font(px);
    // Goes down in half pixels until the text fits. As Font rounds, 12 and 11.5 both give 12 and
    // the next real change is 11. At 6 pixels it gives up, and the caption may then be wider than
    // asked.
    while (px > 6 && QFontMetricsF(f).horizontalAdvance(text) > maxWidth) {
        px -= 0.5;
        f = Font(px);
    }
    return f;
}

// ---- button frames -----------------------------------------------------------------------------------

// What a button frame looks like in each state of its strip.
struct StateLook {
    // Look fills these by position in brace lists, so the order of the members matters. Such an
    // assignment also puts latched back to false, which is why Look sets latched after the
    // colours.
    QColor top, bottom, border, fg, glyphAccent;
    bool latched = false;
};

// Frames 0 to 3 are normal, pressed, hover and disabled, and 4 to 7 are the same four for a
// latched button, so frame - 4 gives the plain partner. A strip with fewer frames just uses the
// first ones; any other number looks normal.
StateLook Look(int frame, const QString& tone) {
    StateLook s;
    const bool red = tone == "red";
    switch (frame) {
        case 1:  // selected / pressed
        case 5:  // pressed while latched
            s = {pal::kAccent.lighter(112), pal::kAccentDark, pal::kAccent.lighter(140), pal::kText,
                 pal::kCyan};
            s.latched = frame == 5;
            break;
        case 2:  // hover
            s = {pal::kSlateHigh.lighter(112), pal::kSlateLight, pal::kCyan, pal::kCyan, pal::kCyan};
            break;
        case 3:  // disabled
        case 7:
            s = {QColor(0x36, 0x3b, 0x43), QColor(0x30, 0x35, 0x3c), QColor(0x44, 0x4a, 0x52), pal::kTextDim,
                 pal::kTextDim};
            s.latched = frame == 7;
            break;
        case 4:  // latched
            s = {pal::kAmber.lighter(105), pal::kAmber.darker(150), pal::kAmber.lighter(130), pal::kText,
                 QColor(255, 240, 200)};
            s.latched = true;
            break;
        case 6:  // hover over latched
            s = {pal::kAmber.lighter(125), pal::kAmber.darker(125), pal::kCyan, pal::kText, pal::kCyan};
            s.latched = true;
            break;
        default:
            s = {pal::kSlateHigh, pal::kSlate, pal::kLine, pal::kText, pal::kCyan};
            break;
    }
    // Red tone replaces the normal and hover looks alone; pressed and disabled stay as in other
    // buttons. The hover frame keeps its cyan border, because the border is changed for frame 0
    // only.
    if (red && (frame == 0 || frame == 2)) {
        s.top = frame == 2 ? pal::kRed.lighter(115) : pal::kRed;
        s.bottom = pal::kRed.darker(150);
        if (frame == 0) s.border = pal::kRed.lighter(130);
        s.fg = pal::kText;
    }
    return s;
}

// "left" and "right" round the corners on their own side, "tab" rounds the two at the top, and
// "mid" stays square so that buttons join in a row. Other names give a rounded rectangle of radius
// 3, or for "round" a fifth of the shorter side up to 5, so 20 pixels give 4.
QPainterPath ButtonShape(const QRectF& r, const QString& shape) {
    QPainterPath path;
    const double rad = shape == "round" ? std::min(5.0, std::min(r.width(), r.height()) * 0.2) : 3.0;
    if (shape == "left" || shape == "right" || shape == "tab" || shape == "mid") {
        const double k = 5.0;
        const bool l = shape == "left" || shape == "tab", rr = shape == "right" || shape == "tab";
        const bool bottomRound = shape != "tab";
        // The outline runs clockwise from the top left. A rounded corner stops 5 pixels short and
        // curves with the true corner as its control point; a square one goes straight to the
        // corner.
        path.moveTo(r.left() + (l ? k : 0), r.top());
        path.lineTo(r.right() - (rr ? k : 0), r.top());
        if (rr) path.quadTo(r.right(), r.top(), r.right(), r.top() + k);
        path.lineTo(r.right(), r.bottom() - (rr && bottomRound ? k : 0));
        if (rr && bottomRound) path.quadTo(r.right(), r.bottom(), r.right() - k, r.bottom());
        path.lineTo(r.left() + (l && bottomRound ? k : 0), r.bottom());
        if (l && bottomRound) path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - k);
        path.lineTo(r.left(), r.top() + (l ? k : 0));
        if (l) path.quadTo(r.left(), r.top(), r.left() + k, r.top());
        path.closeSubpath();
    } else {
        path.addRoundedRect(r, rad, rad);
    }
    return path;
}

// Paints one button frame into `cell`; the area outside the shape takes `back`.
void DrawButtonFrame(QPainter& p, const QRectF& cell, const StateLook& s, const QString& shape,
                     const QColor& back) {
    p.fillRect(cell, back);
    // Half a pixel in on each side puts the one-pixel border inside the cell. Without it the
    // border would spill into the neighbouring frame of the strip.
    const QRectF r = cell.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = ButtonShape(r, shape);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, s.top);
    g.setColorAt(1, s.bottom);
    p.setPen(QPen(s.border, 1));
    p.setBrush(g);
    p.drawPath(path);
    // a soft highlight along the top edge
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // Starts and ends 3 pixels in, so that the highlight does not cross the rounded corners.
    p.drawLine(QPointF(r.left() + 3, r.top() + 1.5), QPointF(r.right() - 3, r.top() + 1.5));
}

// ---- glyphs ------------------------------------------------------------------------------------------

QPainterPath Triangle(const QRectF& b, bool right) {
    // The tip lies halfway up the right or the left side of the box, and the opposite side is the
    // base. Up and down are not offered; the "ptz" glyph builds those itself.
    QPainterPath t;
    if (right) {
        t.moveTo(b.left(), b.top());
        t.lineTo(b.right(), b.center().y());
        t.lineTo(b.left(), b.bottom());
    } else {
        t.moveTo(b.right(), b.top());
        t.lineTo(b.left(), b.center().y());
        t.lineTo(b.right(), b.bottom());
    }
    t.closeSubpath();
    return t;
}

// Split layouts as cells of a unit square.
QList<QRectF> SplitCells(int n) {
    // Six layouts with unequal cells are listed by hand. Other counts become a square grid with
    // the rounded root as its side: 4 gives 2 x 2, 9 gives 3 x 3, 64 gives 8 x 8, and 0 gives no
    // cells.
    QList<QRectF> c;
    auto grid = [&](int k) {
        for (int y = 0; y < k; ++y)
            for (int x = 0; x < k; ++x) c.append(QRectF(double(x) / k, double(y) / k, 1.0 / k, 1.0 / k));
    };
    // Takes quarters instead of fractions: q(2, 3, 1, 1) is the cell at 0.5, 0.75 with sides of
    // 0.25.
    auto q = [](double x, double y, double w, double h) { return QRectF(x / 4, y / 4, w / 4, h / 4); };
    switch (n) {
        case 1:
            c.append(QRectF(0, 0, 1, 1));
            break;
        case 6:
            // One cell of two thirds at the top left, with five cells of one third along the right
            // side and the bottom: 1 + 5 = 6.
            c.append(QRectF(0, 0, 2.0 / 3, 2.0 / 3));
            for (auto [x, y] : {std::pair{2, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}})
                c.append(QRectF(x / 3.0, y / 3.0, 1 / 3.0, 1 / 3.0));
            break;
        case 7:
            // Three quadrants stay whole and the one at the lower right is split into four: 3 + 4
            // = 7.
            c << q(0, 0, 2, 2) << q(2, 0, 2, 2) << q(0, 2, 2, 2) << q(2, 2, 1, 1) << q(3, 2, 1, 1)
              << q(2, 3, 1, 1) << q(3, 3, 1, 1);
            break;
        case 8:
            // A large cell of three quarters, four small ones down the right side and three along
            // the bottom: 1 + 4 + 3 = 8.
            c << q(0, 0, 3, 3);
            for (int i = 0; i < 4; ++i) c << q(3, i, 1, 1);
            for (int i = 0; i < 3; ++i) c << q(i, 3, 1, 1);
            break;
        case 10:
            // Two large cells fill the upper half and two rows of four the lower: 2 + 8 = 10.
            c << q(0, 0, 2, 2) << q(2, 0, 2, 2);
            for (int y = 2; y < 4; ++y)
                for (int x = 0; x < 4; ++x) c << q(x, y, 1, 1);
            break;
        case 13:
            // The large cell sits in the middle, and the loops add the ring around it by leaving
            // out the four inner quarters: 1 + 12 = 13.
            c << q(1, 1, 2, 2);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    if (!((x == 1 || x == 2) && (y == 1 || y == 2))) c << q(x, y, 1, 1);
            break;
        default:
            grid(int(std::lround(std::sqrt(double(n)))));
            break;
    }
    return c;
}

// With highlight -1 the cells share one light tint. An index makes that cell strong and the others
// faint, and 99 makes every cell strong, which DrawStrip uses for "all".
void DrawSplitIcon(QPainter& p, const QRectF& box, int n, const QColor& fg, int highlight = -1) {
    const QList<QRectF> cells = SplitCells(n);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < cells.size(); ++i) {
        const QRectF u = cells[i];
        QRectF r(box.left() + u.left() * box.width(), box.top() + u.top() * box.height(),
                 u.width() * box.width(), u.height() * box.height());
        // drawRect with a one-pixel pen covers one pixel more than the given width and height.
        // Taking one off keeps the outline of a cell from running over the next cell.
        const QRect ri = r.toRect().adjusted(0, 0, -1, -1);
        QColor fill = fg;
        fill.setAlpha(highlight < 0 ? 70 : (i == highlight || highlight == 99 ? 200 : 40));
        p.fillRect(ri, fill);
        if (n <= 36) {
            p.setPen(QPen(fg, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(ri);
        }
    }
    if (n > 36) {  // fine grids: a mesh of light lines in a solid outline
        // Above 36 cells the outlines were left out in the loop, because they would fill so small
        // a box. For 64 the side is 8, so seven lines are drawn each way over the tinted cells.
        const int k = int(std::lround(std::sqrt(double(n))));
        QColor mesh = fg;
        mesh.setAlpha(150);
        p.setPen(QPen(mesh, 1));
        for (int i = 1; i < k; ++i) {
            const int x = int(box.left() + box.width() * i / k), y = int(box.top() + box.height() * i / k);
            p.drawLine(x, int(box.top()), x, int(box.bottom()) - 1);
            p.drawLine(int(box.left()), y, int(box.right()) - 1, y);
        }
        p.setPen(QPen(fg, 1));
        p.drawRect(box.toRect().adjusted(0, 0, -1, -1));
    }
    p.restore();
}

// Draws a named glyph into `b` in colour fg (accent for details).
void DrawGlyph(QPainter& p, const QString& name, const QRectF& b, const QColor& fg, const QColor& accent) {
    // A chain of names, with the pen, brush and antialiasing saved before and restored after, so a
    // glyph can change them freely. Sizes are fractions of the shorter side, which makes a glyph
    // fit any box. An unknown name draws nothing and gives no error.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double w = b.width(), h = b.height(), s = std::min(w, h);
    // The line grows with the box but never gets thinner than 1.2: a 22-pixel box gives 2, a
    // 12-pixel box would give 1.09 and takes 1.2.
    const double lw = std::max(1.2, s / 11.0);
    QPen pen(fg, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = b.center();
    // A centred square whose side is the given share of the shorter side; most glyphs below place
    // their parts inside one.
    auto sq = [&](double f) { return QRectF(c.x() - s * f / 2, c.y() - s * f / 2, s * f, s * f); };
    if (name == "registration") {  // a list with a plus
        const QRectF r = sq(0.8);
        for (int i = 0; i < 3; ++i) {
            // The three list rows lie at 0.2, 0.48 and 0.76 of the height and stop at 0.62 of the
            // width, which leaves the lower right corner for the plus.
            const double y = r.top() + r.height() * (0.2 + 0.28 * i);
            p.drawEllipse(QPointF(r.left() + r.width() * 0.1, y), lw * 0.5, lw * 0.5);
            p.drawLine(QPointF(r.left() + r.width() * 0.25, y), QPointF(r.left() + r.width() * 0.62, y));
        }
        p.setPen(QPen(accent, lw * 1.2, Qt::SolidLine, Qt::RoundCap));
        const QPointF pc(r.right() - r.width() * 0.14, r.bottom() - r.height() * 0.2);
        p.drawLine(pc - QPointF(s * 0.14, 0), pc + QPointF(s * 0.14, 0));
        p.drawLine(pc - QPointF(0, s * 0.14), pc + QPointF(0, s * 0.14));
    } else if (name == "connect") {  // two linked rings
        const QRectF r = sq(0.82);
        const double rw = r.width() * 0.5, rh = r.height() * 0.32;
        p.drawRoundedRect(QRectF(r.left(), c.y() - rh / 2, rw, rh), rh / 2, rh / 2);
        p.setPen(QPen(accent, lw, Qt::SolidLine, Qt::RoundCap));
        p.drawRoundedRect(QRectF(r.right() - rw, c.y() - rh / 2, rw, rh), rh / 2, rh / 2);
    } else if (name == "smart") {  // a screen with a cycling arrow
        const QRectF r = sq(0.8);
        p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.1, r.width(), r.height() * 0.6));
        p.setPen(QPen(accent, lw, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc(c.x() - s * 0.18, r.top() + r.height() * 0.2, s * 0.36, s * 0.36);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at
        // 30 and running 280 degrees leaves a gap of 80 on the right, and the arrow head below
        // sits at the start of the arc.
        p.drawArc(arc, 30 * 16, 280 * 16);
        const QPointF tip(arc.right() - s * 0.02, arc.center().y() - s * 0.09);
        p.drawLine(tip, tip + QPointF(-s * 0.1, -s * 0.02));
        p.drawLine(tip, tip + QPointF(s * 0.01, s * 0.1));
        p.setPen(pen);
        p.drawLine(QPointF(c.x(), r.top() + r.height() * 0.7), QPointF(c.x(), r.bottom()));
        p.drawLine(QPointF(c.x() - s * 0.18, r.bottom()), QPointF(c.x() + s * 0.18, r.bottom()));
    } else if (name == "arrange") {  // four tiles with arrows
        const QRectF r = sq(0.8);
        // Two tiles and the gap between them fill the square exactly; i % 2 picks the column and i
        // / 2 the row.
        const double g = r.width() * 0.1, t = (r.width() - g) / 2;
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(r.left() + (i % 2) * (t + g), r.top() + (i / 2) * (t + g), t, t));
        p.setPen(QPen(accent, lw));
        p.setBrush(accent);
        p.drawEllipse(c, s * 0.08, s * 0.08);
    } else if (name == "camera") {  // snapshot camera
        const QRectF r = sq(0.86);
        const QRectF body(r.left(), r.top() + r.height() * 0.25, r.width(), r.height() * 0.6);
        p.drawRoundedRect(body, s * 0.06, s * 0.06);
        p.drawRect(QRectF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.12, r.width() * 0.3,
                          r.height() * 0.13));
        p.setPen(QPen(accent, lw));
        p.drawEllipse(body.center(), body.height() * 0.3, body.height() * 0.3);
    } else if (name == "picture") {  // framed landscape
        const QRectF r = sq(0.82);
        p.drawRect(r);
        QPainterPath m;
        m.moveTo(r.left() + r.width() * 0.1, r.bottom() - r.height() * 0.12);
        m.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45);
        m.lineTo(r.left() + r.width() * 0.6, r.top() + r.height() * 0.65);
        m.lineTo(r.left() + r.width() * 0.72, r.top() + r.height() * 0.55);
        m.lineTo(r.right() - r.width() * 0.1, r.bottom() - r.height() * 0.12);
        p.drawPath(m);
        p.setPen(QPen(accent, lw));
        p.setBrush(accent);
        p.drawEllipse(QPointF(r.right() - r.width() * 0.27, r.top() + r.height() * 0.27), s * 0.07, s * 0.07);
    } else if (name == "map") {  // folded map with a pin
        const QRectF r = sq(0.84);
        QPainterPath m;
        m.moveTo(r.left(), r.top() + r.height() * 0.15);
        m.lineTo(r.left() + r.width() / 3, r.top());
        m.lineTo(r.left() + 2 * r.width() / 3, r.top() + r.height() * 0.15);
        m.lineTo(r.right(), r.top());
        m.lineTo(r.right(), r.bottom() - r.height() * 0.15);
        m.lineTo(r.left() + 2 * r.width() / 3, r.bottom());
        m.lineTo(r.left() + r.width() / 3, r.bottom() - r.height() * 0.15);
        m.lineTo(r.left(), r.bottom());
        m.closeSubpath();
        p.drawPath(m);
        p.setPen(QPen(fg, lw * 0.6));
        // The fold lines start and end at the kinks of the outline, at one and two thirds of the
        // width, so the points here must move with those of the path above.
        p.drawLine(QPointF(r.left() + r.width() / 3, r.top()),
                   QPointF(r.left() + r.width() / 3, r.bottom() - r.height() * 0.15));
        p.drawLine(QPointF(r.left() + 2 * r.width() / 3, r.top() + r.height() * 0.15),
                   QPointF(r.left() + 2 * r.width() / 3, r.bottom()));
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QPointF(c.x(), c.y() - s * 0.06), s * 0.12, s * 0.12);
    } else if (name == "gear") {
        const double ro = s * 0.4, ri = s * 0.3;
        QPainterPath g;
        // Sixteen short flat pieces, 22.5 degrees apart, alternate between the outer and the inner
        // radius and give eight teeth. Each spans 0.17 radians to both sides, and the lines that
        // join them form the flanks.
        for (int i = 0; i < 16; ++i) {
            const double a0 = i * M_PI / 8, rad = (i % 2) ? ri : ro;
            const QPointF p0 = c + QPointF(std::cos(a0 - 0.17) * rad, std::sin(a0 - 0.17) * rad);
            const QPointF p1 = c + QPointF(std::cos(a0 + 0.17) * rad, std::sin(a0 + 0.17) * rad);
            if (i == 0)
                g.moveTo(p0);
            else
                g.lineTo(p0);
            g.lineTo(p1);
        }
        g.closeSubpath();
        p.drawPath(g);
        p.setPen(QPen(accent, lw));
        p.drawEllipse(c, s * 0.12, s * 0.12);
    } else if (name == "osd") {  // a screen with text lines
        const QRectF r = sq(0.84);
        const QRectF scr(r.left(), r.top() + r.height() * 0.08, r.width(), r.height() * 0.72);
        p.drawRect(scr);
        p.setPen(QPen(accent, lw, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(scr.left() + scr.width() * 0.15, scr.top() + scr.height() * 0.25),
                   QPointF(scr.left() + scr.width() * 0.6, scr.top() + scr.height() * 0.25));
        p.drawLine(QPointF(scr.left() + scr.width() * 0.15, scr.bottom() - scr.height() * 0.25),
                   QPointF(scr.left() + scr.width() * 0.45, scr.bottom() - scr.height() * 0.25));
        p.setPen(pen);
        p.drawLine(QPointF(c.x() - s * 0.15, r.bottom()), QPointF(c.x() + s * 0.15, r.bottom()));
    } else if (name == "fullscreen") {
        const QRectF r = sq(0.78);
        const double k = r.width() * 0.3;
        // Each entry is a corner with the two signs that point into the square, so one pair of
        // lines draws all four corner brackets.
        for (auto [cx, cy, dx, dy] : {std::tuple{r.left(), r.top(), 1, 1},
                                      {r.right(), r.top(), -1, 1},
                                      {r.left(), r.bottom(), 1, -1},
                                      {r.right(), r.bottom(), -1, -1}}) {
            p.drawLine(QPointF(cx, cy), QPointF(cx + dx * k, cy));
            p.drawLine(QPointF(cx, cy), QPointF(cx, cy + dy * k));
        }
        p.setPen(QPen(accent, lw));
        p.drawRect(sq(0.3));
    } else if (name == "log") {  // document with lines
        const QRectF r = sq(0.84);
        const QRectF d(c.x() - r.width() * 0.36, r.top(), r.width() * 0.72, r.height());
        p.drawRect(d);
        p.setPen(QPen(accent, lw * 0.9, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 4; ++i) {
            const double y = d.top() + d.height() * (0.22 + 0.19 * i);
            p.drawLine(QPointF(d.left() + d.width() * 0.2, y),
                       QPointF(d.right() - d.width() * (i == 3 ? 0.45 : 0.2), y));
        }
    } else if (name == "meter") {  // a gauge
        const QRectF r = sq(0.86);
        // The arc's box is square, its height taken from the width on purpose, so that the half
        // circle is not flattened. The base line runs through its centre.
        const QRectF arc(r.left(), r.top() + r.height() * 0.1, r.width(), r.width());
        p.drawArc(arc, 0, 180 * 16);
        p.drawLine(QPointF(arc.left(), arc.center().y()), QPointF(arc.right(), arc.center().y()));
        p.setPen(QPen(accent, lw * 1.2, Qt::SolidLine, Qt::RoundCap));
        // y grows downwards, so the negative angle of about 46 degrees points the needle up and to
        // the right.
        p.drawLine(arc.center(),
                   arc.center() + QPointF(std::cos(-0.8) * s * 0.32, std::sin(-0.8) * s * 0.32));
    } else if (name == "minimize") {
        p.drawLine(QPointF(c.x() - s * 0.25, c.y() + s * 0.18), QPointF(c.x() + s * 0.25, c.y() + s * 0.18));
    } else if (name == "maximize") {
        p.drawRect(sq(0.5));
        p.drawLine(QPointF(c.x() - s * 0.25, c.y() - s * 0.18), QPointF(c.x() + s * 0.25, c.y() - s * 0.18));
    } else if (name == "close") {
        const double k = s * 0.22;
        p.drawLine(c + QPointF(-k, -k), c + QPointF(k, k));
        p.drawLine(c + QPointF(k, -k), c + QPointF(-k, k));
    } else if (name == "info") {
        p.drawEllipse(c, s * 0.36, s * 0.36);
        p.setPen(QPen(accent, lw * 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(0, -s * 0.02), c + QPointF(0, s * 0.2));
        p.drawPoint(c + QPointF(0, -s * 0.17));
    } else if (name == "health") {  // pulse line
        QPainterPath m;
        const QRectF r = sq(0.9);
        m.moveTo(r.left(), c.y());
        m.lineTo(r.left() + r.width() * 0.3, c.y());
        m.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.15);
        m.lineTo(r.left() + r.width() * 0.58, r.bottom() - r.height() * 0.15);
        m.lineTo(r.left() + r.width() * 0.7, c.y());
        m.lineTo(r.right(), c.y());
        p.setPen(QPen(accent, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(m);
    } else if (name == "single") {
        DrawSplitIcon(p, sq(0.8), 1, fg);
    } else if (name == "multi") {
        DrawSplitIcon(p, sq(0.8), 4, fg);
    } else if (name == "speaker" || name == "mute" || name == "audioselect") {
        QPainterPath sp;
        // The speaker is laid out on a grid of 16 units. The three names share its body and differ
        // in what is added at the right: a cross, one wave with a small arrow, or two waves.
        const double u = s / 16.0;
        sp.moveTo(c.x() - 6 * u, c.y() - 2.5 * u);
        sp.lineTo(c.x() - 3 * u, c.y() - 2.5 * u);
        sp.lineTo(c.x() + 1 * u, c.y() - 6 * u);
        sp.lineTo(c.x() + 1 * u, c.y() + 6 * u);
        sp.lineTo(c.x() - 3 * u, c.y() + 2.5 * u);
        sp.lineTo(c.x() - 6 * u, c.y() + 2.5 * u);
        sp.closeSubpath();
        p.setPen(QPen(fg, std::max(1.0, lw * 0.7)));
        p.setBrush(fg);
        p.drawPath(sp);
        p.setBrush(Qt::NoBrush);
        if (name == "mute") {
            p.setPen(QPen(accent, lw, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(c.x() + 3 * u, c.y() - 3 * u), QPointF(c.x() + 7 * u, c.y() + 3 * u));
            p.drawLine(QPointF(c.x() + 7 * u, c.y() - 3 * u), QPointF(c.x() + 3 * u, c.y() + 3 * u));
        } else if (name == "audioselect") {
            p.setPen(QPen(accent, lw * 0.9, Qt::SolidLine, Qt::RoundCap));
            // From -50 over 100 degrees puts the wave evenly above and below the middle of the
            // right side.
            p.drawArc(QRectF(c.x() - 2 * u, c.y() - 4 * u, 8 * u, 8 * u), -50 * 16, 100 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawPath(Triangle(QRectF(c.x() + 4.5 * u, c.y() + 3 * u, 3 * u, 4 * u), true));
        } else {
            p.setPen(QPen(accent, std::max(1.0, lw * 0.8), Qt::SolidLine, Qt::RoundCap));
            p.drawArc(QRectF(c.x() - 2 * u, c.y() - 4 * u, 8 * u, 8 * u), -50 * 16, 100 * 16);
            p.drawArc(QRectF(c.x() - 3 * u, c.y() - 7 * u, 13 * u, 14 * u), -50 * 16, 100 * 16);
        }
    } else if (name == "play" || name == "backplay" || name == "backward" || name == "slowfwd" ||
               name == "slowback") {
        // "play" and "slowfwd" point right; the other three names of this branch point left.
        const bool right = name == "play" || name == "slowfwd";
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        const QRectF t(c.x() - s * 0.22, c.y() - s * 0.27, s * 0.46, s * 0.54);
        p.drawPath(Triangle(t, right));
        if (name.startsWith("slow")) {  // a small hourglass-like bar pair for "slow"
            p.setBrush(accent);
            // The bar stands behind the triangle, on the side away from its tip. The two offsets
            // differ because x is the bar's left edge: with a bar 0.08 wide both leave a gap of
            // 0.06.
            const double x = right ? t.left() - s * 0.14 : t.right() + s * 0.06;
            p.drawRect(QRectF(x, t.top(), s * 0.08, t.height()));
        }
    } else if (name == "pause") {
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        p.drawRect(QRectF(c.x() - s * 0.22, c.y() - s * 0.26, s * 0.15, s * 0.52));
        p.drawRect(QRectF(c.x() + s * 0.07, c.y() - s * 0.26, s * 0.15, s * 0.52));
    } else if (name == "stop") {
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        p.drawRect(sq(0.44));
    } else if (name == "stepfwd" || name == "stepback") {
        const bool right = name == "stepfwd";
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        const QRectF t(right ? c.x() - s * 0.24 : c.x() - s * 0.08, c.y() - s * 0.26, s * 0.32, s * 0.52);
        p.drawPath(Triangle(t, right));
        // Here the bar stands in front of the tip, unlike in the slow glyphs. With a width of
        // 0.12, both directions leave a gap of 0.04 between tip and bar.
        const double bx = right ? t.right() + s * 0.04 : t.left() - s * 0.16;
        p.drawRect(QRectF(bx, t.top(), s * 0.12, t.height()));
    } else if (name == "dot") {
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        p.drawEllipse(c, s * 0.06, s * 0.06);
    } else if (name == "tag") {
        QPainterPath t;
        const QRectF r = sq(0.66);
        t.moveTo(r.left(), r.top() + r.height() * 0.2);
        t.lineTo(r.left() + r.width() * 0.55, r.top() + r.height() * 0.2);
        t.lineTo(r.right(), c.y());
        t.lineTo(r.left() + r.width() * 0.55, r.bottom() - r.height() * 0.2);
        t.lineTo(r.left(), r.bottom() - r.height() * 0.2);
        t.closeSubpath();
        p.drawPath(t);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QPointF(r.left() + r.width() * 0.58, c.y()), s * 0.05, s * 0.05);
    } else if (name == "bookmarkadd" || name == "bookmarksearch") {
        QPainterPath bm;
        const QRectF r(c.x() - s * 0.22, c.y() - s * 0.3, s * 0.36, s * 0.6);
        bm.moveTo(r.topLeft());
        bm.lineTo(r.topRight());
        bm.lineTo(r.bottomRight());
        bm.lineTo(r.center().x(), r.bottom() - r.height() * 0.25);
        bm.lineTo(r.bottomLeft());
        bm.closeSubpath();
        p.drawPath(bm);
        p.setPen(QPen(accent, lw, Qt::SolidLine, Qt::RoundCap));
        // The ribbon is shifted to the left to leave room here for the small mark, a plus for
        // adding or a magnifying glass for searching.
        const QPointF k(c.x() + s * 0.2, c.y() + s * 0.14);
        if (name == "bookmarkadd") {
            p.drawLine(k - QPointF(s * 0.1, 0), k + QPointF(s * 0.1, 0));
            p.drawLine(k - QPointF(0, s * 0.1), k + QPointF(0, s * 0.1));
        } else {
            p.drawEllipse(k, s * 0.08, s * 0.08);
            p.drawLine(k + QPointF(s * 0.06, s * 0.06), k + QPointF(s * 0.14, s * 0.14));
        }
    } else if (name == "eventfwd" || name == "eventback") {
        const bool right = name == "eventfwd";
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        const QRectF t(c.x() - s * 0.2, c.y() - s * 0.22, s * 0.26, s * 0.44);
        // The shifts of the two triangles are 0.2 apart in both directions, less than their width
        // of 0.26, so they overlap a little and read as one double arrow.
        p.drawPath(Triangle(t.translated(right ? -s * 0.06 : s * 0.1, 0), right));
        p.drawPath(Triangle(t.translated(right ? s * 0.14 : -s * 0.1, 0), right));
        p.setBrush(accent);
        p.drawEllipse(QPointF(c.x() + (right ? s * 0.3 : -s * 0.3), c.y() - s * 0.24), s * 0.06, s * 0.06);
    } else if (name == "right" || name == "left") {
        const bool right = name == "right";
        p.setPen(QPen(fg, lw * 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double k = s * 0.28;
        p.drawLine(c + QPointF(-k, 0), c + QPointF(k, 0));
        // Both strokes of the head start at the tip and run back, so the sign of their x offset is
        // opposite to the arrow's direction.
        const QPointF tip = c + QPointF(right ? k : -k, 0);
        p.drawLine(tip, tip + QPointF(right ? -k * 0.7 : k * 0.7, -k * 0.7));
        p.drawLine(tip, tip + QPointF(right ? -k * 0.7 : k * 0.7, k * 0.7));
    } else if (name == "ptz") {  // a cross of arrows around a dot
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        const double k = s * 0.44, a = s * 0.2;
        p.drawPath(Triangle(QRectF(c.x() + k - a, c.y() - a * 0.8, a, a * 1.6), true));
        p.drawPath(Triangle(QRectF(c.x() - k, c.y() - a * 0.8, a, a * 1.6), false));
        // Triangle points only left or right, so the upper and lower arrows are built here with
        // the same reach k and depth a to keep the cross even.
        QPainterPath up, dn;
        up.moveTo(c.x() - a * 0.8, c.y() - k + a);
        up.lineTo(c.x(), c.y() - k);
        up.lineTo(c.x() + a * 0.8, c.y() - k + a);
        up.closeSubpath();
        dn.moveTo(c.x() - a * 0.8, c.y() + k - a);
        dn.lineTo(c.x(), c.y() + k);
        dn.lineTo(c.x() + a * 0.8, c.y() + k - a);
        dn.closeSubpath();
        p.drawPath(up);
        p.drawPath(dn);
        p.drawEllipse(c, s * 0.11, s * 0.11);
    } else if (name == "shield") {
        QPainterPath sh;
        const QRectF r = sq(0.84);
        sh.moveTo(c.x(), r.top());
        sh.lineTo(r.right(), r.top() + r.height() * 0.18);
        sh.quadTo(r.right(), r.bottom() - r.height() * 0.2, c.x(), r.bottom());
        sh.quadTo(r.left(), r.bottom() - r.height() * 0.2, r.left(), r.top() + r.height() * 0.18);
        sh.closeSubpath();
        p.setBrush(fg);
        p.setPen(Qt::NoPen);
        p.drawPath(sh);
        // The tick lies over the filled shield, so it needs an accent that differs from the fill
        // colour.
        p.setPen(QPen(accent, std::max(1.5, lw), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(c.x() - s * 0.18, c.y()), QPointF(c.x() - s * 0.04, c.y() + s * 0.14));
        p.drawLine(QPointF(c.x() - s * 0.04, c.y() + s * 0.14), QPointF(c.x() + s * 0.2, c.y() - s * 0.14));
    }
    p.restore();
}

// ---- kinds -------------------------------------------------------------------------------------------

void DrawStrip(QPainter& p, const Row& r) {
    // The hints decide the content in a fixed order: a split or expand icon wins, then icon with
    // caption, then icon alone, then caption alone. With none of them the strip is bare button
    // frames.
    const QString shape = r.Hint("shape"), tone = r.Hint("tone");
    const QString caption = r.Hint("caption"), icon = r.Hint("icon");
    const QColor back = shape == "tab" ? pal::kSlate : pal::kSlateDark;
    for (int f = 0; f < r.frames; ++f) {
        const QRectF cell(f * r.width, 0, r.width, r.height);
        const StateLook s = Look(f, tone);
        DrawButtonFrame(p, cell, s, shape, back);
        const QColor fg = s.fg;
        // A disabled button greys the accent too, so no detail of the glyph looks alive. A pressed
        // one uses the text colour, because its face is already in the accent blue.
        const QColor accent =
            f == 3 || f == 7 ? pal::kTextDim : (f == 1 || f == 5 ? pal::kText : s.glyphAccent);
        // The content of a pressed button moves down by one pixel. The frame was drawn before the
        // translation, so it stays in place and the button seems to sink.
        const QPointF shift = (f == 1 || f == 5) ? QPointF(0, 1) : QPointF();
        p.save();
        p.translate(shift);
        if (r.hint.contains("split") || r.hint.contains("expand")) {
            // layout icon above, number below
            const double iw = std::min(cell.width() - 12.0, 22.0), ih = 15;
            // The icon keeps 6 pixels free on each side up to a width of 22: a 32-pixel cell gives
            // 20, and a 40-pixel cell gives 22.
            const QRectF box(cell.center().x() - iw / 2, cell.top() + 5, iw, ih);
            if (r.hint.contains("split")) {
                DrawSplitIcon(p, box, r.Hint("split").toInt(), fg);
            } else {
                const QString e = r.Hint("expand");
                // The hint counts the cells of the 2 x 2 icon from 1, so "3" highlights index 2,
                // the lower left. "all" becomes 99.
                DrawSplitIcon(p, box, 4, fg, e == "all" ? 99 : e.toInt() - 1);
            }
            p.setFont(Font(10));
            p.setPen(fg);
            // The number has a fixed place from row 21 to 34, so rows with these hints need cells
            // of at least that height.
            p.drawText(QRectF(cell.left(), cell.top() + 21, cell.width(), 13), Qt::AlignCenter, caption);
        } else if (!icon.isEmpty() && !caption.isEmpty()) {
            // A second glyph replaces the first in frames 4 to 7 if the row names one under
            // "latched". Without that hint the same icon is used in both states.
            const QString glyph = r.Hint("latched").isEmpty() || !s.latched ? icon : r.Hint("latched");
            // A cell of 100 x 27 counts as wide, as 100 is more than 43.2, while 50 x 44 does not.
            // The icon takes the height less 10, and the caption is fitted into what is left
            // beside it.
            if (cell.width() > cell.height() * 1.6) {  // wide: icon at left, caption at right
                const double is = cell.height() - 10;
                DrawGlyph(p, glyph, QRectF(cell.left() + 6, cell.top() + 5, is, is), fg, accent);
                const QRectF tr(cell.left() + 8 + is, cell.top(), cell.width() - is - 12, cell.height());
                p.setFont(FitFont(caption, tr.width(), 12));
                p.setPen(fg);
                p.drawText(tr, Qt::AlignCenter, caption);
            } else {  // square: icon above caption
                // The caption line gets about a quarter of the height but at least 9 pixels, and
                // the icon the rest less 9 for margins. In a 50-pixel cell that is 12 for the text
                // and 29 for the icon.
                const double capH = std::max(9.0, cell.height() * 0.24);
                const double is = cell.height() - capH - 9;
                DrawGlyph(p, glyph, QRectF(cell.center().x() - is / 2, cell.top() + 4, is, is), fg, accent);
                const QRectF tr(cell.left() + 1, cell.bottom() - capH - 3, cell.width() - 2, capH);
                p.setFont(FitFont(caption, tr.width(), capH));
                p.setPen(fg);
                p.drawText(tr, Qt::AlignCenter, caption);
            }
        } else if (!icon.isEmpty()) {
            const QString glyph = r.Hint("latched").isEmpty() || !s.latched ? icon : r.Hint("latched");
            // Measured from the shorter side, so the glyph stays square and centred in a wide or a
            // tall cell.
            const double is = std::min(cell.width(), cell.height()) * 0.78;
            DrawGlyph(p, glyph, QRectF(cell.center().x() - is / 2, cell.center().y() - is / 2, is, is), fg,
                      accent);
        } else if (!caption.isEmpty()) {
            // The size starts at 45 percent of the height, at most 13, so a cell 27 high starts at
            // about 12. FitFont then lowers it until the text leaves 4 pixels at both sides.
            p.setFont(FitFont(caption, cell.width() - 8, std::min(13.0, cell.height() * 0.45)));
            p.setPen(fg);
            p.drawText(cell, Qt::AlignCenter, caption);
        }
        p.restore();
    }
}

// Buttons whose caption the program draws: only the frame, with a marker where the hint asks.
void DrawTextStrip(QPainter& p, const Row& r) {
    const QString tone = r.Hint("tone");
    for (int f = 0; f < r.frames; ++f) {
        const QRectF cell(f * r.width, 0, r.width, r.height);
        // The tone is not passed to Look, because here it names a kind of button and not a colour;
        // the branches below change the look themselves.
        StateLook s = Look(f, QString());
        if (tone == "menu" && f == 0)
            s = {pal::kSlateLight, pal::kSlate, pal::kSlateLight, pal::kText, pal::kCyan};
        if (tone == "option") {  // a flat row on a light page with a radio dot
            // Hover and disabled change the background of the row. The selected state keeps the
            // plain one and shows by its blue border and the dot.
            const QColor bg = f == 2   ? QColor(0xd6, 0xf4, 0xf7)
                              : f == 3 ? QColor(0xdd, 0xe0, 0xe4)
                                       : pal::kLight;
            p.fillRect(cell, bg);
            p.setPen(QPen(f == 1 ? pal::kAccent : pal::kLightEdge, 1));
            p.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
            p.setRenderHint(QPainter::Antialiasing, true);
            const QPointF c(cell.left() + 20, cell.center().y());
            p.setBrush(Qt::white);
            p.setPen(QPen(f == 3 ? pal::kTextDim : pal::kInk, 1.2));
            p.drawEllipse(c, 5.5, 5.5);
            if (f == 1) {
                p.setPen(Qt::NoPen);
                p.setBrush(pal::kAccent);
                p.drawEllipse(c, 3, 3);
            }
            p.setRenderHint(QPainter::Antialiasing, false);
            // An option row is complete at this point; the button frame and the chevron below
            // would paint over it.
            continue;
        }
        DrawButtonFrame(p, cell, s, tone == "tab" ? "round" : QString(),
                        tone == "menu" ? pal::kSlateDark : pal::kSlateDark);
        if (tone == "menu") {  // a chevron in the indent before the caption
            p.save();
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(
                QPen(f == 3 ? pal::kTextDim : (f == 0 ? pal::kCyan : s.fg), 2, Qt::SolidLine, Qt::RoundCap));
            const QPointF c(cell.left() + 18, cell.center().y());
            // Two strokes meet at the tip, 2 pixels right of x = 18. A caption drawn over this
            // frame has to start to the right of that.
            p.drawLine(c + QPointF(-3, -5), c + QPointF(2, 0));
            p.drawLine(c + QPointF(2, 0), c + QPointF(-3, 5));
            p.restore();
        }
    }
}

// "light" is flat with a border and returns early, "inset" is darker towards the bottom, and any
// other name gives the raised slate panel.
void DrawPanelBase(QPainter& p, const QRectF& r, const QString& style) {
    if (style == "light") {
        p.fillRect(r, pal::kLight);
        p.setPen(QPen(pal::kLightEdge, 1));
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (style == "inset") {
        g.setColorAt(0, pal::kSlateDark);
        g.setColorAt(1, pal::kSlateDark.darker(108));
    } else {
        g.setColorAt(0, pal::kSlateLight);
        g.setColorAt(0.25, pal::kSlate);
        g.setColorAt(1, pal::kSlateDark);
    }
    p.fillRect(r, g);
    p.setPen(QPen(style == "inset" ? pal::kSlateDeep : pal::kLine, 1));
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    // An inset panel should look sunk, so it gets no bright line along its top edge.
    if (style != "inset") {
        p.setPen(QPen(QColor(255, 255, 255, 30), 1));
        p.drawLine(QPointF(r.left() + 1, r.top() + 1.5), QPointF(r.right() - 1, r.top() + 1.5));
    }
}

// The given rectangle is the inside of the well and stays free for the control. The two border
// rings lie outside it, so a hint needs 2 pixels of room on each side. The largest rectangle is
// painted first and the smaller ones over it.
void DrawWell(QPainter& p, const QRectF& w, bool light) {
    const QRectF o = w.adjusted(-2, -2, 2, 2);
    p.fillRect(o, light ? pal::kLightEdge : pal::kSlateDeep);
    p.fillRect(w.adjusted(-1, -1, 1, 1), light ? QColor(0x8e, 0x99, 0xa6) : QColor(0x10, 0x14, 0x1a));
    p.fillRect(w, light ? QColor(0xf7, 0xf9, 0xfb) : QColor(0x14, 0x19, 0x20));
}

// Layers go on from back to front: panel, title band, row plates, tab rail, wells and last the
// labels. Moving a step up would let a later fill hide it. Style "bar" returns before all of
// these, so it takes no other hints.
void DrawBackground(QPainter& p, const Row& r) {
    const QRectF all(0, 0, r.width, r.height);
    const QString style = r.Hint("style", "panel");
    if (style == "bar") {  // the floating split bar
        p.fillRect(all, pal::kSlateDeep);
        QLinearGradient g(all.topLeft(), all.bottomLeft());
        g.setColorAt(0, pal::kSlateLight);
        g.setColorAt(1, pal::kSlateDark);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(g);
        p.setPen(QPen(pal::kLine, 1));
        p.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.setRenderHint(QPainter::Antialiasing, false);
        return;
    }
    DrawPanelBase(p, all, style);
    // A band of 20 fills rows 1 to 19 and puts the accent line on row 20. It starts at 1 and ends
    // one pixel early at the right to leave the panel's border visible.
    const int band = r.Hint("band", "0").toInt();
    if (band > 0) {  // title band with an accent line under it
        QLinearGradient g(0, 0, 0, band);
        g.setColorAt(0, pal::kSlateHigh);
        g.setColorAt(1, pal::kSlateLight);
        p.fillRect(QRectF(1, 1, r.width - 2, band - 1), g);
        p.fillRect(QRectF(1, band, r.width - 2, 1), pal::kAccent);
    }
    // The number of values selects the meaning: four are x, y, step and count of plates; three are
    // y, step and count of separator lines, used on light pages only.
    const QList<int> rows = Ints(r.Hint("rows"));
    if (rows.size() == 4) {  // caption rows: a plate per row
        for (int i = 0; i < rows[3]; ++i) {
            // Plates are 24 high whatever the step is, and keep the same margin at the right as at
            // the left.
            const QRectF plate(rows[0], rows[1] + i * rows[2], r.width - 2 * rows[0], 24);
            if (style == "light") {
                // Taking 23 off the 24 rows leaves a single line at the top of the plate.
                p.fillRect(plate.adjusted(0, 0, 0, -23), pal::kLightEdge);
            } else {
                p.fillRect(plate, pal::kSlate);
                p.fillRect(QRectF(plate.left(), plate.bottom(), plate.width(), 1), pal::kSlateDeep);
            }
        }
    } else if (rows.size() == 3 && style == "light") {  // separators every step
        for (int i = 0; i < rows[2]; ++i) {
            // The line lies 2 pixels above the start of the next row: with y 30 and step 22 the
            // first two are at 50 and 72.
            const double y = rows[0] + (i + 1) * rows[1] - 2;
            p.fillRect(QRectF(6, y, r.width - 12, 1), pal::kLightEdge);
        }
    }
    const QList<int> tabs = Ints(r.Hint("tabs"));
    if (tabs.size() == 5) {  // a rail under the tab buttons
        // The five values are used as x, y, width, height and count. For "10,20,60,22,3" the rail
        // is at y 42, starts at x 6 and is 3 * 60 + 8 = 188 wide.
        const double y = tabs[1] + tabs[3];
        p.fillRect(QRectF(tabs[0] - 4, y, tabs[2] * tabs[4] + 8, 2), pal::kAccent);
    }
    // Dark wells are painted after the light ones, so a dark one wins where two overlap.
    for (const QRectF& w : Rects(r.Hint("light"))) DrawWell(p, w, true);
    for (const QRectF& w : Rects(r.Hint("dark"))) DrawWell(p, w, false);
    // Labels the picture carries (the older setup pages'): text=x,y,Label|... at the text's top left, and
    // series=x,y,dx,dy,first,count,Prefix|... numbering Prefix<first>, ... in two digits along a step.
    // Dark ink on the light page and inside its light wells, light ink on the dark rest.
    const QColor ink = style == "light" ? pal::kInk : pal::kText;
    const QList<QRectF> wells = Rects(r.Hint("light"));
    p.setFont(Font(12));
    // An underscore stands for a space the hint's trimming would drop.
    auto label = [&](double x, double y, QString t) {
        // The test point is one pixel in from the label's left and half way down its 18 rows. A
        // label therefore counts as inside a well by where it begins, even if its text runs out of
        // it.
        const bool inWell = std::any_of(wells.begin(), wells.end(),
                                        [&](const QRectF& w) { return w.contains(x + 1, y + 9); });
        p.setPen(inWell ? pal::kInk : ink);
        p.drawText(QRectF(x, y, 400, 18), Qt::AlignLeft | Qt::AlignVCenter, t.replace('_', ' '));
    };
    for (const QString& part : r.Hint("text").split('|', Qt::SkipEmptyParts)) {
        const QStringList n = part.split(',');
        // The fields after the position are joined again, so a label may contain commas.
        if (n.size() >= 3) label(n[0].toDouble(), n[1].toDouble(), n.mid(2).join(','));
    }
    for (const QString& part : r.Hint("series").split('|', Qt::SkipEmptyParts)) {
        const QStringList n = part.split(',');
        if (n.size() < 7) continue;
        // For "20,40,0,22,1,4,CH" this writes CH01 at y 40, CH02 at 62, CH03 at 84 and CH04 at
        // 106, all at x 20. The number has at least two digits, and the prefix may contain commas
        // like a plain label.
        for (int i = 0; i < n[5].toInt(); ++i)
            label(n[0].toDouble() + i * n[2].toDouble(), n[1].toDouble() + i * n[3].toDouble(),
                  n.mid(6).join(',') + QString::asprintf("%02d", n[4].toInt() + i));
    }
}

// The tone chooses the whole look. "title" draws everything itself and returns; the others set two
// gradient stops in g, share the fill, and some add lines. An unknown or missing tone gives the
// dark slate gradient.
void DrawLabel(QPainter& p, const Row& r) {
    const QRectF all(0, 0, r.width, r.height);
    const QString tone = r.Hint("tone");
    QLinearGradient g(all.topLeft(), all.bottomLeft());
    if (tone == "title") {
        // A title tab in the frame's drag band (its top at y 3): light under the dark text, fading into the
        // band on the right, so that it reads as the window's title and not as a text field.
        QLinearGradient band(0, -3, 0, 33);
        // The gradient runs from -3 to 33 with the same colours and stops as the 36-pixel top
        // piece in DrawPiece, so row 0 here matches row 3 there and the label's ground melts into
        // the band. A change to either gradient has to be made in both.
        band.setColorAt(0, pal::kSlateHigh);
        band.setColorAt(0.55, pal::kSlateLight);
        band.setColorAt(1, pal::kSlate);
        p.fillRect(all, band);
        QLinearGradient fade(0, 0, r.width, 0);
        fade.setColorAt(0, QColor(0xe4, 0xea, 0xf1));
        fade.setColorAt(0.7, QColor(0xd6, 0xde, 0xe8));
        // The last stop repeats the colour before it with alpha 0, so the tab fades out without
        // changing its hue.
        fade.setColorAt(1, QColor(0xd6, 0xde, 0xe8, 0));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(fade);
        // The shape is 8 pixels wider than the picture, which pushes its right rounded corners out
        // of sight and leaves the left ones.
        p.drawRoundedRect(all.adjusted(0, 0, 8, 0), 4, 4);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(0, 3, 2, r.height - 6), pal::kAccent);
        return;
    }
    if (tone == "light" || tone == "value") {
        g.setColorAt(0, tone == "value" ? QColor(0xfb, 0xfc, 0xfd) : QColor(0xe6, 0xeb, 0xf1));
        g.setColorAt(1, tone == "value" ? QColor(0xe8, 0xec, 0xf1) : QColor(0xd3, 0xda, 0xe3));
    } else if (tone == "header") {  // flat, so a caption label laid over a header blends with it
        g.setColorAt(0, pal::kAccentDark);
        g.setColorAt(1, pal::kAccentDark);
    } else if (tone == "inset") {  // blends with the dark well of its dialog
        // These are the numbers DrawWell uses for the inside of a dark well; the label shows as a
        // patch if only one of them is changed.
        g.setColorAt(0, QColor(0x14, 0x19, 0x20));
        g.setColorAt(1, QColor(0x14, 0x19, 0x20));
    } else {
        g.setColorAt(0, pal::kSlateLight);
        g.setColorAt(1, pal::kSlateDark);
    }
    p.fillRect(all, g);
    if (tone == "value") {
        p.setPen(QPen(pal::kLightEdge, 1));
        p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
    } else if (tone == "header" && r.height >= 24) {
        // Just headers of 24 rows or more get edge lines. A lower caption label stays flat, so no
        // line appears in the middle of the header it lies on.
        p.fillRect(QRectF(0, 0, r.width, 1), pal::kAccent.lighter(130));
        p.fillRect(QRectF(0, r.height - 1, r.width, 1), pal::kSlateDeep);
    }
}

// Pieces of nine-part frames and row caps. Tone "light" is the picker's light frame, else the dialog frame.
void DrawPiece(QPainter& p, const Row& r) {
    // Three families share this function: the table rows, which ignore the tone, then the picker
    // frame for tone "light", then the dialog frame for what remains. Each of the first two
    // returns, so the code after them sees dialog parts only.
    const QString part = r.Hint("part");
    const double w = r.width, h = r.height;
    if (part == "row") {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, QColor(0xf2, 0xf5, 0xf8));
        g.setColorAt(1, QColor(0xe1, 0xe6, 0xed));
        p.fillRect(QRectF(0, 0, w, h), g);
        p.fillRect(QRectF(0, h - 1, w, 1), pal::kLightEdge);
        return;
    }
    // The three pieces have the same fill and bottom line, so they join without a seam; the caps
    // add one vertical line on their outer side. The gradient starts at row 1 and leaves row 0 in
    // the page colour.
    if (part == "rowleft" || part == "rowmid" || part == "rowright") {
        p.fillRect(QRectF(0, 0, w, h), QColor(0xf7, 0xf9, 0xfb));
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, QColor(0xee, 0xf2, 0xf6));
        g.setColorAt(1, QColor(0xdc, 0xe3, 0xeb));
        p.fillRect(QRectF(0, 1, w, h - 2), g);
        p.fillRect(QRectF(0, h - 1, w, 1), pal::kLightEdge);
        if (part == "rowleft") p.fillRect(QRectF(0, 1, 1, h - 2), pal::kLightEdge);
        if (part == "rowright") p.fillRect(QRectF(w - 1, 1, 1, h - 2), pal::kLightEdge);
        return;
    }
    if (r.Hint("tone") == "light") {  // 5-pixel picker frame on a see-through outside
        p.fillRect(QRectF(0, 0, w, h), QColor(0xf7, 0xf9, 0xfb));
        const QColor edge = pal::kAccent;
        auto px = [&](double x, double y, const QColor& c) { p.fillRect(QRectF(x, y, 1, 1), c); };
        if (part.contains('t') && part != "left" && part != "right") p.fillRect(QRectF(0, 0, w, 1), edge);
        if (part.startsWith('b')) p.fillRect(QRectF(0, h - 1, w, 1), edge);
        if (part == "tl" || part == "left" || part == "bl") p.fillRect(QRectF(0, 0, 1, h), edge);
        if (part == "tr" || part == "right" || part == "br") p.fillRect(QRectF(w - 1, 0, 1, h), edge);
        if (part == "tl") {
            // Each corner piece makes its outermost pixel see-through and sets the next one on the
            // diagonal in the edge colour, which rounds the frame by one pixel. Plain fillRect
            // calls keep both colours exact for the key.
            px(0, 0, pal::kKey);
            px(1, 1, edge);
        }
        if (part == "tr") {
            px(w - 1, 0, pal::kKey);
            px(w - 2, 1, edge);
        }
        if (part == "bl") {
            px(0, h - 1, pal::kKey);
            px(1, h - 2, edge);
        }
        if (part == "br") {
            px(w - 1, h - 1, pal::kKey);
            px(w - 2, h - 2, edge);
        }
        return;
    }
    // dialog frame: 36-pixel title band, 43-pixel button band, thin side borders
    const bool top = part == "tl" || part == "top" || part == "tr";
    // A piece is in the top band, the bottom band or neither; "left" and "right" are neither and
    // get a plain fill before their side border.
    const bool bottom = part == "bl" || part == "bottom" || part == "br";
    if (part == "fill") {
        p.fillRect(QRectF(0, 0, w, h), pal::kSlate);
        return;
    }
    if (top) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, pal::kSlateHigh);
        g.setColorAt(0.55, pal::kSlateLight);
        g.setColorAt(1, pal::kSlate);
        p.fillRect(QRectF(0, 0, w, h), g);
        p.fillRect(QRectF(0, 0, w, 1), pal::kLine);
        // Row 22 is a fixed height shared by the corner and middle pieces, so the accent line runs
        // through when they are put side by side.
        p.fillRect(QRectF(0, 22, w, 1), pal::kAccent);  // under the drag band
        p.fillRect(QRectF(0, 23, w, 1), QColor(0, 0, 0, 60));
    } else if (bottom) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, pal::kSlate);
        g.setColorAt(1, pal::kSlateDark);
        p.fillRect(QRectF(0, 0, w, h), g);
        // A dark row with a faint bright one below it reads as an engraved line above the buttons.
        p.fillRect(QRectF(0, 6, w, 1), pal::kSlateDeep);
        p.fillRect(QRectF(0, 7, w, 1), QColor(255, 255, 255, 25));
        p.fillRect(QRectF(0, h - 1, w, 1), pal::kSlateDeep);
    } else {
        p.fillRect(QRectF(0, 0, w, h), pal::kSlate);
    }
    // side borders
    if (part == "tl" || part == "left" || part == "bl") {
        p.fillRect(QRectF(0, 0, 1, h), pal::kLine);
        // In a top corner the side strip starts at row 24, under the accent line and its shadow on
        // rows 22 and 23, which it would otherwise cut through.
        p.fillRect(QRectF(1, top ? 24 : 0, 4, h - (top ? 24 : 0)), pal::kSlateDark);
    }
    if (part == "tr" || part == "right" || part == "br") {
        p.fillRect(QRectF(w - 1, 0, 1, h), pal::kSlateDeep);
        p.fillRect(QRectF(w - 5, top ? 24 : 0, 4, h - (top ? 24 : 0)), pal::kSlateDark);
    }
}

// The look picks the shape and colours and the state adds the dot or the tick, so the two rows of
// a pair have the same outline and nothing jumps when the button is clicked. Round looks return
// before the box is drawn.
void DrawCheck(QPainter& p, const Row& r) {
    const QString look = r.Hint("look");
    const bool down = r.Hint("state") == "down";
    const QRectF all(0, 0, r.width, r.height);
    p.fillRect(all, Qt::black);  // outside the mask; never shows
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = all.adjusted(0.5, 0.5, -0.5, -0.5);
    if (look == "radio" || look == "greendot") {
        // The centre of the gradient is 2 pixels up and left of the middle, which makes the disc
        // look lit from that side.
        QRadialGradient g(box.center() - QPointF(2, 2), box.width() * 0.7);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(0xd5, 0xdc, 0xe5));
        p.setBrush(g);
        p.setPen(QPen(look == "greendot" ? QColor(0x2c, 0x7a, 0x3e) : pal::kInk, 1.2));
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        if (down) {
            p.setPen(Qt::NoPen);
            p.setBrush(look == "greendot" ? pal::kGreen : pal::kAccent);
            p.drawEllipse(box.center(), box.width() * 0.24, box.height() * 0.24);
        }
        return;
    }
    const bool grey = look == "greycheck";
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(all, grey ? QColor(0x9a, 0xa1, 0xaa) : pal::kInk);
    p.fillRect(all.adjusted(1, 1, -1, -1), grey ? QColor(0xe2, 0xe5, 0xe9) : Qt::white);
    if (look == "framed") {
        // Filling with the accent and then with white 2 pixels further in leaves a two-pixel blue
        // ring inside the dark outline.
        p.fillRect(all.adjusted(1, 1, -1, -1), pal::kAccent);
        p.fillRect(all.adjusted(3, 3, -3, -3), Qt::white);
    }
    if (down) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(grey ? QColor(0x50, 0x56, 0x5e) : pal::kAccentDark, 2.2, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        const double w = r.width, h = r.height;
        // The tick is given in shares of the size; in a 15-pixel box its low point is at about
        // 6.5, 10.8. Both strokes use that same point so that they join.
        p.drawLine(QPointF(w * 0.24, h * 0.52), QPointF(w * 0.43, h * 0.72));
        p.drawLine(QPointF(w * 0.43, h * 0.72), QPointF(w * 0.78, h * 0.28));
    }
}

void DrawMask(QPainter& p, const Row& r) {
    const QRectF all(0, 0, r.width, r.height);
    p.fillRect(all, Qt::white);  // white: outside the control
    // A mask has two meanings, inside and outside. Smoothing would add greys at the edge that
    // stand for neither.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    if (r.Hint("shape") == "round")
        p.drawEllipse(all.adjusted(0, 0, -1, -1).adjusted(0.5, 0.5, 0, 0));
    else
        p.drawRect(all);
}

// The part decides between a thumb, which returns early, and a groove that is either the empty
// track or the fill. Size and tone then choose among three styles.
void DrawSlider(QPainter& p, const Row& r) {
    const QString part = r.Hint("part");
    const bool thin = r.Hint("tone") == "thin";
    const double w = r.width, h = r.height;
    // No hint marks the setup style: a height of 9 or less without tone "thin" selects it, so
    // making such a row higher changes its colours as well.
    const bool setup = r.height <= 9 && !thin;  // filled-bar sliders of the setup pages
    p.setRenderHint(QPainter::Antialiasing, true);
    if (part == "thumb" || part == "thumbactive") {
        p.fillRect(QRectF(0, 0, w, h), pal::kKey);  // the key colour is the top-left pixel
        QLinearGradient g(0, 0, w, 0);
        const bool act = part == "thumbactive";
        g.setColorAt(0, act ? pal::kCyan : QColor(0xf3, 0xf5, 0xf8));
        g.setColorAt(1, act ? pal::kAccent : QColor(0xa9, 0xb3, 0xbf));
        p.setBrush(g);
        p.setPen(QPen(pal::kSlateDeep, 1));
        p.setRenderHint(QPainter::Antialiasing, false);
        // A normal thumb starts one row down and ends one row early, so its first and last rows
        // stay in the key colour. The thin one uses the full height.
        const QRectF k(0.5, thin ? 0.5 : 1.5, w - 1, h - (thin ? 1 : 3));
        p.drawRect(k);
        if (!thin) {
            p.setPen(QPen(act ? pal::kAccentDark : QColor(0x80, 0x8a, 0x96), 1));
            p.drawLine(QPointF(w / 2, 5), QPointF(w / 2, h - 6));
        }
        return;
    }
    const QColor back = setup ? pal::kLight : (thin ? pal::kSlateDark : QColor(0x17, 0x1c, 0x23));
    p.fillRect(QRectF(0, 0, w, h), back);
    // The setup groove fills the height but for one row above and below, while the others have a
    // fixed height and are centred. The radius of half the height makes the ends fully round.
    const double gh = setup ? h - 2 : (thin ? 5 : 6);
    const QRectF groove(1, (h - gh) / 2, w - 2, gh);
    // Track and fill differ in colour alone. As the groove has the same place in both, the left
    // part of one picture can be set against the right part of the other, as MainWindowPreview
    // does.
    const bool fill = part == "fill";
    QLinearGradient g(groove.topLeft(), groove.bottomLeft());
    if (fill) {
        g.setColorAt(0, pal::kCyan);
        g.setColorAt(1, pal::kAccent);
    } else {
        g.setColorAt(0, setup ? QColor(0xc4, 0xcc, 0xd6) : QColor(0x0c, 0x10, 0x15));
        g.setColorAt(1, setup ? QColor(0xe4, 0xe8, 0xee) : pal::kSlate);
    }
    p.setBrush(g);
    p.setPen(QPen(setup ? QColor(0x8e, 0x99, 0xa6) : pal::kSlateDeep, 1));
    p.drawRoundedRect(groove, gh / 2, gh / 2);
}

// Here the row's width is that of one piece, and the three pieces stand where frames 0, 1 and 2 of
// a strip would be, so the row has to list three frames.
void DrawBar(QPainter& p, const Row& r) {
    const bool bar = r.Hint("part") == "bar";
    const QString tone = r.Hint("tone");
    const double c = r.width, h = r.height;
    QColor top = QColor(0xf6, 0xf8, 0xfa), bottom = QColor(0xd9, 0xdf, 0xe7), edge = QColor(0x8e, 0x99, 0xa6);
    if (bar && tone == "green")
        top = QColor(0x8f, 0xe0, 0x9f), bottom = QColor(0x2e, 0x96, 0x47), edge = QColor(0x24, 0x72, 0x37);
    if (bar && tone != "green")
        top = QColor(0x4d, 0x9c, 0xdc), bottom = pal::kAccentDark, edge = QColor(0x17, 0x44, 0x6e);
    // three pieces: rounded left cap, middle, rounded right cap, drawn as one rounded bar cut in three
    QImage whole(int(c * 3 + c * 4), int(h), QImage::Format_RGB32);
    // The ground shows in the corners outside the rounded bar. For the bar it is the lower colour
    // of the empty track, for the track the slate of the panel.
    whole.fill(bar ? QColor(0xd9, 0xdf, 0xe7) : pal::kSlate);
    {
        // The inner block ends this painter before the finished picture is read from below.
        QPainter q(&whole);
        q.setRenderHint(QPainter::Antialiasing, true);
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        q.setBrush(g);
        q.setPen(QPen(edge, 1));
        q.drawRoundedRect(QRectF(0.5, 0.5, whole.width() - 1, h - 1), 4, 4);
    }
    // With a width of 10 the whole bar is 70 wide and the cuts are taken at 0, 30 and 60. The
    // middle one comes from far inside the bar, so it holds no trace of the round ends and can be
    // repeated.
    p.drawImage(QPointF(0, 0), whole, QRectF(0, 0, c, h));
    p.drawImage(QPointF(c, 0), whole, QRectF(c * 3, 0, c, h));
    p.drawImage(QPointF(2 * c, 0), whole, QRectF(whole.width() - c, 0, c, h));
}

// One picture shows the full week, 7 days of 50 pixels across and 24 hours of 15 down, so 350 x
// 360, with every cell in the same value. The cell size is fixed here and does not follow the
// row's size.
void DrawGrid(QPainter& p, const Row& r) {
    const QString v = r.Hint("value");
    static const QColor kValue[9] = {
        QColor(0xf2, 0xf4, 0xf7), QColor(0x9f, 0xd6, 0xa9), QColor(0xf3, 0xc9, 0x7b),
        QColor(0xf1, 0x9a, 0x9a), QColor(0x9e, 0xc6, 0xee), QColor(0xc9, 0xae, 0xe8),
        QColor(0xa8, 0xe2, 0xe2), QColor(0xe8, 0xe0, 0x8c), QColor(0xd0, 0xd0, 0xd0)};
    const int cw = 50, ch = 15;
    for (int d = 0; d < 7; ++d) {
        for (int hr = 0; hr < 24; ++hr) {
            const QRectF cell(d * cw, hr * ch, cw, ch);
            // "on" and "off" share a ground that changes from hour to hour; the dot tells them
            // apart. Other values pick one of nine colours, and a number out of range takes the
            // nearest end.
            QColor bg = (v == "off" || v == "on")
                            ? ((hr % 2) ? QColor(0xee, 0xf1, 0xf5) : QColor(0xf7, 0xf9, 0xfb))
                            : kValue[std::clamp(v.toInt(), 0, 8)];
            p.fillRect(cell, bg);
            p.fillRect(QRectF(cell.right() - 1, cell.top(), 1, ch), QColor(0xb4, 0xbe, 0xca));
            // Hours 5, 11, 17 and 23 get a darker line below them, which divides the day into
            // quarters.
            p.fillRect(QRectF(cell.left(), cell.bottom() - 1, cw, 1),
                       (hr % 6 == 5) ? QColor(0x8e, 0x99, 0xa6) : QColor(0xcc, 0xd3, 0xdc));
            if (v == "on") {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(QColor(0x9e, 0x20, 0x20), 1));
                p.setBrush(pal::kRed);
                p.drawEllipse(cell.center() - QPointF(0.5, 0.5), 4, 4);
                p.setRenderHint(QPainter::Antialiasing, false);
            } else if (v != "off") {
                p.setFont(Font(11));
                p.setPen(pal::kInk);
                // The number is written as the hint gives it. The cell is made one pixel smaller
                // so that the text is centred inside the grid lines.
                p.drawText(cell.adjusted(0, 0, -1, -1), Qt::AlignCenter, v);
            }
        }
    }
}

// Seven-segment digits and a few letters for the clock strips.
void DrawSegments(QPainter& p, const QRectF& cell, int digit, const QColor& on, const QColor& off) {
    // Indexed by digit; bit i of an entry lights seg[i] below, so the order of the bits and of
    // that list must stay the same.
    static const int kSeg[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    const double w = cell.width(), h = cell.height();
    // The bars are a seventh of the shorter side, so a 14 x 22 cell gets bars of 2. This and the
    // margins are rounded to whole pixels with a minimum of 1, which keeps the bars sharp and
    // visible in tiny cells.
    const double t = std::max(1.0, std::round(std::min(w, h) / 7.0));
    const double mx = std::max(1.0, std::round(w * 0.14)), my = std::max(1.0, std::round(h * 0.08));
    const double l = cell.left() + mx, rgt = cell.right() - mx, top = cell.top() + my,
                 bot = cell.bottom() - my;
    // The top of the middle bar, halfway between the top bar and the bottom bar. The upright
    // segments end at it from above and start below it.
    const double mid = std::round((top + bot - t) / 2);
    const QRectF seg[7] = {
        QRectF(l + t, top, rgt - l - 2 * t, t),          // a
        QRectF(rgt - t, top + t, t, mid - top - t),      // b
        QRectF(rgt - t, mid + t, t, bot - mid - 2 * t),  // c
        QRectF(l + t, bot - t, rgt - l - 2 * t, t),      // d
        QRectF(l, mid + t, t, bot - mid - 2 * t),        // e
        QRectF(l, top + t, t, mid - top - t),            // f
        QRectF(l + t, mid, rgt - l - 2 * t, t),          // g
    };
    // 10 lights the middle bar alone and serves as the dash of a date. Any other number outside 0
    // to 9 lights nothing, which draws a blank.
    const int bits = digit >= 0 && digit <= 9 ? kSeg[digit] : (digit == 10 ? 0x40 : 0);
    for (int i = 0; i < 7; ++i) {
        // Unlit segments go down first and the lit colour over them. A fully transparent colour
        // skips them.
        if (off.alpha()) p.fillRect(seg[i], off);
        if (bits & (1 << i)) p.fillRect(seg[i], on);
    }
}

// The frame number stands for a character that depends on the set: 0 to 9 are digits in each set
// but "ampm", and the frames after them are AM, PM and colon for "time", a colon for "timesmall"
// and a dash for "date". Frames beyond those are blanks.
void DrawDigits(QPainter& p, const Row& r) {
    const QString set = r.Hint("set");
    const QColor bg(0x0f, 0x14, 0x1a), on(0x7f, 0xe6, 0xf2), off(0x1b, 0x26, 0x30);
    for (int f = 0; f < r.frames; ++f) {
        const QRectF cell(f * r.width, 0, r.width, r.height);
        p.fillRect(cell, bg);
        QString text;
        int digit = f <= 9 ? f : -1;
        if (set == "time" && f == 10) text = "AM";
        if (set == "time" && f == 11) text = "PM";
        if (set == "ampm") text = f == 0 ? "AM" : f == 1 ? "PM" : "24H";
        const bool colon = (set == "time" && f == 12) || (set == "timesmall" && f == 10);
        const bool dash = (set == "date" && f == 10);
        if (set == "ampm") digit = -1;
        if (!text.isEmpty()) {
            p.setFont(FitFont(text, cell.width() - 1, cell.height() * 0.62));
            p.setPen(on);
            p.drawText(cell, Qt::AlignCenter, text);
        } else if (colon) {
            const double d = std::max(1.0, std::round(r.height / 8.0));
            const double x = std::round(cell.center().x() - d / 2);
            // Two square dots at 30 and 65 percent of the height, rounded to whole pixels like the
            // segments next to them.
            p.fillRect(QRectF(x, std::round(r.height * 0.3), d, d), on);
            p.fillRect(QRectF(x, std::round(r.height * 0.65), d, d), on);
        } else if (dash) {
            DrawSegments(p, cell, 10, on, QColor(0, 0, 0, 0));
        } else if (digit >= 0) {
            // The dim unlit segments appear from a height of 20 on; in lower strips the digit
            // stands alone on the ground, and a blank cell is then just the ground.
            DrawSegments(p, cell, digit, on, r.height >= 20 ? off : QColor(0, 0, 0, 0));
        } else if (r.height >= 20) {  // blank cell keeps the unlit segments
            DrawSegments(p, cell, -1, on, off);
        }
    }
}

// OSD icons come in pairs: a mask (black = icon, white = clear) and an image (black where clear).
void DrawOsdIcon(QPainter& p, const Row& r, bool mask) {
    const QString icon = r.Hint("icon"), tone = r.Hint("tone");
    // The icon is first drawn in white on a transparent picture of which only the alpha is used
    // later. Mask and image therefore come from the same shape, and the tone affects nothing but
    // the final colour.
    QImage shape(r.width, r.height, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QColor col = tone == "green"    ? QColor(0x5c, 0xf0, 0x7a)
                 : tone == "yellow" ? QColor(0xff, 0xe0, 0x4a)
                 : tone == "red"    ? QColor(0xff, 0x5a, 0x5a)
                 : tone == "amber"  ? QColor(0xff, 0xa8, 0x30)
                 : tone == "cyan"   ? pal::kCyan
                                    : QColor(0xb0, 0xb6, 0xbe);
    // arrows sit where the drawing expects them: forward from column 5, backward and steps from column 4
    QRectF box(2, 2, 12, 12);
    if (icon == "play") box = QRectF(5, 3, 8, 10);
    if (icon == "backplay") box = QRectF(4, 3, 8, 10);
    if (icon == "stepfwd" || icon == "stepback") box = QRectF(4, 2, 11, 12);
    {
        QPainter q(&shape);
        q.setRenderHint(QPainter::Antialiasing, true);
        if (icon == "play" || icon == "backplay") {
            q.setPen(Qt::NoPen);
            q.setBrush(Qt::white);
            q.drawPath(Triangle(box, icon == "play"));
        } else if (icon == "stepfwd" || icon == "stepback") {  // only columns 4-14 are shown
            q.setPen(Qt::NoPen);
            q.setBrush(Qt::white);
            const bool fwd = icon == "stepfwd";
            // The bar touches or nearly touches the tip in both directions: forward the triangle
            // ends at 11.5 where the bar starts, backward the bar ends at 7 and the triangle
            // starts at 7.5.
            q.drawPath(Triangle(fwd ? QRectF(5, 3, 6.5, 10) : QRectF(7.5, 3, 6.5, 10), fwd));
            q.drawRect(fwd ? QRectF(11.5, 3, 2, 10) : QRectF(5, 3, 2, 10));
        } else {
            DrawGlyph(q, icon, box, Qt::white, Qt::white);
        }
    }
    // the glyph plus a one-pixel outline, both opaque in the mask
    QImage out(r.width, r.height, QImage::Format_RGB32);
    // Mask first with AND, then image with OR: outside the icon white keeps the video and black
    // adds nothing; inside, black clears it and the image puts its colour in. The two backgrounds
    // must stay pure white and pure black for this.
    out.fill(mask ? Qt::white : Qt::black);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            const int a = qAlpha(shape.pixel(x, y));
            // Looks at the pixel and its eight neighbours, within the picture, for one that
            // belongs to the shape. This widens the icon by one pixel, and the loops stop at the
            // first hit.
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < r.width && yy < r.height &&
                        qAlpha(shape.pixel(xx, yy)) > 100)
                        near = true;
                }
            // Coverage above 100 of 255 counts as icon, so smoothed edges become a clear yes or
            // no. The body is tested before the outline, since its pixels also count as near; the
            // dark outline keeps the icon readable on bright video.
            if (a > 100)
                out.setPixel(x, y, mask ? 0xff000000u : col.rgb());
            else if (near)
                out.setPixel(x, y, mask ? 0xff000000u : QColor(0x10, 0x10, 0x10).rgb());
        }
    }
    p.drawImage(0, 0, out);
}

void DrawImageList(QPainter& p, const Row& r) {
    // The n-th name belongs to the n-th frame. A frame without a name, or with one not listed
    // here, stays filled with the key colour and so is fully see-through.
    const QStringList icons = r.Hint("icons").split(',');
    for (int f = 0; f < r.frames; ++f) {
        const QRectF cell(f * r.width, 0, r.width, r.height);
        p.fillRect(cell, pal::kKey);
        const QString n = f < icons.size() ? icons[f] : QString();
        p.save();
        // Smoothed edges would mix with the magenta ground, and the mixed pixels would no longer
        // match the key and show as a pink fringe.
        p.setRenderHint(QPainter::Antialiasing, false);
        if (n == "root") {  // a network of three nodes
            p.setPen(QPen(QColor(0x2f, 0x5d, 0x8a), 1));
            p.drawLine(cell.topLeft() + QPointF(8, 4), cell.topLeft() + QPointF(3, 12));
            p.drawLine(cell.topLeft() + QPointF(8, 4), cell.topLeft() + QPointF(13, 12));
            p.drawLine(cell.topLeft() + QPointF(3, 12), cell.topLeft() + QPointF(13, 12));
            p.setBrush(pal::kAccent);
            // The three boxes are drawn after the lines and cover their ends, so the lines seem to
            // come from the nodes.
            for (auto pt : {QPointF(6, 1), QPointF(1, 10), QPointF(11, 10)})
                p.drawRect(QRectF(cell.topLeft() + pt, QSizeF(4, 4)));
        } else if (n == "folder" || n == "group") {
            const QColor body = n == "group" ? QColor(0xf0, 0xb8, 0x48) : QColor(0xd8, 0xc0, 0x80);
            p.setPen(QColor(0x8a, 0x62, 0x10));
            p.setBrush(body.darker(110));
            p.drawRect(QRectF(cell.left() + 1, cell.top() + 3, 6, 2));
            p.setBrush(body);
            p.drawRect(QRectF(cell.left() + 1, cell.top() + 5, 13, 9));
            if (n == "group")
                p.fillRect(QRectF(cell.left() + 2, cell.top() + 7, 11, 1), QColor(255, 230, 160));
        } else if (n == "site" || n == "siteon") {  // a recorder box with a lamp
            p.setPen(QColor(0x1a, 0x1f, 0x26));
            p.setBrush(QColor(0x5a, 0x66, 0x76));
            p.drawRect(QRectF(cell.left() + 1, cell.top() + 4, 13, 8));
            p.fillRect(QRectF(cell.left() + 3, cell.top() + 6, 6, 1), QColor(0xa0, 0xaa, 0xb6));
            p.fillRect(QRectF(cell.left() + 3, cell.top() + 9, 6, 1), QColor(0xa0, 0xaa, 0xb6));
            p.fillRect(QRectF(cell.left() + 11, cell.top() + 7, 2, 2),
                       n == "siteon" ? QColor(0x40, 0xff, 0x60) : QColor(0x70, 0x20, 0x20));
        } else if (n == "channel") {  // a small camera
            p.setPen(QColor(0x1a, 0x1f, 0x26));
            p.setBrush(QColor(0xe0, 0xe4, 0xea));
            p.drawRect(QRectF(cell.left() + 1, cell.top() + 5, 9, 6));
            p.setBrush(QColor(0x30, 0x38, 0x44));
            QPolygonF lens;
            lens << cell.topLeft() + QPointF(10, 7) << cell.topLeft() + QPointF(14, 5)
                 << cell.topLeft() + QPointF(14, 11) << cell.topLeft() + QPointF(10, 9);
            p.drawPolygon(lens);
            p.fillRect(QRectF(cell.left() + 3, cell.top() + 11, 1, 3), QColor(0x30, 0x38, 0x44));
        } else if (n == "overlay") {  // a green check badge at the lower left
            p.setPen(QColor(0x1d, 0x6b, 0x2e));
            p.setBrush(pal::kGreen);
            p.drawRect(QRectF(cell.left(), cell.top() + 8, 7, 7));
            p.setPen(Qt::white);
            p.drawLine(cell.topLeft() + QPointF(1, 11), cell.topLeft() + QPointF(3, 13));
            p.drawLine(cell.topLeft() + QPointF(3, 13), cell.topLeft() + QPointF(6, 9));
        }
        p.restore();
    }
}

// E-map camera icons, one per direction code (0 east, then clockwise by 45 degrees); black is see-through.
void DrawEMapIcons(QPainter& p, const Row& r) {
    const bool sel = r.Hint("tone") == "selected";
    for (int f = 0; f < r.frames; ++f) {
        const QRectF cell(f * r.width, 0, r.width, r.height);
        p.fillRect(cell, Qt::black);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        const QPointF c = cell.center();
        // The camera is drawn once around the origin pointing east and then turned. With y growing
        // downwards a positive angle turns clockwise, so frame 2 points south and frame 4 west.
        p.translate(c);
        p.rotate(45.0 * f);
        // The outline is nearly black but not pure black, which is the see-through colour here;
        // with 0, 0, 0 it would disappear.
        p.setPen(QColor(0x10, 0x10, 0x18));
        p.setBrush(sel ? QColor(0xff, 0xd0, 0x30) : QColor(0x40, 0xa0, 0xff));
        p.drawRect(QRectF(-7, -4, 10, 8));
        QPolygonF lens;
        // The lens corners at 9, 5 are the farthest from the centre, about 10.3 pixels, so a cell
        // needs roughly 21 pixels each way to hold the icon at every angle.
        lens << QPointF(3, -2) << QPointF(9, -5) << QPointF(9, 5) << QPointF(3, 2);
        p.drawPolygon(lens);
        p.restore();
    }
}

// The lens and its ring scale with the width, while the inset, the corner radius and the pen
// widths are fixed. The small dot up and left of the centre is the glint.
void DrawAppIcon(QPainter& p, const Row& r) {
    const QRectF all(0, 0, r.width, r.height);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(all, pal::kSlateDeep);
    QLinearGradient g(all.topLeft(), all.bottomLeft());
    g.setColorAt(0, pal::kSlateHigh);
    g.setColorAt(1, pal::kSlateDark);
    p.setBrush(g);
    p.setPen(QPen(pal::kAccent, 1.5));
    p.drawRoundedRect(all.adjusted(1, 1, -1, -1), 6, 6);
    QRadialGradient lens(all.center() - QPointF(2, 2), r.width * 0.3);
    lens.setColorAt(0, pal::kCyan);
    lens.setColorAt(1, pal::kAccentDark);
    p.setBrush(lens);
    p.setPen(QPen(pal::kText, 2));
    p.drawEllipse(all.center(), r.width * 0.26, r.width * 0.26);
    p.setBrush(pal::kText);
    p.setPen(Qt::NoPen);
    p.drawEllipse(all.center() - QPointF(r.width * 0.08, r.width * 0.08), r.width * 0.06, r.width * 0.06);
}

// Pieces of the main window's background, designed for a window of 1280 x 1024 and wider; the stretched
// pieces keep one cross-section along their stretched direction.
void DrawMainSkin(QPainter& p, const Row& r) {
    const QString piece = r.Hint("piece");
    const double w = r.width, h = r.height;
    // "strip" has no number and gets -1, which leads to the default case. A missing piece hint
    // converts to 0 and draws the top left piece.
    const int n = piece == "strip" ? -1 : piece.toInt();
    // Three zones with fixed rows: the top bar down to its accent line at 65, the second row of
    // buttons from 66 to 118, and deep slate from 119 to the end. Each top piece calls this, so
    // the lines meet where pieces join.
    auto topBands = [&](double x0, double width, bool separators, double originX) {
        QLinearGradient g(0, 0, 0, 66);
        g.setColorAt(0, pal::kSlateLight);
        g.setColorAt(1, pal::kSlateDark);
        p.fillRect(QRectF(x0, 0, width, 66), g);
        p.fillRect(QRectF(x0, 65, width, 1), pal::kAccent);
        QLinearGradient g2(0, 66, 0, 119);
        g2.setColorAt(0, pal::kSlate);
        g2.setColorAt(1, pal::kSlateDark);
        p.fillRect(QRectF(x0, 66, width, 53), g2);
        p.fillRect(QRectF(x0, 70, width, 1), pal::kSlateDeep);  // recessed row of mode and split buttons
        p.fillRect(QRectF(x0, 112, width, 1), QColor(255, 255, 255, 22));
        p.fillRect(QRectF(x0, 119, width, h - 119), pal::kSlateDeep);
        // Only pieces that ask for them get separators; in a stretched piece they would be drawn
        // out into wide smears.
        if (separators) {  // between the top-bar button groups
            for (double sx : {138.0, 270.0, 402.0, 592.0, 781.0}) {
                // The list holds positions in the window, and originX is where the piece starts
                // there. With an origin of 203 the separator at 270 lands at 67, while the one at
                // 138 would be at -65 and is skipped.
                const double x = sx - originX;
                if (x < x0 || x > x0 + width) continue;
                p.fillRect(QRectF(x, 12, 1, 44), pal::kSlateDeep);
                p.fillRect(QRectF(x + 1, 12, 1, 44), QColor(255, 255, 255, 28));
            }
        }
    };
    // The column has the same cross-section at any height: frame lines at x 14 and 197, and the
    // light area of 181 pixels between them. Case 0 repeats these numbers to start the frame, so
    // they must be changed together.
    auto leftColumn = [&](double height) {  // the site tree's column with its light frame
        p.fillRect(QRectF(0, 0, w, height), pal::kSlateDark);
        p.fillRect(QRectF(0, 0, 1, height), pal::kLine);
        p.fillRect(QRectF(14, 0, 2, height), QColor(0x8e, 0x99, 0xa6));
        p.fillRect(QRectF(197, 0, 2, height), QColor(0x8e, 0x99, 0xa6));
        p.fillRect(QRectF(16, 0, 181, height), QColor(0xf7, 0xf9, 0xfb));
        p.fillRect(QRectF(w - 6, 0, 6, height), pal::kSlateDeep);
    };
    auto rightColumn = [&](double height) {
        p.fillRect(QRectF(0, 0, w, height), pal::kSlateDeep);
        p.fillRect(QRectF(w - 18, 0, 18, height), pal::kSlateDark);
        p.fillRect(QRectF(w - 18, 0, 1, height), QColor(0x10, 0x14, 0x1a));
        p.fillRect(QRectF(w - 1, 0, 1, height), pal::kSlateDeep);
    };
    // The first nine rows continue the dark ground of the video area, and the accent line on row 9
    // starts the bar. The gradient ends at the piece's own height, so pieces set side by side need
    // equal heights.
    auto bottomBand = [&](double x0, double width) {
        p.fillRect(QRectF(x0, 0, width, 9), pal::kSlateDeep);
        QLinearGradient g(0, 9, 0, h);
        g.setColorAt(0, pal::kSlateLight);
        g.setColorAt(1, pal::kSlateDark);
        p.fillRect(QRectF(x0, 9, width, h - 9), g);
        p.fillRect(QRectF(x0, 9, width, 1), pal::kAccent);
    };
    switch (n) {
        case 0:
            topBands(0, w, true, 0);
            p.fillRect(QRectF(0, 0, 1, h), pal::kLine);
            // The tree's frame begins here at row 119: two upright lines, the light area from 121
            // and, drawn last, the line across the top. leftColumn carries it on below.
            p.fillRect(QRectF(14, 119, 2, h - 119), QColor(0x8e, 0x99, 0xa6));
            p.fillRect(QRectF(197, 119, 2, h - 119), QColor(0x8e, 0x99, 0xa6));
            p.fillRect(QRectF(16, 121, 181, h - 121), QColor(0xf7, 0xf9, 0xfb));
            p.fillRect(QRectF(14, 119, 185, 2), QColor(0x8e, 0x99, 0xa6));
            break;
        case 1:
            // The origin equals the width of the piece to the left, which covers window columns 0
            // to 202.
            topBands(0, w, true, 203);
            break;
        case 2:
            topBands(0, w, false, 0);
            break;
        case 3: {
            topBands(0, w, false, 0);
            p.fillRect(QRectF(w - 1, 0, 1, h), pal::kSlateDeep);
            // the PC clock's recess: time at a-174..a-25, y 56-76; date y 83-94
            const QRectF well(w - 180, 52, 162, 46);
            // The recess runs from w - 180 to w - 18 and from row 52 to 98, so the clock and date
            // inside keep a margin. Its fill is the same colour as the ground of the cells in
            // DrawDigits, which hides their edges.
            p.fillRect(well.adjusted(-1, -1, 1, 1), QColor(0x10, 0x14, 0x1a));
            p.fillRect(well, QColor(0x0f, 0x14, 0x1a));
            p.fillRect(QRectF(well.left(), well.bottom() + 1, well.width() + 1, 1),
                       QColor(255, 255, 255, 25));
            break;
        }
        case 4:
        case 5:
            // Both numbers draw the same column, as nothing in it changes from top to bottom; one
            // can be shown as it is and the other stretched without a visible seam.
            leftColumn(h);
            break;
        case 6:
        case 7:
            rightColumn(h);
            break;
        case 8: {
            bottomBand(0, w);
            p.fillRect(QRectF(0, 0, 1, h), pal::kLine);
            // the master-volume recess behind the two sliders at (58, H-26) and (58, H-14)
            const QRectF well(54, 26, 79, 27);
            // In a piece 55 high the sliders start at rows 29 and 41. The recess covers rows 26 to
            // 52 and so frames both, with their 9 rows each.
            p.fillRect(well, pal::kSlateDark);
            p.fillRect(QRectF(well.left(), well.top(), well.width(), 1), pal::kSlateDeep);
            break;
        }
        case 9:
        case 10:
            bottomBand(0, w);
            break;
        case 11:
            bottomBand(0, w);
            p.fillRect(QRectF(w - 1, 0, 1, h), pal::kSlateDeep);
            break;
        case 12:
            p.fillRect(QRectF(0, 0, w, h), pal::kSlateDark);
            p.fillRect(QRectF(0, h - 1, w, 1), QColor(255, 255, 255, 25));
            break;
        case 13:
            p.fillRect(QRectF(0, 0, w, h), pal::kScreen);
            break;
        case 15: {  // size grip
            QLinearGradient g(0, 0, 0, h);
            g.setColorAt(0, pal::kSlateLight);
            g.setColorAt(1, pal::kSlateDark);
            p.fillRect(QRectF(0, 0, w, h), g);
            // Rows of one, two and three dots give six, stepping away from the lower right corner
            // by 4 pixels to the left and upwards. Each dot is a dark square with one bright
            // pixel.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j <= i; ++j) {
                    const double x = w - 3 - 4 * j, y = h - 3 - 4 * (i - j);
                    p.fillRect(QRectF(x - 1, y - 1, 2, 2), pal::kSlateDeep);
                    p.fillRect(QRectF(x - 1, y - 1, 1, 1), pal::kTextDim);
                }
            break;
        }
        default: {  // the panel strip behind the position slider
            p.fillRect(QRectF(0, 0, w, h), QColor(0x17, 0x1c, 0x23));
            p.fillRect(QRectF(0, 0, w, 1), pal::kSlateDeep);
            p.fillRect(QRectF(0, h - 1, w, 1), QColor(255, 255, 255, 25));
            break;
        }
    }
}

// Creates the picture for one table row and hands it to the function for its kind. An unknown kind
// gives a null image, which main reports as an error with the row's id.
QImage Draw(const Row& r) {
    // The format has no alpha channel, so anything see-through has to be told by a key colour or a
    // separate mask. The slate fill shows wherever a kind does not paint.
    QImage img(r.width * r.frames, r.height, QImage::Format_RGB32);
    img.fill(pal::kSlate);
    QPainter p(&img);
    if (r.kind == "strip")
        DrawStrip(p, r);
    else if (r.kind == "textstrip")
        DrawTextStrip(p, r);
    else if (r.kind == "background")
        DrawBackground(p, r);
    else if (r.kind == "label")
        DrawLabel(p, r);
    else if (r.kind == "panel")
        DrawPiece(p, r);
    else if (r.kind == "check")
        DrawCheck(p, r);
    else if (r.kind == "mask")
        DrawMask(p, r);
    else if (r.kind == "slider")
        DrawSlider(p, r);
    else if (r.kind == "bar")
        DrawBar(p, r);
    else if (r.kind == "grid")
        DrawGrid(p, r);
    else if (r.kind == "digits")
        DrawDigits(p, r);
    else if (r.kind == "icon")
        DrawOsdIcon(p, r, false);
    else if (r.kind == "iconmask")
        DrawOsdIcon(p, r, true);
    else if (r.kind == "imagelist")
        DrawImageList(p, r);
    else if (r.kind == "appicon")
        DrawAppIcon(p, r);
    else if (r.kind == "emapicon")
        DrawEMapIcons(p, r);
    else if (r.kind == "mainskin")
        DrawMainSkin(p, r);
    else
        return QImage();
    return img;
}

// ---- contact sheet -----------------------------------------------------------------------------------

QImage ContactSheet(const QList<Row>& rows, const QList<QImage>& images) {
    // Works in two passes: the first gives each picture a place and so finds the height of the
    // sheet, the second draws. Both lists must have the same length and order, as rows[i]
    // describes images[i].
    const int sheetW = 1900, pad = 14, labelH = 28;
    struct Place {
        QRect box;
        double scale;
    };
    QList<Place> places;
    int x = pad, y = pad, lineH = 0;
    for (const QImage& img : images) {
        // Small pictures, up to 120 in both directions, are doubled. Larger ones keep their size
        // or shrink to a width of 640: 1280 gives 0.5, 300 stays at 1.
        const double scale =
            img.width() <= 120 && img.height() <= 120 ? 2.0 : std::min(1.0, 640.0 / img.width());
        // Even a tiny picture gets a cell 150 wide, so that its two label lines have room; labelH
        // is the height set aside for them.
        const int w = std::max(150, int(img.width() * scale)), h = int(img.height() * scale) + labelH;
        // A picture that would cross the right margin starts a new line, which lies below the
        // tallest cell of the line just finished.
        if (x + w > sheetW - pad) {
            x = pad;
            y += lineH + pad;
            lineH = 0;
        }
        places.append({QRect(x, y, w, h), scale});
        x += w + pad;
        lineH = std::max(lineH, h);
    }
    QImage sheet(sheetW, y + lineH + pad, QImage::Format_RGB32);
    sheet.fill(QColor(0x60, 0x66, 0x6e));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int i = 0; i < images.size(); ++i) {
        const Place& pl = places[i];
        const QImage& img = images[i];
        const QRectF target(pl.box.left(), pl.box.top(), img.width() * pl.scale, img.height() * pl.scale);
        p.drawImage(target, img);
        p.setPen(QColor(0xff, 0xff, 0x80));
        // Short ticks under the picture mark where frames meet. They are drawn outside it, so the
        // pixels on show stay as they are.
        for (int f = 1; f < rows[i].frames; ++f) {  // frame boundaries
            const double fx = target.left() + f * rows[i].width * pl.scale;
            p.drawLine(QPointF(fx, target.bottom() + 1), QPointF(fx, target.bottom() + 4));
        }
        p.setFont(Font(11));
        p.setPen(Qt::white);
        p.drawText(QRectF(pl.box.left(), target.bottom() + 3, pl.box.width(), 13), Qt::AlignLeft,
                   QString("%1 %2").arg(rows[i].id).arg(rows[i].name));
        p.setPen(QColor(0xd0, 0xd4, 0xd8));
        p.drawText(QRectF(pl.box.left(), target.bottom() + 15, pl.box.width(), 13), Qt::AlignLeft,
                   QString("%1x%2 x%3 %4")
                       .arg(rows[i].width)
                       .arg(rows[i].height)
                       .arg(rows[i].frames)
                       .arg(rows[i].kind));
    }
    return sheet;
}

// ---- previews: the main window and two dialogs put together from the drawn pieces ----------------------

struct Kit {
    // Both maps are keyed by the bitmap id and filled together in main; Frame needs the row to
    // know how wide one frame of the picture is.
    QMap<int, QImage> img;
    QMap<int, Row> row;
    // Cuts one frame out of a strip. An id that is not in the kit gives a null image, which Blit
    // then leaves out.
    QImage Frame(int id, int frame) const {
        if (!img.contains(id)) return QImage();
        const Row& r = row[id];
        return img[id].copy(frame * r.width, 0, r.width, r.height);
    }
};

// A missing id draws nothing, so a preview still works with a table that lacks some of its
// pictures.
void Blit(QPainter& p, const Kit& k, int id, int frame, int x, int y) {
    const QImage f = k.Frame(id, frame);
    if (!f.isNull()) p.drawImage(x, y, f);
}

// Stretching scales the whole picture, frames included, into the rectangle. Otherwise it is drawn
// at its own size and cut off at the rectangle's width and height.
void Piece(QPainter& p, const Kit& k, int id, const QRect& r, bool stretch) {
    if (!k.img.contains(id)) return;
    if (stretch)
        p.drawImage(r, k.img[id]);
    else
        p.drawImage(r.topLeft(), k.img[id], QRect(0, 0, r.width(), r.height()));
}

// Draws what the program itself would write over a bare frame or label. The text is centred
// vertically whatever alignment is passed, and the indent moves the left edge alone.
void Caption(QPainter& p, const QRect& r, const QString& text, const QColor& c,
             Qt::Alignment a = Qt::AlignCenter, int indent = 0) {
    p.setFont(Font(12));
    p.setPen(c);
    p.drawText(r.adjusted(indent, 0, 0, 0), a | Qt::AlignVCenter, text);
}

// Lays the window out at 1280 x 1024 from back to front: background pieces, buttons, clock, tree
// and volume controls. The positions are written out here, so the preview shows a fault in the
// pictures but does not follow changes in the program's layout.
QImage MainWindowPreview(const Kit& k) {
    const int W = 1280, H = 1024;
    QImage out(W, H, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    struct P {
        int id;
        QRect r;
        bool stretch;
    };
    const P pieces[] = {
        {20010, QRect(QPoint(0, 0), QPoint(202, 125)), false},
        {20011, QRect(QPoint(203, 0), QPoint(800, 125)), false},
        {20012, QRect(QPoint(801, 0), QPoint(W - 224, 125)), true},
        {20013, QRect(QPoint(W - 223, 0), QPoint(W - 1, 125)), false},
        {20014, QRect(QPoint(0, 126), QPoint(202, 712)), false},
        {20015, QRect(QPoint(0, 713), QPoint(202, H - 56)), true},
        {20016, QRect(QPoint(W - 223, 126), QPoint(W - 1, 712)), false},
        {20017, QRect(QPoint(W - 223, 713), QPoint(W - 1, H - 1)), true},
        {20018, QRect(QPoint(0, H - 55), QPoint(202, H - 1)), false},
        {20019, QRect(QPoint(203, H - 55), QPoint(800, H - 1)), false},
        {20020, QRect(QPoint(801, H - 55), QPoint(W - 224, H - 1)), true},
        {20021, QRect(QPoint(W - 223, H - 55), QPoint(W - 1, H - 1)), false},
        {20037, QRect(QPoint(W - 149, 12), QPoint(W - 93, 30)), false},
        {20068, QRect(QPoint(203, 119), QPoint(W - 20, H - 48)), true},
        {20069, QRect(QPoint(W - 13, H - 13), QPoint(W - 1, H - 1)), false},
    };
    // QRect built from two points includes both, so the first piece is 203 x 126. The order
    // counts: the last three entries lie on top of pieces drawn before them.
    for (const P& pc : pieces) Piece(p, k, pc.id, pc.r, pc.stretch);
    const int topX[] = {19, 76, 151, 208, 283, 340, 415, 472, 529, 605, 662, 719};
    const int topId[] = {20022, 20023, 20024, 20025, 20026, 20027, 20028, 20030, 20031, 20029, 20033, 20032};
    // The two arrays run in step, one position and one id per button. The fourth is shown in its
    // hover frame so that the preview has one of those too.
    for (int i = 0; i < 12; ++i) Blit(p, k, topId[i], i == 3 ? 2 : 0, topX[i], 10);
    Blit(p, k, 21968, 0, W - 165, 9);
    Blit(p, k, 20034, 0, W - 98, 9);
    Blit(p, k, 20035, 0, W - 67, 9);
    Blit(p, k, 20036, 0, W - 36, 9);
    Blit(p, k, 2339, 0, W - 231, 10);
    Blit(p, k, 20038, 1, 15, 73);
    Blit(p, k, 20039, 0, 111, 73);
    Blit(p, k, 20130, 0, 221, 73);
    // Seven buttons at a pitch of 32 pixels, with the fourth drawn pressed as the chosen layout.
    for (int i = 0; i < 7; ++i) Blit(p, k, 20131 + i, i == 3 ? 1 : 0, 260 + 32 * i, 73);
    Blit(p, k, 20138, 0, 484, 73);
    const int gx[] = {547, 586, 618, 650};
    for (int i = 0; i < 4; ++i) Blit(p, k, 21944 + i, i == 0 ? 1 : 0, gx[i], 73);
    // PC clock 12:05:09 PM, 2012-04-17
    const int a = W;
    // These are frame numbers of the "time" strip, where 12 is the colon; the separate Blit below
    // uses 11 for PM. Positions count from the right edge, as the clock stays there when the
    // window grows.
    const int t[] = {1, 2, 12, 0, 5, 12, 0, 9};
    const int tx[] = {a - 153, a - 136, a - 121, a - 106, a - 89, a - 74, a - 59, a - 42};
    Blit(p, k, 20066, 11, a - 174, 56);
    for (int i = 0; i < 8; ++i) Blit(p, k, 20066, t[i], tx[i], 56);
    // In the date strip frame 10 is the dash, and the offsets fall by 8 pixels, one narrow cell,
    // from digit to digit.
    const int d[] = {2, 0, 1, 2, 10, 0, 4, 10, 1, 7};
    const int dx[] = {105, 97, 89, 81, 73, 65, 57, 49, 41, 33};
    for (int i = 0; i < 10; ++i) Blit(p, k, 20067, d[i], a - dx[i], 83);
    // site tree rows on the tree's light area
    const QImage tree = k.img.value(20084);
    const struct {
        int indent, icon;
        const char* text;
    } items[] = {{0, 1, "Group"},        {1, 3, "Head office"}, {2, 5, "192.168.1.20:9010"},
                 {3, 6, "CH01"},         {3, 6, "CH02"},        {3, 6, "Gate"},
                 {3, 6, "CH04"},         {2, 4, "Warehouse"},   {1, 3, "Branch"},
                 {2, 4, "10.0.0.7:9010"}};
    for (int i = 0; i < 10; ++i) {
        // A level of indent is 16 pixels and a row 18, so the third entry, at level 2, has its
        // icon at x 54 and y 166.
        const int x = 22 + items[i].indent * 16, y = 130 + i * 18;
        if (!tree.isNull()) {
            const QImage ic = tree.copy(items[i].icon * 16, 0, 16, 16);
            // With MaskOutColor the key-coloured pixels become transparent and the rest opaque.
            // The picture needs a format with alpha before this mask can be set on it.
            QImage m = ic.createMaskFromColor(QColor(255, 0, 255).rgb(), Qt::MaskOutColor);
            QImage ica = ic.convertToFormat(QImage::Format_ARGB32);
            ica.setAlphaChannel(m);
            p.drawImage(x, y, ica);
        }
        p.setFont(Font(12, false));
        p.setPen(pal::kInk);
        p.drawText(QRect(x + 20, y, 160, 16), Qt::AlignVCenter, items[i].text);
    }
    // bottom: sound, volume sliders, audio select
    Blit(p, k, 20236, 0, 22, H - 29);
    for (auto [y, track, fill] : {std::tuple{H - 26, 20245, 20244}, {H - 14, 20240, 20241}}) {
        // The first 40 pixels come from the filled picture and the next 31 from the empty track,
        // read from x 40 on, so the groove runs on without a break.
        p.drawImage(58, y, k.img.value(fill), 0, 0, 40, 9);
        p.drawImage(98, y, k.img.value(track), 40, 0, 31, 9);
        QImage th = k.img.value(20243).convertToFormat(QImage::Format_ARGB32);
        th.setAlphaChannel(th.createMaskFromColor(QColor(255, 0, 255).rgb(), Qt::MaskOutColor));
        // Drawn last, at 95, the thumb covers the place at 98 where fill and track meet.
        p.drawImage(95, y, th);
    }
    Blit(p, k, 20237, 0, 150, H - 29);
    return out;
}

// A collage of separate scenes. Each dialog is drawn after a translate inside save and restore, so
// its numbers are positions within that dialog and the scenes do not affect one another.
QImage DialogPreview(const Kit& k) {
    QImage out(1060, 710, QImage::Format_RGB32);
    out.fill(QColor(0x60, 0x66, 0x6e));
    QPainter p(&out);
    // the connect dialog: nine-piece frame, list panels, title and buttons
    {
        const int W = 651, H = 430, ox = 10, oy = 20;
        p.save();
        p.translate(ox, oy);
        p.setClipRect(0, 0, W, H);
        // The fill goes over the whole dialog first, and the border pieces and panels cover it
        // where needed, so no gap can show between them.
        Piece(p, k, 20065, QRect(0, 0, W, H), true);
        Piece(p, k, 20061, QRect(0, 0, 21, 36), false);
        // This rectangle is wider than the room between the corners and runs under the right one,
        // so the right corner has to be drawn after it.
        Piece(p, k, 20060, QRect(21, 0, W - 21, 36), true);
        Piece(p, k, 20062, QRect(W - 25, 0, 25, 36), false);
        // The sides fill the height between the 36-pixel top and the 43-pixel bottom, hence H -
        // 79.
        Piece(p, k, 20123, QRect(0, 36, 21, H - 79), true);
        Piece(p, k, 20124, QRect(W - 25, 36, 25, H - 79), true);
        Piece(p, k, 20121, QRect(0, H - 43, 21, 43), false);
        Piece(p, k, 20120, QRect(21, H - 43, W - 46, 43), true);
        Piece(p, k, 20122, QRect(W - 25, H - 43, 25, 43), false);
        Piece(p, k, 20079, QRect(30, 36, 272, 351), false);
        Piece(p, k, 20079, QRect(346, 36, 272, 351), false);
        Piece(p, k, 20080, QRect(37, 42, 258, 30), false);
        Piece(p, k, 20080, QRect(353, 42, 258, 30), false);
        Piece(p, k, 21920, QRect(10, 3, 187, 17), true);
        Caption(p, QRect(10, 3, 187, 17), "Connect", pal::kInk, Qt::AlignLeft, 4);
        Piece(p, k, 21922, QRect(57, 48, 200, 17), true);
        Caption(p, QRect(57, 48, 200, 17), "All List", Qt::white, Qt::AlignLeft);
        Piece(p, k, 21922, QRect(373, 48, 200, 17), true);
        Caption(p, QRect(373, 48, 200, 17), "Connection List", Qt::white, Qt::AlignLeft);
        Blit(p, k, 20082, 0, 308, 184);
        Blit(p, k, 20083, 2, 308, 214);
        Blit(p, k, 21926, 0, W - 227, H - 28);
        Caption(p, QRect(W - 227, H - 28, 100, 24), "OK", Qt::white);
        // Frame 2 is the hover look, and the caption changes to its cyan by hand, because the
        // picture holds the frame alone.
        Blit(p, k, 21926, 2, W - 120, H - 28);
        Caption(p, QRect(W - 120, H - 28, 100, 24), "Cancel", QColor(0x62, 0xeb, 0xf1));
        p.restore();
    }
    // the message box with two lines
    {
        p.save();
        p.translate(690, 20);
        Piece(p, k, 1640, QRect(0, 0, 308, 136), false);
        Piece(p, k, 1641, QRect(60, 22, 190, 20), true);
        Caption(p, QRect(60, 22, 190, 20), "Firmware upgrade success!", Qt::white);
        Piece(p, k, 1642, QRect(100, 45, 110, 20), true);
        Caption(p, QRect(100, 45, 110, 20), "Reboot DVR?", Qt::white);
        Blit(p, k, 2009, 0, 50, 103);
        Caption(p, QRect(50, 103, 100, 27), "OK", Qt::white);
        Blit(p, k, 2009, 0, 158, 103);
        Caption(p, QRect(158, 103, 100, 27), "Cancel", Qt::white);
        p.restore();
    }
    // the input box
    {
        p.save();
        p.translate(690, 180);
        Piece(p, k, 2013, QRect(0, 0, 356, 86), false);
        Piece(p, k, 2004, QRect(14, 22, 106, 15), true);
        Caption(p, QRect(14, 22, 106, 15), "Bookmark name", Qt::white);
        Blit(p, k, 2009, 2, 142, 52);
        Caption(p, QRect(142, 52, 100, 27), "OK", QColor(0x62, 0xeb, 0xf1));
        Blit(p, k, 2009, 0, 244, 52);
        Caption(p, QRect(244, 52, 100, 27), "Cancel", Qt::white);
        p.restore();
    }
    // a video tile with its on-screen icons, each put on as the screens do: mask AND, then image OR
    {
        const QRect tile(10, 460, 352, 240);
        QLinearGradient g(tile.topLeft(), tile.bottomRight());
        g.setColorAt(0, QColor(0x5a, 0x7a, 0x96));
        g.setColorAt(0.5, QColor(0xc8, 0xc0, 0xa8));
        g.setColorAt(1, QColor(0x3a, 0x46, 0x3a));
        p.fillRect(tile, g);
        p.setFont(Font(13, false));
        p.setPen(QColor(0, 255, 0));
        p.drawText(tile.left() + 7, tile.top() + 16, "CH1 Gate 704x480");
        p.setPen(QColor(0, 255, 255));
        p.drawText(tile.left() + 7, tile.bottom() - 6, "R-PLAY  25");
        // Each pair is the mask first and the image second; the loop depends on that order.
        const int pairs[][2] = {{21580, 21581}, {21582, 21583}, {21586, 21587}, {22080, 22081},
                                {22082, 22083}, {21590, 21591}, {21592, 21593}, {1733, 1734},
                                {1735, 1736},   {2303, 2304},   {2305, 2306}};
        int x = tile.left() + 120;
        for (const auto& pr : pairs) {
            const QImage m = k.img.value(pr[0]), im = k.img.value(pr[1]);
            // If either half is missing the pair is skipped before x moves on, so the icons that
            // remain stand close together.
            if (m.isNull() || im.isNull()) continue;
            // The mask blackens the icon's area and leaves the rest of the tile as it is; the OR
            // that follows can then set the icon's colours into the black.
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            p.drawImage(x, tile.bottom() - 40, m);
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            p.drawImage(x, tile.bottom() - 40, im);
            // Back to normal painting, or the text after the loop would be combined bit by bit
            // with the picture.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            x += 20;
        }
        p.setFont(Font(30));
        p.setPen(QColor(255, 0, 0));
        p.drawText(tile, Qt::AlignCenter, "Tampered!");
    }
    // the split bar
    {
        p.save();
        p.translate(690, 290);
        Piece(p, k, 1536, QRect(0, 0, 347, 44), true);
        const int ids[] = {20130, 20131, 22060, 22061, 20132, 20133, 22062, 22063};
        Blit(p, k, ids[0], 0, 4, 4);
        // The first button is at 4 and the others start at 43 with a pitch of 32. The eighth ends
        // the row at 235, so the next single button follows at 267.
        for (int n = 1; n < 8; ++n) Blit(p, k, ids[n], n == 1 ? 1 : 0, 43 + 32 * (n - 1), 4);
        Blit(p, k, 22064, 0, 267, 4);
        Blit(p, k, 1537, 0, 306, 4);
        p.restore();
    }
    return out;
}

// Gives the argument after the name, or an empty string if the name is missing or comes last. It
// does not look at what follows, so in "--art --sheet x" the art folder would be "--sheet".
QString Arg(const QStringList& args, const QString& name) {
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// The main window's logo, the file "Logo.bmp" beside the program: the short name on the slate panel.
QImage DrawLogo() {
    using namespace pal;
    // The size is fixed and not read from a table, since this picture is written as a file of its
    // own and never goes into the resource file.
    QImage img(182, 59, QImage::Format_RGB32);
    img.fill(kSlateDark);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, kSlateLight);
    g.setColorAt(1, kSlateDeep);
    p.setPen(QPen(kLine, 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 1.5, img.width() - 3, img.height() - 3), 6, 6);
    p.setBrush(kAccent);
    p.setPen(Qt::NoPen);
    // The two circles share the centre 25, 29, so the smaller dark one turns the disc into a ring.
    p.drawEllipse(QRectF(12, 16, 26, 26));
    p.setBrush(kSlateDeep);
    p.drawEllipse(QRectF(19, 23, 12, 12));
    QFont f("DejaVu Sans");
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kText);
    p.drawText(QRectF(46, 0, img.width() - 52, img.height()), Qt::AlignVCenter | Qt::AlignLeft, "Zelkom");
    p.end();
    return img;
}

// The pictures a screen tile shows instead of video, files beside the programs: "ComMark.bmp" (an
// empty tile), "VdoLoss.bmp" (video loss) and "zvCovert.bmp" (a covert channel). The video path
// crops 12 pixels left, top and right and 8 at the bottom, so the frame sits in that margin.
QImage DrawTilePicture(const QString& caption, const QColor& tone) {
    using namespace pal;
    QImage img(352, 240, QImage::Format_RGB32);
    img.fill(kSlateDeep);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The inner area is 328 x 220: 12 pixels are left free at the left, top and right and 8 at the
    // bottom, the margins the video path crops.
    p.fillRect(QRect(12, 12, img.width() - 24, img.height() - 20), kSlateDark);
    p.setPen(QPen(kLine, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(12.5, 12.5, img.width() - 25, img.height() - 21));
    // A camera: body, lens and mount.
    const QPointF c(img.width() / 2.0, img.height() / 2.0 - 18);
    p.setPen(Qt::NoPen);
    p.setBrush(kSlateHigh);
    // The body reaches from 42 left to 28 right of c, and the mount goes on from 28 to 48, so the
    // whole camera is nearly centred.
    p.drawRoundedRect(QRectF(c.x() - 42, c.y() - 22, 70, 44), 6, 6);
    p.drawPolygon(QPolygonF({QPointF(c.x() + 28, c.y() - 10), QPointF(c.x() + 48, c.y() - 22),
                             QPointF(c.x() + 48, c.y() + 22), QPointF(c.x() + 28, c.y() + 10)}));
    p.setBrush(tone);
    // The lens is moved 7 to the left because the middle of the body is there: halfway between -42
    // and 28.
    p.drawEllipse(c + QPointF(-7, 0), 13, 13);
    p.setBrush(kSlateDeep);
    p.drawEllipse(c + QPointF(-7, 0), 6, 6);
    p.setFont(Font(22));
    p.setPen(tone);
    // With an empty caption nothing is written, and the tile shows just the camera.
    p.drawText(QRectF(12, c.y() + 34, img.width() - 24, 40), Qt::AlignCenter, caption);
    p.end();
    return img;
}

// A sample site plan for the e-map, at the size of its map area: rooms, corridors and doors.
QImage DrawSitePlan() {
    QImage img(517, 411, QImage::Format_RGB32);
    img.fill(QColor(0xee, 0xea, 0xe0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor wall(0x40, 0x44, 0x4c), floorA(0xd8, 0xe4, 0xf0), floorB(0xe8, 0xdc, 0xc4);
    struct Room {
        QRect r;
        const char* name;
        bool alt;
    };
    // Neighbouring rooms share their edge, such as x 180 between the first two, so their walls are
    // drawn over each other and look like one.
    const Room rooms[] = {
        {QRect(20, 20, 160, 150), "Lobby", false},    {QRect(180, 20, 150, 150), "Office", true},
        {QRect(330, 20, 167, 150), "Store", false},   {QRect(20, 230, 200, 160), "Parking", true},
        {QRect(220, 230, 140, 160), "Server", false}, {QRect(360, 230, 137, 160), "Dock", true}};
    for (const Room& room : rooms) {
        p.fillRect(room.r, room.alt ? floorB : floorA);
        p.setPen(QPen(wall, 4));
        p.drawRect(room.r);
        p.setPen(QColor(0x30, 0x30, 0x38));
        p.setFont(Font(12));
        p.drawText(room.r, Qt::AlignCenter, room.name);
    }
    // The corridor is filled after the rooms and then outlined at y 170 and 230, on the lower and
    // upper walls of the two rows of rooms.
    p.fillRect(QRect(20, 172, 477, 56), QColor(0xf6, 0xf4, 0xee));  // the corridor
    p.setPen(QPen(wall, 4));
    p.drawRect(QRect(20, 170, 477, 60));
    // The doors come last because they are patches in the corridor's colour that cover the wall: 9
    // rows from 166 and from 226 hide the 4-pixel lines at 170 and 230.
    for (int x : {90, 250, 410}) {  // doors into the corridor
        p.fillRect(QRect(x, 166, 30, 9), QColor(0xf6, 0xf4, 0xee));
        p.fillRect(QRect(x, 226, 30, 9), QColor(0xf6, 0xf4, 0xee));
    }
    return img;
}

// An existing folder is fine for mkpath. The pictures are saved in turn and the first failure ends
// the chain, so files before it stay on disk.
bool DrawTilePictures(const QString& dir) {
    if (!QDir().mkpath(dir)) return false;
    return DrawTilePicture("", pal::kAccent).save(QDir(dir).filePath("ComMark.bmp"), "BMP") &&
           DrawTilePicture("VIDEO LOSS", pal::kAmber).save(QDir(dir).filePath("VdoLoss.bmp"), "BMP") &&
           DrawTilePicture("COVERT", pal::kTextDim).save(QDir(dir).filePath("zvCovert.bmp"), "BMP");
}

// Returns the exit code, so main can report an error and leave in one statement.
int Fail(const QString& message) {
    std::fprintf(stderr, "skingen: %s\n", qPrintable(message));
    return 1;
}

// Copies a string table to `dst` without its name column.
bool CopyStringTable(const QString& src, const QString& dst, QString* error) {
    // Works on bytes and not on decoded text, so the strings reach the copy unchanged whatever
    // characters they hold.
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = "missing string table " + src;
        return false;
    }
    QByteArray out;
    for (const QByteArray& line : in.readAll().split('\n')) {
        QByteArray row = line;
        // In "12<TAB>IDS_OK<TAB>OK" the tabs are at 2 and 9, and removing 7 bytes from 3 leaves
        // "12<TAB>OK". Comments, rows with one tab and rows whose second column does not begin
        // with IDS_ are copied as they are.
        const qsizetype first = row.indexOf('\t');
        const qsizetype second = first < 0 ? -1 : row.indexOf('\t', first + 1);
        if (!row.startsWith('#') && second > first && row.mid(first + 1, 4) == "IDS_")
            row.remove(first + 1, second - first);
        out += row + '\n';
    }
    // Splitting gives one part more than there are line ends, and the loop adds a newline to each
    // part. Dropping the last one makes the copy end just as the source did.
    out.chop(1);
    QFile f(dst);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size()) {
        *error = "cannot write " + dst;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QGuiApplication is created, which picks the platform then. Offscreen
    // lets the tool draw during a build without a display; a value already in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {  // keeps the offscreen platform quiet
        // The user id in the name gives each user a folder of their own, and the permissions are
        // set to the owner alone, as is required of a runtime folder.
        const QString dir = QDir::temp().filePath(QString("skingen-runtime-%1").arg(getuid()));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    QGuiApplication app(argc, argv);
    // Taken from the application and not from argv, so options that Qt handles itself are already
    // removed.
    const QStringList args = app.arguments();
    const QString table = Arg(args, "--table"), outDir = Arg(args, "--out"), qrc = Arg(args, "--qrc");
    const QString prefix = Arg(args, "--prefix"), art = Arg(args, "--art"), sheetPath = Arg(args, "--sheet");
    const QStringList strings = Arg(args, "--strings").split(',', Qt::SkipEmptyParts);
    // The logo, site plan and tile modes each write their files and leave before the table options
    // are checked, so they need none of those. If several are given, the first in this order is
    // the one carried out.
    if (const QString logo = Arg(args, "--logo"); !logo.isEmpty())
        return DrawLogo().save(logo, "BMP") ? 0 : Fail("cannot write " + logo);
    if (const QString plan = Arg(args, "--siteplan"); !plan.isEmpty())
        return DrawSitePlan().save(plan, "JPG", 90) ? 0 : Fail("cannot write " + plan);
    if (const QString tiles = Arg(args, "--tiles"); !tiles.isEmpty())
        return DrawTilePictures(tiles) ? 0 : Fail("cannot write the tile pictures into " + tiles);
    // The other options may be left out: without an art folder everything is drawn, without string
    // tables the resource file lists bitmaps alone, and without a sheet path no previews are made.
    if (table.isEmpty() || outDir.isEmpty() || qrc.isEmpty() || prefix.isEmpty())
        return Fail(
            "usage: skingen --table FILE --out DIR --qrc FILE --prefix /zres/NAME [--art DIR] "
            "[--strings a.tsv,b.tsv] [--sheet FILE]\n       skingen --logo FILE.bmp\n       skingen "
            "--siteplan FILE.jpg\n       skingen --tiles "
            "DIR");

    QList<Row> rows;
    QString error;
    if (!ReadTable(table, &rows, &error)) return Fail(error);
    if (!QDir().mkpath(outDir)) return Fail("cannot create " + outDir);

    QList<QImage> images;
    QString entries;
    for (const Row& r : rows) {
        QImage img;
        // A picture is looked for by id, so 2009.png in the art folder would replace row 2009.
        // Rows without such a file are drawn.
        const QString override = art.isEmpty() ? QString() : QDir(art).filePath(QString("%1.png").arg(r.id));
        if (!override.isEmpty() && QFileInfo::exists(override)) {
            img = QImage(override);
            // The whole strip must match: 4 frames of 100 x 27 need a file of 400 x 27. A file
            // that cannot be read gives an image of size 0 x 0 and ends here as well.
            if (img.width() != r.width * r.frames || img.height() != r.height)
                return Fail(QString("%1 is %2x%3, the table says %4x%5")
                                .arg(override)
                                .arg(img.width())
                                .arg(img.height())
                                .arg(r.width * r.frames)
                                .arg(r.height));
            // Brings the picture into the format of the drawn ones, so the sheet and the previews
            // treat both alike. Transparency in the file is lost; see-through areas need the key
            // colour.
            img = img.convertToFormat(QImage::Format_RGB32);
        } else {
            img = Draw(r);
            if (img.isNull()) return Fail(QString("id %1: unknown kind '%2'").arg(r.id).arg(r.kind));
        }
        const QString file = QDir(outDir).filePath(QString("%1.png").arg(r.id));
        if (!img.save(file, "PNG")) return Fail("cannot write " + file);
        // One image is added per row, in the order of the rows, which ContactSheet and the filling
        // of the kit rely on.
        images.append(img);
        // The alias is the name the picture gets inside the resource, under the prefix. The path
        // is absolute, so the resource file can lie in any folder.
        entries += QString("    <file alias=\"bitmaps/%1.png\">%2</file>\n")
                       .arg(r.id)
                       .arg(QFileInfo(file).absoluteFilePath());
    }
    // The string copies go into a "strings" folder next to the output folder, not inside it, and
    // the folder is made only when tables were given.
    const QString stringDir = QDir(outDir).filePath("../strings");
    if (!strings.isEmpty() && !QDir().mkpath(stringDir)) return Fail("cannot create " + stringDir);
    for (const QString& s : strings) {
        // Only the file name of the table is kept, for the copy and for the alias, so tables from
        // different folders need different names.
        const QString copy = QDir(stringDir).absoluteFilePath(QFileInfo(s).fileName());
        if (!CopyStringTable(s, copy, &error)) return Fail(error);
        entries +=
            QString("    <file alias=\"strings/%1\">%2</file>\n").arg(QFileInfo(s).fileName()).arg(copy);
    }
    // Passing both values in one arg call replaces the two markers in a single pass, so a percent
    // sign in a path is not taken for another marker.
    const QString text =
        QString(
            "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"%1\">\n%2  </qresource>\n</RCC>\n")
            .arg(prefix, entries);
    QFile f(qrc);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Fail("cannot write " + qrc);
    f.write(text.toUtf8());
    f.close();
    if (!sheetPath.isEmpty()) {
        if (!ContactSheet(rows, images).save(sheetPath, "PNG")) return Fail("cannot write " + sheetPath);
        // beside the sheet: the main window and a few dialogs put together from the pieces
        Kit kit;
        // The previews look pictures up by id, so the lists are turned into maps here, picture and
        // row under the same key.
        for (int i = 0; i < rows.size(); ++i) {
            kit.img[rows[i].id] = images[i];
            kit.row[rows[i].id] = rows[i];
        }
        const QString base = sheetPath.left(sheetPath.lastIndexOf('.'));
        // The previews are made from particular ids. A table without 20010 or 20065 does not hold
        // that set of pictures, so the matching preview is left out without an error.
        if (kit.img.contains(20010) && !MainWindowPreview(kit).save(base + "-main.png", "PNG"))
            return Fail("cannot write " + base + "-main.png");
        if (kit.img.contains(20065) && !DialogPreview(kit).save(base + "-dialogs.png", "PNG"))
            return Fail("cannot write " + base + "-dialogs.png");
    }
    return 0;
}
