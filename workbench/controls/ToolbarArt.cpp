/*
 * Draws the toolbar pictures with QPainter at run time. Icon looks a name up in a table of drawing
 * lambdas that is built once. Each lambda combines small shape and badge helpers laid out on a
 * 32-unit grid, and Icon scales the painter so that this grid fills a square pixmap of the
 * requested size. Background, FixedBackground and Piece return 8 by 40 pixel strips: a vertical
 * gradient, the same gradient with a bottom rule, or the gradient with grip dots, an etched
 * separator or an end line. DressPromptButton uses a prompt button's caption as its icon name.
 */
#include "ToolbarArt.h"

#include <functional>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "kvcontrols/KVControl.h"
#include "kvcontrols/KVPicButton.h"

namespace ToolbarArt {
namespace {

// One palette for the whole set.
const QColor kInk(0x33, 0x44, 0x55);
const QColor kPaper(0xfb, 0xfc, 0xfd);
const QColor kBlue(0x2e, 0x7d, 0xc1);
const QColor kGreen(0x2e, 0xa0, 0x5a);
const QColor kRed(0xc8, 0x3a, 0x2e);
const QColor kAmber(0xe8, 0xa8, 0x1c);
const QColor kGrey(0x9a, 0xa4, 0xae);
const QColor kFolder(0xe9, 0xc4, 0x6a);

// Widths are in grid units because Icon scales the painter before any helper draws. At 64 pixels
// one unit is two pixels, so the default 1.6 stroke is drawn 3.2 pixels wide. Round joins and caps
// keep corners and line ends smooth at these small sizes.
QPen InkPen(const QColor& pColor = kInk, double pWidth = 1.6) {
  QPen pen(pColor, pWidth);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

// --- shapes on the 32-unit grid -------------------------------------------

void Page(QPainter& p, const QRectF& r) {
  // The outline cuts off the top-right corner by 30% of the width, and the two extra lines draw
  // the fold's inner edges. For MethodPage's 18-unit page the fold is 5.4 units, so the cut runs
  // from x 18.6 to x 24.
  const double fold = r.width() * 0.3;
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(InkPen());
  p.setBrush(kPaper);
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void TextLines(QPainter& p, const QRectF& r, int pLines, const QColor& pColor = kGrey) {
  p.setPen(InkPen(pColor, 1.4));
  // Each line sits in the middle of an equal band. With MethodPage's rectangle (top 11, height 12,
  // 4 lines) the step is 3, and the lines fall at y 12.5, 15.5, 18.5 and 21.5.
  const double step = r.height() / pLines;
  for (int i = 0; i < pLines; ++i) {
    const double y = r.top() + step * (i + 0.5);
    // The last line stops at 60% of the width, so the block reads as the end of a paragraph.
    const double right = (i == pLines - 1) ? r.left() + r.width() * 0.6 : r.right();
    p.drawLine(QPointF(r.left(), y), QPointF(right, y));
  }
}

void MethodPage(QPainter& p) {
  Page(p, QRectF(6, 3, 18, 24));
  TextLines(p, QRectF(9, 11, 12, 12), 4, kBlue);
}

void Curve(QPainter& p, const QRectF& r, const QColor& pColor = kBlue) {
  QPainterPath path;
  // The curve starts 10% above the bottom-left corner, peaks on the top edge at 55% of the width,
  // and ends 35% above the bottom at the right edge. LabelPeaks relies on that peak position.
  path.moveTo(r.left(), r.bottom() - r.height() * 0.1);
  path.cubicTo(r.left() + r.width() * 0.35, r.bottom() - r.height() * 0.1, r.left() + r.width() * 0.4,
               r.top(), r.left() + r.width() * 0.55, r.top());
  path.cubicTo(r.left() + r.width() * 0.7, r.top(), r.left() + r.width() * 0.7, r.bottom() - r.height() * 0.3,
               r.right(), r.bottom() - r.height() * 0.35);
  p.setPen(InkPen(pColor, 2.0));
  // The brush is cleared so that the open path is not filled as an area under the curve.
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void Axes(QPainter& p, const QRectF& r) {
  p.setPen(InkPen());
  // Both axes start at the bottom-left corner. They are plain lines, so whatever brush is current
  // has no effect on them.
  p.drawLine(r.bottomLeft(), r.topLeft());
  p.drawLine(r.bottomLeft(), r.bottomRight());
}

void Chart(QPainter& p) {
  p.setPen(InkPen());
  p.setBrush(kPaper);
  p.drawRoundedRect(QRectF(4, 5, 22, 20), 2, 2);
  Axes(p, QRectF(7, 8, 16, 14));
  Curve(p, QRectF(8, 10, 14, 11));
}

void ListGlyph(QPainter& p) {
  p.setPen(InkPen());
  p.setBrush(kPaper);
  p.drawRoundedRect(QRectF(4, 4, 22, 22), 2, 2);
  // Four rows at y 8.5, 13, 17.5 and 22 each get a short blue bullet and a longer grey text line.
  // The pen is set again in every row because the two colours alternate.
  for (int i = 0; i < 4; ++i) {
    const double y = 8.5 + i * 4.5;
    p.setPen(InkPen(kBlue, 1.4));
    p.drawLine(QPointF(7.5, y), QPointF(9, y));
    p.setPen(InkPen(kGrey, 1.4));
    p.drawLine(QPointF(11.5, y), QPointF(23, y));
  }
}

void Grid(QPainter& p, const QRectF& r = QRectF(4, 6, 22, 20)) {
  p.setPen(InkPen());
  p.setBrush(kPaper);
  p.drawRect(r);
  // The top quarter is shaded as a header row. Its lower edge already draws the first row line, so
  // the loop below only adds the lines at one half and three quarters. With the default rectangle
  // the header is 5 units high and the lines fall at y 16 and 21.
  p.setBrush(QColor(0xdd, 0xe8, 0xf3));
  p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() / 4));
  p.setPen(InkPen(kInk, 1.0));
  for (int c = 1; c < 3; ++c) {
    // Two column lines at one and two thirds of the width; for the default rectangle that is x
    // about 11.3 and 18.7.
    const double x = r.left() + r.width() * c / 3;
    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
  }
  for (int row = 2; row < 4; ++row) {
    const double y = r.top() + r.height() * row / 4;
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
  }
}

void Folder(QPainter& p) {
  p.setPen(InkPen());
  p.setBrush(kFolder);
  QPainterPath path;
  // The folder's tab rises on the left, from x 2 to 11. The body ends at x 22, so the badges
  // centred near (25, 25) overlap it only partly.
  path.moveTo(2, 27);
  path.lineTo(2, 9);
  path.lineTo(9, 9);
  path.lineTo(11, 12);
  path.lineTo(22, 12);
  path.lineTo(22, 27);
  path.closeSubpath();
  p.drawPath(path);
}

// The small marks in the lower right corner that say what a command does.
void StarBadge(QPainter& p) {
  QPainterPath star;
  const QPointF c(25, 25);
  for (int i = 0; i < 10; ++i) {
    // Ten points, one every 36 degrees, alternate between an outer radius of 6.5 and an inner
    // radius of 2.8. The start angle of minus 90 degrees puts the first tip straight up, because y
    // grows downwards.
    const double radius = (i % 2 == 0) ? 6.5 : 2.8;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const QPointF pt(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    if (i == 0) star.moveTo(pt); else star.lineTo(pt);
  }
  star.closeSubpath();
  p.setPen(InkPen(kInk, 1.0));
  p.setBrush(kAmber);
  p.drawPath(star);
}

void DiskBadge(QPainter& p) {
  p.setPen(InkPen(kInk, 1.2));
  p.setBrush(kBlue);
  // A 12-unit square from 18 to 30 forms the disk body. The two paper rectangles on it are its
  // label at the top and its shutter at the bottom.
  p.drawRoundedRect(QRectF(18, 18, 12, 12), 1.5, 1.5);
  p.setBrush(kPaper);
  p.drawRect(QRectF(20.5, 18, 7, 4));
  p.drawRect(QRectF(20.5, 25, 7, 5));
}

void OpenBadge(QPainter& p) {
  // An arrow coming up out of a folder.
  p.setPen(InkPen(kGreen, 2.2));
  // Only lines are drawn here, so the brush left over from the previous shape does not matter.
  p.drawLine(QPointF(25, 30), QPointF(25, 19));
  p.drawLine(QPointF(21, 23), QPointF(25, 19));
  p.drawLine(QPointF(29, 23), QPointF(25, 19));
}

// r is half the span of each stroke. Delete uses a centre of (16, 16) and r 10, so its cross
// covers 20 units of the icon.
void CrossBadge(QPainter& p, const QPointF& c = QPointF(25, 25), double r = 4.5) {
  p.setPen(InkPen(kRed, 2.6));
  p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
  p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void PlusBadge(QPainter& p, const QPointF& c = QPointF(25, 25)) {
  p.setPen(InkPen(kGreen, 2.6));
  p.drawLine(c + QPointF(-4.5, 0), c + QPointF(4.5, 0));
  p.drawLine(c + QPointF(0, -4.5), c + QPointF(0, 4.5));
}

void Arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color, bool pBothEnds) {
  p.setPen(InkPen(color, 2.0));
  p.drawLine(from, to);
  // Each head is built from the unit vector u along the shaft and its normal n, with barbs 4 units
  // back and 3 units to the side. For (8, 17) to (26, 17), u is (1, 0) and n is (0, 1), so the
  // barbs end at (22, 20) and (22, 14).
  auto head = [&](const QPointF& tip, const QPointF& tail) {
    const QPointF d = tip - tail;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    p.drawLine(tip, tip - u * 4 + n * 3);
    p.drawLine(tip, tip - u * 4 - n * 3);
  };
  head(to, from);
  if (pBothEnds) head(from, to);
}

void Letter(QPainter& p, const QString& text, const QRectF& r, bool bold, bool italic, const QColor& color = kInk) {
  QFont font(QStringLiteral("Sans Serif"));
  // The pixel size equals the rectangle's height in grid units, so the letter grows with the
  // painter's scale like every other stroke.
  font.setPixelSize(static_cast<int>(r.height()));
  font.setBold(bold);
  font.setItalic(italic);
  p.setFont(font);
  // Text takes its colour from the pen, so a plain pen of the colour is enough here.
  p.setPen(color);
  p.drawText(r, Qt::AlignCenter, text);
}

void Gear(QPainter& p) {
  QPainterPath gear;
  const QPointF c(16, 16);
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    // The 16 segments each span 22.5 degrees. Even segments run at radius 12, forming tooth tops,
    // and odd ones at radius 9, forming gaps. The jump from one segment's radius to the next draws
    // the radial flanks of each tooth.
    const double a0 = i * M_PI / teeth;
    const double a1 = (i + 1) * M_PI / teeth;
    const double r = (i % 2 == 0) ? 12 : 9;
    const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
    const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
    if (i == 0) gear.moveTo(p0); else gear.lineTo(p0);
    gear.lineTo(p1);
  }
  gear.closeSubpath();
  // The hub circle is added to the same path. Under QPainterPath's default odd-even fill it stays
  // unfilled and shows as a hole.
  gear.addEllipse(c, 3.5, 3.5);
  p.setPen(InkPen());
  p.setBrush(kGrey);
  p.drawPath(gear);
}

void Printer(QPainter& p) {
  p.setPen(InkPen());
  p.setBrush(kPaper);
  // Order matters: the paper feed is drawn first, the body covers its lower part, and the output
  // sheet is drawn on top of the body.
  p.drawRect(QRectF(9, 3, 14, 9));
  p.setBrush(kGrey);
  p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
  p.setBrush(kPaper);
  p.drawRect(QRectF(9, 19, 14, 10));
  TextLines(p, QRectF(11, 21, 10, 6), 2);
}

// The acquisition buttons show their state by colour: grey while inactive.
void StateBrush(QPainter& p, bool pActive, const QColor& pColor) {
  p.setPen(InkPen(pActive ? kInk : kGrey, 1.2));
  p.setBrush(pActive ? pColor : QColor(0xd5, 0xda, 0xdf));
}

void PlayShape(QPainter& p, bool pActive) {
  StateBrush(p, pActive, kGreen);
  // A triangle pointing right, from the left edge at x 9 to its tip at (27, 16).
  p.drawPolygon(QPolygonF({QPointF(9, 5), QPointF(27, 16), QPointF(9, 27)}));
}

void StopShape(QPainter& p, bool pActive) {
  StateBrush(p, pActive, kRed);
  // Pen and brush both come from StateBrush, so the inactive icon differs from the active one only
  // in colour.
  p.drawRoundedRect(QRectF(7, 7, 18, 18), 2.5, 2.5);
}

// --- the icon table ---------------------------------------------------------

using Drawer = std::function<void(QPainter&)>;

const QHash<QString, Drawer>& Drawers() {
  // A function-local static: the table is built on the first call and reused afterwards. Lookups
  // compare whole names exactly, with case.
  static const QHash<QString, Drawer> table = {
      // method, data and experiment commands share their verb badges
      {QStringLiteral("NewMethod"), [](QPainter& p) { MethodPage(p); StarBadge(p); }},
      {QStringLiteral("LoadMethod"), [](QPainter& p) { Folder(p); Page(p, QRectF(8, 4, 13, 16)); OpenBadge(p); }},
      {QStringLiteral("SaveMethod"), [](QPainter& p) { MethodPage(p); DiskBadge(p); }},
      {QStringLiteral("NewData"), [](QPainter& p) { Chart(p); StarBadge(p); }},
      {QStringLiteral("LoadData"), [](QPainter& p) { Folder(p); Curve(p, QRectF(5, 14, 15, 10)); OpenBadge(p); }},
      {QStringLiteral("SaveData"), [](QPainter& p) { Chart(p); DiskBadge(p); }},
      {QStringLiteral("NewExp"), [](QPainter& p) { ListGlyph(p); StarBadge(p); }},
      {QStringLiteral("LoadExp"), [](QPainter& p) { Folder(p); TextLines(p, QRectF(6, 15, 12, 9), 3, kBlue); OpenBadge(p); }},
      {QStringLiteral("SaveExp"), [](QPainter& p) { ListGlyph(p); DiskBadge(p); }},
      {QStringLiteral("DelResult"), [](QPainter& p) { ListGlyph(p); CrossBadge(p); }},
      // acquisition
      {QStringLiteral("Start"), [](QPainter& p) { PlayShape(p, true); }},
      {QStringLiteral("StartInactive"), [](QPainter& p) { PlayShape(p, false); }},
      {QStringLiteral("Stop"), [](QPainter& p) { StopShape(p, true); }},
      {QStringLiteral("StopInactive"), [](QPainter& p) { StopShape(p, false); }},
      // graph
      {QStringLiteral("AutoScaleX"), [](QPainter& p) { Axes(p, QRectF(4, 4, 24, 22)); Arrow(p, {8, 17}, {26, 17}, kBlue, true); }},
      {QStringLiteral("AutoScaleY"), [](QPainter& p) { Axes(p, QRectF(4, 4, 24, 22)); Arrow(p, {16, 23}, {16, 5}, kBlue, true); }},
      {QStringLiteral("ScaleXY"), [](QPainter& p) { Axes(p, QRectF(4, 4, 24, 22)); Arrow(p, {8, 22}, {25, 6}, kBlue, true); }},
      {QStringLiteral("ShowCursorX"), [](QPainter& p) {
         // A red dashed vertical line at x 17 runs across the axes and the grey curve, marking an
         // x position.
         Axes(p, QRectF(4, 4, 24, 22));
         Curve(p, QRectF(6, 8, 20, 15), kGrey);
         QPen pen = InkPen(kRed, 1.6);
         pen.setDashPattern({2, 2});
         p.setPen(pen);
         p.drawLine(QPointF(17, 4), QPointF(17, 26));
       }},
      {QStringLiteral("ShowCursorY"), [](QPainter& p) {
         // The same picture with the dashed line horizontal at y 12, marking a y position.
         Axes(p, QRectF(4, 4, 24, 22));
         Curve(p, QRectF(6, 8, 20, 15), kGrey);
         QPen pen = InkPen(kRed, 1.6);
         pen.setDashPattern({2, 2});
         p.setPen(pen);
         p.drawLine(QPointF(4, 12), QPointF(28, 12));
       }},
      {QStringLiteral("AddText"), [](QPainter& p) {
         // A bold A with a thin bar beside it, like a text caret.
         Letter(p, QStringLiteral("A"), QRectF(3, 4, 20, 22), true, false, kBlue);
         p.setPen(InkPen(kInk, 1.6));
         p.drawLine(QPointF(25, 6), QPointF(25, 26));
       }},
      {QStringLiteral("LabelPeaks"), [](QPainter& p) {
         // The curve's peak lands at x 6 + 21 × 0.55 ≈ 17.5 and y 12. The leader line from the
         // label box, running from y 9 to 12 at x 17.5, therefore touches that peak.
         Axes(p, QRectF(4, 4, 24, 22));
         Curve(p, QRectF(6, 12, 21, 12));
         p.setPen(InkPen(kRed, 1.4));
         p.setBrush(kPaper);
         p.drawRect(QRectF(11, 3, 10, 6));
         p.drawLine(QPointF(17.5, 9), QPointF(17.5, 12));
       }},
      {QStringLiteral("Delete"), [](QPainter& p) { CrossBadge(p, QPointF(16, 16), 10); }},
      {QStringLiteral("Copy"), [](QPainter& p) { Page(p, QRectF(4, 3, 15, 19)); Page(p, QRectF(12, 10, 15, 19)); }},
      {QStringLiteral("Setup"), [](QPainter& p) { Gear(p); }},
      {QStringLiteral("ToTable"), [](QPainter& p) { Grid(p); }},
      {QStringLiteral("ToGraph"), [](QPainter& p) { Chart(p); }},
      // table
      {QStringLiteral("EditCol"), [](QPainter& p) {
         // A thick amber stroke forms the pencil body, and a short thin ink stroke at its lower
         // end forms the point.
         Grid(p, QRectF(3, 4, 20, 18));
         p.setPen(InkPen(kAmber, 3.0));
         p.drawLine(QPointF(17, 28), QPointF(28, 17));
         p.setPen(InkPen(kInk, 1.2));
         p.drawLine(QPointF(15, 30), QPointF(17, 28));
       }},
      {QStringLiteral("AddCol"), [](QPainter& p) { Grid(p, QRectF(3, 4, 20, 18)); PlusBadge(p); }},
      {QStringLiteral("DelCol"), [](QPainter& p) { Grid(p, QRectF(3, 4, 20, 18)); CrossBadge(p); }},
      {QStringLiteral("FillDown"), [](QPainter& p) { Grid(p, QRectF(3, 4, 18, 22)); Arrow(p, {26, 6}, {26, 27}, kBlue, false); }},
      {QStringLiteral("FillDownInc"), [](QPainter& p) {
         // Same as FillDown, with a small plus drawn inside the grid to show the increment.
         Grid(p, QRectF(3, 4, 18, 22));
         Arrow(p, {26, 6}, {26, 27}, kBlue, false);
         PlusBadge(p, QPointF(12, 19));
       }},
      {QStringLiteral("Paste"), [](QPainter& p) {
         // A clipboard board in the folder colour with a grey clip at the top, then a page laid
         // over it.
         p.setPen(InkPen());
         p.setBrush(kFolder);
         p.drawRoundedRect(QRectF(4, 5, 18, 24), 2, 2);
         p.setBrush(kGrey);
         p.drawRect(QRectF(9, 3, 8, 4));
         Page(p, QRectF(13, 12, 15, 18));
       }},
      // report
      {QStringLiteral("FontBold"), [](QPainter& p) { Letter(p, QStringLiteral("B"), QRectF(4, 4, 24, 24), true, false); }},
      {QStringLiteral("FontItalic"), [](QPainter& p) { Letter(p, QStringLiteral("I"), QRectF(4, 4, 24, 24), false, true); }},
      {QStringLiteral("ToggleFooter"), [](QPainter& p) {
         // Blue bars near the top and bottom of the page stand for header and footer, with text
         // lines between them.
         Page(p, QRectF(6, 3, 20, 26));
         p.setPen(Qt::NoPen);
         p.setBrush(kBlue);
         p.drawRect(QRectF(8.5, 9, 15, 3));
         p.drawRect(QRectF(8.5, 23, 15, 3));
         TextLines(p, QRectF(9, 14, 14, 7), 2);
       }},
      {QStringLiteral("FormatPage"), [](QPainter& p) {
         // A dashed blue rectangle inside the page shows its margins.
         Page(p, QRectF(6, 3, 20, 26));
         QPen pen = InkPen(kBlue, 1.0);
         pen.setDashPattern({2, 2});
         p.setPen(pen);
         p.setBrush(Qt::NoBrush);
         p.drawRect(QRectF(9.5, 10, 13, 15));
       }},
      {QStringLiteral("FormatPar"), [](QPainter& p) {
         // Five full-width ink lines, with a double arrow under them across the same width.
         TextLines(p, QRectF(4, 5, 24, 22), 5, kInk);
         Arrow(p, {5, 29}, {27, 29}, kBlue, true);
       }},
      {QStringLiteral("FormatChar"), [](QPainter& p) {
         // A large bold blue A, overlapped by a smaller italic a.
         Letter(p, QStringLiteral("A"), QRectF(2, 3, 18, 22), true, false, kBlue);
         Letter(p, QStringLiteral("a"), QRectF(14, 9, 16, 18), false, true);
       }},
      {QStringLiteral("ShowTemplate"), [](QPainter& p) {
         // Two dashed grey boxes on the page stand for empty fields.
         Page(p, QRectF(6, 3, 20, 26));
         QPen pen = InkPen(kGrey, 1.0);
         pen.setDashPattern({2, 1.5});
         p.setPen(pen);
         p.setBrush(Qt::NoBrush);
         p.drawRect(QRectF(9, 10, 14, 7));
         p.drawRect(QRectF(9, 19, 14, 7));
       }},
      {QStringLiteral("ShowReport"), [](QPainter& p) {
         // A curve above two text lines: a page that holds both a graph and text.
         Page(p, QRectF(6, 3, 20, 26));
         Curve(p, QRectF(9, 10, 14, 8));
         TextLines(p, QRectF(9, 20, 14, 6), 2);
       }},
      {QStringLiteral("Export"), [](QPainter& p) { Page(p, QRectF(3, 3, 18, 24)); Arrow(p, {14, 18}, {29, 18}, kGreen, false); }},
      {QStringLiteral("Print"), [](QPainter& p) { Printer(p); }},
  };
  return table;
}

QPixmap Blank(int w, int h) {
  QPixmap pixmap(w, h);
  // A new QPixmap's contents are undefined, so it is cleared to transparent. Everything outside
  // the drawn shapes then shows the button's background.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

void DressPromptButton(KVPicButton& pButton, const QString& pName, const QString& pCaption) {
  pButton.setObjectName(pName);
  pButton.SetCaption(pCaption);
  pButton.setFont(QFont(QStringLiteral("Tahoma"), 12, QFont::Bold));
  // The caption is also the icon name at 360 twips. A caption with no entry in the table gets the
  // red question mark.
  pButton.SetPicture(Icon(pCaption, 360));
  pButton.SetPictureLeft(90);
  pButton.SetLabelLeft(600);
}

QPixmap Icon(const QString& pName, int pSizeTwips) {
  // The painter is scaled by size / 32, so the grid always fills the pixmap. For example, 64
  // pixels gives a scale of 2.
  const int size = CKVControl::TwipsToPixels(pSizeTwips);
  QPixmap pixmap = Blank(size, size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  // Drawers() returns the same static table on every call, so comparing its iterator with a second
  // call's end() is valid.
  const auto it = Drawers().find(pName);
  if (it != Drawers().end()) {
    it.value()(p);
  } else {
    Letter(p, QStringLiteral("?"), QRectF(4, 4, 24, 24), true, false, kRed);
  }
  return pixmap;
}

// Lets callers tell a real icon from the question-mark fallback that Icon returns for unknown
// names.
bool HasIcon(const QString& pName) { return Drawers().contains(pName); }

QPixmap Background(bool pPressed) {
  // No transparent fill is needed: the gradient below covers every pixel of the 8 by 40 strip.
  QPixmap pixmap(8, 40);
  QPainter p(&pixmap);
  QLinearGradient gradient(0, 0, 0, 40);
  // The released background runs light at the top to darker at the bottom. The pressed one starts
  // darker and brightens downwards, so a pressed button looks sunken.
  if (pPressed) {
    gradient.setColorAt(0, QColor(0xb9, 0xcb, 0xdc));
    gradient.setColorAt(1, QColor(0xd8, 0xe3, 0xee));
  } else {
    gradient.setColorAt(0, QColor(0xf8, 0xfa, 0xfc));
    gradient.setColorAt(1, QColor(0xdc, 0xe3, 0xea));
  }
  p.fillRect(pixmap.rect(), gradient);
  return pixmap;
}

QPixmap FixedBackground() {
  QPixmap pixmap = Background(false);
  QPainter p(&pixmap);
  p.setPen(QColor(0xc4, 0xcd, 0xd6));
  // A one-pixel rule along the last row, y 39, across all 8 columns.
  p.drawLine(0, 39, 7, 39);
  return pixmap;
}

QPixmap Piece(EPiece pPiece) {
  // Every piece starts from the released background, so it matches the unpressed buttons beside
  // it.
  QPixmap pixmap = Background(false);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (pPiece) {
    case EPiece::Start:
      // Grip dots: the toolbar begins here.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x9a, 0xa4, 0xae));
      // Five grey dots at y 10, 15, 20, 25 and 30, all centred at x 3.5.
      for (int y = 10; y <= 30; y += 5) p.drawEllipse(QPointF(3.5, y), 1.0, 1.0);
      break;
    case EPiece::Separator:
      p.setPen(QColor(0xa8, 0xb3, 0xbe));
      // A dark line at x 3 next to a white line at x 4 looks like an etched groove. It stops 6
      // pixels short of each end.
      p.drawLine(3, 6, 3, 34);
      p.setPen(Qt::white);
      p.drawLine(4, 6, 4, 34);
      break;
    case EPiece::End:
      p.setPen(QColor(0xa8, 0xb3, 0xbe));
      // x 7 is the last column of the 8-pixel strip, so the line marks the toolbar's right edge
      // over the full height.
      p.drawLine(7, 0, 7, 40);
      break;
  }
  return pixmap;
}

}  // namespace ToolbarArt
