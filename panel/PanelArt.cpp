/*
 * Draws every panel picture with QPainter into a transparent square pixmap, from a table that
 * pairs each picture key with a drawing routine. Each routine draws in fixed coordinates on a
 * square of kGrid units, and Picture scales the painter so that square fills the requested size,
 * so one routine serves any size. The routines share small helpers for the pen, double arrows,
 * tubes, cuvettes and the monochromator housing. They set the pen and brush each shape needs,
 * because the painter keeps whatever the previous call left. ImageList renders every key once at
 * the default size and keeps the result for the process.
 */
#include "PanelArt.h"

#include <cmath>
#include <functional>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "platform/Desktop.h"

namespace PanelArt {
namespace {

// Side of the square every drawing is laid out on; Picture scales by size / kGrid, so a 96-pixel
// picture draws each unit as 2 pixels and a 48-pixel one as 1.
constexpr double kGrid = 48.0;

const QColor kInk(0x2b, 0x3a, 0x4a);
const QColor kPanelPaper(0xf4, 0xf7, 0xfb);
const QColor kMetal(0xb8, 0xc2, 0xcc);
const QColor kMetalDark(0x6f, 0x7b, 0x88);
const QColor kGlass(0xe6, 0xf2, 0xfa);
const QColor kLiquid(0x8f, 0xc8, 0xec);
const QColor kExAccent(0x1f, 0x4f, 0xd8);
const QColor kEmAccent(0x1a, 0x86, 0x3a);
const QColor kGlow(0xff, 0xd8, 0x4a);
const QColor kArc(0xff, 0xfb, 0xe0);
const QColor kCathode(0xc0, 0x82, 0x30);

// Round joins and caps keep the short strokes and thick outlines free of sharp corners after
// scaling.
QPen Stroke(const QColor& pColor = kInk, double pWidth = 1.5) {
  QPen pen(pColor, pWidth);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

// pFrom and pTo must differ, since their distance is a divisor when the arrow heads are built.
void DoubleArrow(QPainter& p, const QPointF& pFrom, const QPointF& pTo, const QColor& pColor) {
  p.setPen(Stroke(pColor, 2.0));
  p.drawLine(pFrom, pTo);
  // Each barb reaches 4.5 units back along the shaft (u) and 3.5 units to one side (n, u turned a
  // quarter turn), giving a symmetric head at tip.
  auto head = [&](const QPointF& tip, const QPointF& tail) {
    const QPointF d = tip - tail;
    const QPointF u = d / std::hypot(d.x(), d.y());
    const QPointF n(-u.y(), u.x());
    p.drawLine(tip, tip - u * 4.5 + n * 3.5);
    p.drawLine(tip, tip - u * 4.5 - n * 3.5);
  };
  // Called twice with the ends swapped, so both ends get a head pointing outward.
  head(pTo, pFrom);
  head(pFrom, pTo);
}

// A tube drawn as an ink outline around a liquid core.
void Tube(QPainter& p, const QPainterPath& pPath) {
  p.setBrush(Qt::NoBrush);
  // The wide ink stroke goes first and the 2-unit liquid stroke over it, leaving a 1-unit ink
  // border on each side; the other order would hide the core.
  p.setPen(Stroke(kInk, 4.0));
  p.drawPath(pPath);
  p.setPen(Stroke(kLiquid, 2.0));
  p.drawPath(pPath);
}

// A cuvette: a glass square with the sample in its lower part.
void Cuvette(QPainter& p, const QRectF& pRect, double pFill = 0.6) {
  p.setPen(Stroke());
  p.setBrush(kGlass);
  p.drawRect(pRect);
  // pFill is the filled fraction of the height, measured from the bottom: a 30-unit-high cuvette
  // with the default 0.6 gets liquid from 18 units above its bottom edge.
  const double top = pRect.bottom() - pRect.height() * pFill;
  p.setPen(Qt::NoPen);
  p.setBrush(kLiquid);
  // Inset by 1 unit at the sides and 0.8 at the bottom so the liquid does not cover the glass
  // outline drawn just before.
  p.drawRect(QRectF(pRect.left() + 1, top, pRect.width() - 2, pRect.bottom() - top - 0.8));
}

// --- the light source -------------------------------------------------------

void Lamp(QPainter& p, bool pOn) {
  if (pOn) {
    // A soft halo centred on the lamp, opaque at the centre and fully transparent at radius 22;
    // drawn first so the envelope sits on top of it.
    QRadialGradient glow(QPointF(24, 24), 22);
    glow.setColorAt(0, QColor(0xff, 0xf0, 0x90, 0xd0));
    glow.setColorAt(1, QColor(0xff, 0xf0, 0x90, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(24, 24), 22, 22);
    p.setPen(Stroke(kGlow, 2.2));
    for (int i = 0; i < 8; ++i) {
      // Eight rays, 45 degrees apart and offset by 22.5 degrees so none lies on the electrode
      // axis, each from radius 15 to 21 around the centre.
      const double angle = M_PI / 8 + i * M_PI / 4;
      const QPointF dir(std::cos(angle), std::sin(angle));
      p.drawLine(QPointF(24, 24) + dir * 15, QPointF(24, 24) + dir * 21);
    }
  }
  // The arc lamp's envelope with its two electrodes.
  p.setPen(Stroke());
  // The envelope is filled lighter when the lamp is on; the electrodes and arc are drawn over it
  // afterwards.
  p.setBrush(pOn ? QColor(0xff, 0xfa, 0xe6) : QColor(0xdd, 0xe1, 0xe6));
  p.drawEllipse(QRectF(16, 9, 16, 30));
  p.setPen(Stroke(kMetalDark, 3.0));
  p.drawLine(QPointF(24, 2), QPointF(24, 20));
  p.setPen(Stroke(kMetalDark, 4.0));
  p.drawLine(QPointF(24, 46), QPointF(24, 28));
  // The arc sits in the gap between the upper electrode (ending at y 20) and the lower one (ending
  // at y 28).
  if (pOn) {
    p.setPen(Stroke(kGlow, 1.0));
    p.setBrush(kArc);
    p.drawEllipse(QRectF(21, 19.5, 6, 9));
  }
}

// --- the detector -----------------------------------------------------------

void Detector(QPainter& p) {
  // Photomultiplier: light enters through the cathode window at the bottom.
  p.setPen(Stroke());
  p.setBrush(kGlass);
  p.drawRoundedRect(QRectF(14, 6, 20, 38), 7, 7);
  p.setPen(Qt::NoPen);
  p.setBrush(kCathode);
  // Qt angles are in sixteenths of a degree: starting at 180 degrees and sweeping 180
  // counter-clockwise fills the lower half of the ellipse, the cathode window.
  p.drawChord(QRectF(15.5, 30, 17, 13), 180 * 16, 180 * 16);
  p.setPen(Stroke(kMetalDark, 2.0));
  // Five dynodes zigzag upward, 4.2 units apart from y 29 to 12.2, alternating between the left
  // and right side of the tube.
  for (int i = 0; i < 5; ++i) {
    const double y = 29 - i * 4.2;
    const bool left = i % 2 == 0;
    p.drawLine(QPointF(left ? 17.5 : 23.5, y), QPointF(left ? 24.5 : 30.5, y - 1.5));
  }
  p.setPen(Stroke(kInk, 1.6));
  // Three pins stand out of the top of the tube; the accent-coloured stub at the bottom marks the
  // light input.
  for (double x : {19.0, 24.0, 29.0}) p.drawLine(QPointF(x, 6), QPointF(x, 1.5));
  p.setPen(Stroke(kEmAccent, 2.0));
  p.drawLine(QPointF(24, 47), QPointF(24, 42));
}

// --- the monochromators -----------------------------------------------------

void MonoHousing(QPainter& p, const QColor& pAccent) {
  p.setPen(Stroke());
  p.setBrush(kPanelPaper);
  p.drawRoundedRect(QRectF(3, 7, 42, 34), 4, 4);
  // Entrance and exit slits.
  p.setPen(Stroke(pAccent, 2.4));
  // The entrance slit lies on the left wall at the beam height, the exit slit on the top wall from
  // x 30 to 38.
  p.drawLine(QPointF(3, 18), QPointF(3, 26));
  p.drawLine(QPointF(30, 7), QPointF(38, 7));
}

void Monochromator(QPainter& p, const QColor& pAccent) {
  MonoHousing(p, pAccent);
  // A grating fans the light into its colours; the exit slit takes one.
  p.save();
  p.translate(26, 28);
  p.rotate(-20);
  p.setPen(Stroke());
  p.setBrush(kMetal);
  p.drawRect(QRectF(-8, -2.5, 16, 5));
  p.setPen(Stroke(kMetalDark, 0.8));
  // Seven slanted rulings across the grating, at x -6, -4, ... 6 in the rotated frame.
  for (int i = -6; i <= 6; i += 2) p.drawLine(QPointF(i, -2.5), QPointF(i + 1, 2.5));
  p.restore();
  p.setPen(Stroke(pAccent, 1.8));
  // The incoming beam runs from the entrance slit to the grating; the three diffracted rays then
  // leave from one point and end along the exit slit at x 30, 34 and 38.
  p.drawLine(QPointF(4, 22), QPointF(24, 25));
  const QColor fan[] = {QColor(0x6a, 0x3f, 0xc8), pAccent, QColor(0xe0, 0x9a, 0x1a)};
  for (int i = 0; i < 3; ++i) {
    p.setPen(Stroke(fan[i], 1.6));
    p.drawLine(QPointF(26, 24), QPointF(30 + i * 4, 9));
  }
}

void MirrorMono(QPainter& p) {
  MonoHousing(p, kEmAccent);
  // A flat mirror at 45 degrees sends the whole emission to the exit.
  p.setPen(Stroke(kInk, 4.5));
  // A thick ink line with a thinner light line just inside it gives the mirror an outline; the
  // beam then turns at (32, 25) and goes up to the exit slit.
  p.drawLine(QPointF(26, 32), QPointF(40, 18));
  p.setPen(Stroke(QColor(0xee, 0xf3, 0xf8), 2.0));
  p.drawLine(QPointF(26.5, 31.5), QPointF(39.5, 18.5));
  p.setPen(Stroke(kEmAccent, 1.8));
  p.drawLine(QPointF(4, 22), QPointF(32, 25));
  p.drawLine(QPointF(32, 25), QPointF(34, 9));
}

// --- sample accessories -----------------------------------------------------

void CellHolder(QPainter& p) {
  p.setPen(Stroke());
  p.setBrush(kMetal);
  p.drawRoundedRect(QRectF(7, 9, 34, 34), 3, 3);
  p.setBrush(kMetalDark);
  p.drawRect(QRectF(7, 24, 5, 6));
  p.drawRect(QRectF(24, 38, 6, 5));
  // Drawn last so the cuvette stands in front of the holder and rises above its top edge.
  Cuvette(p, QRectF(16, 4, 16, 30));
}

void CellChanger(QPainter& p) {
  p.setPen(Stroke());
  p.setBrush(kMetal);
  p.drawEllipse(QRectF(3, 3, 42, 42));
  p.setBrush(kMetalDark);
  p.drawEllipse(QRectF(20, 20, 8, 8));
  const QPointF centres[] = {{24, 11}, {37, 24}, {24, 37}, {11, 24}};
  // Four positions 13 units from the turret's centre at 90-degree steps, each an 11-unit square
  // filled to 70 %.
  for (const QPointF& c : centres) Cuvette(p, QRectF(c.x() - 5.5, c.y() - 5.5, 11, 11), 0.7);
  p.setPen(Stroke(kExAccent, 1.6));
  p.setBrush(Qt::NoBrush);
  // The accent frame surrounds the cuvette at (37, 24) with 1.5 units clear on each side, marking
  // that one position.
  p.drawRect(QRectF(30, 17, 14, 14));
}

void BioKinetics(QPainter& p) {
  // Thermostatted jacket with its water connections around a stirred cell.
  p.setPen(Stroke());
  p.setBrush(QColor(0xd6, 0xe4, 0xf2));
  p.drawRoundedRect(QRectF(9, 6, 30, 38), 4, 4);
  // Two connections leave the jacket on opposite sides, one at the upper left and one at the lower
  // right.
  p.setPen(Stroke(QColor(0xc8, 0x3a, 0x2e), 3.0));
  p.drawLine(QPointF(2, 14), QPointF(9, 14));
  p.setPen(Stroke(kExAccent, 3.0));
  p.drawLine(QPointF(39, 36), QPointF(46, 36));
  Cuvette(p, QRectF(16, 4, 16, 32), 0.7);
  p.setPen(Stroke(kInk, 1.0));
  p.setBrush(kInk);
  // The stir bar at y 31 to 34 lies inside the liquid, which reaches up to y 13.6 with a 32-unit
  // cuvette filled to 70 %.
  p.drawRoundedRect(QRectF(20, 31, 8, 3), 1.5, 1.5);
  // The turning stirrer.
  p.setPen(Stroke(kInk, 1.4));
  p.setBrush(Qt::NoBrush);
  // An arc from 200 to 340 degrees under the cell, with a short tick at its end, shows the stirrer
  // turning.
  p.drawArc(QRectF(17, 38, 14, 6), 200 * 16, 140 * 16);
  p.drawLine(QPointF(29.5, 42.5), QPointF(31.5, 40.0));
}

void PlateReader(QPainter& p) {
  QPainterPath plate;
  plate.moveTo(7, 10);
  plate.lineTo(45, 10);
  plate.lineTo(45, 38);
  plate.lineTo(3, 38);
  plate.lineTo(3, 14);
  // The plate outline has its top-left corner cut off diagonally, from (7, 10) to (3, 14).
  plate.closeSubpath();
  p.setPen(Stroke());
  p.setBrush(kPanelPaper);
  p.drawPath(plate);
  p.setPen(Stroke(kInk, 0.8));
  p.setBrush(kLiquid);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 6; ++col) p.drawEllipse(QPointF(10 + col * 6.4, 16 + row * 6.2), 2.4, 2.4);
  }
  p.setPen(Stroke(kExAccent, 1.6));
  p.setBrush(Qt::NoBrush);
  // The ring marks the well in column 2, row 1, centred at (22.8, 22.2) by the same spacing as the
  // well loop.
  p.drawEllipse(QPointF(10 + 2 * 6.4, 16 + 6.2), 3.6, 3.6);
}

void Sipper(QPainter& p) {
  // Pump, flow cell and the tubing between them.
  QPainterPath in;
  in.moveTo(24, 16);
  in.lineTo(24, 8);
  in.lineTo(14, 8);
  QPainterPath out;
  out.moveTo(24, 40);
  out.lineTo(24, 44);
  out.lineTo(44, 44);
  // The tubes are drawn before the pump and the flow cell, so those cover the tube ends.
  Tube(p, in);
  Tube(p, out);
  p.setPen(Stroke());
  p.setBrush(kMetal);
  p.drawEllipse(QPointF(9, 10), 7, 7);
  p.setBrush(kMetalDark);
  for (int i = 0; i < 3; ++i) {
    // Three rollers 120 degrees apart, the first straight up, on a circle of radius 4 inside the
    // pump head.
    const double angle = -M_PI / 2 + i * 2 * M_PI / 3;
    p.drawEllipse(QPointF(9 + 4 * std::cos(angle), 10 + 4 * std::sin(angle)), 1.5, 1.5);
  }
  // A tall flow cell filled to 90 %, joined by the inlet tube at its top and the outlet tube at
  // its bottom.
  Cuvette(p, QRectF(17, 16, 14, 24), 0.9);
}

void Autosampler(QPainter& p) {
  p.setPen(Stroke());
  p.setBrush(kMetal);
  p.drawRoundedRect(QRectF(2, 24, 44, 20), 4, 4);
  p.setPen(Stroke(kInk, 0.9));
  p.setBrush(kLiquid);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 6; ++col) p.drawEllipse(QPointF(7 + col * 6.8, 29.5 + row * 9), 2.6, 2.6);
  }
  // The arm with the needle over one of the vials.
  p.setPen(Stroke(kInk, 3.0));
  p.drawLine(QPointF(42, 22), QPointF(42, 4));
  p.drawLine(QPointF(42, 5), QPointF(21, 5));
  p.setPen(Stroke(kMetalDark, 1.6));
  // The needle at x 20.6 hangs above the vial in column 2 of the first row (7 + 2 * 6.8) and ends
  // at y 27, just over that vial's top edge.
  p.drawLine(QPointF(20.6, 6), QPointF(20.6, 27));
}

// --- optical accessories ----------------------------------------------------

void FilterWheel(QPainter& p, const QColor& pAccent) {
  p.setPen(Stroke(pAccent, 2.2));
  p.setBrush(kMetal);
  p.drawEllipse(QRectF(3, 3, 42, 42));
  p.setPen(Stroke());
  p.setBrush(kMetalDark);
  p.drawEllipse(QPointF(24, 24), 3.5, 3.5);
  const QColor glass[] = {kGlass, QColor(0x40, 0x40, 0x48), QColor(0xe0, 0x5a, 0x4a),
                          QColor(0x5c, 0xc0, 0x6a), QColor(0x5a, 0x86, 0xe8), QColor(0xf0, 0xd0, 0x50)};
  for (int i = 0; i < 6; ++i) {
    // Six windows 60 degrees apart on radius 13, the first straight up; glass[i] gives each its
    // colour in that order.
    const double angle = -M_PI / 2 + i * M_PI / 3;
    p.setBrush(glass[i]);
    p.drawEllipse(QPointF(24 + 13 * std::cos(angle), 24 + 13 * std::sin(angle)), 5, 5);
  }
}

void FastFilter(QPainter& p, const QColor& pAccent) {
  p.setPen(Stroke());
  p.setBrush(kMetal);
  p.drawRoundedRect(QRectF(2, 12, 44, 20), 2, 2);
  const QColor glass[] = {kGlass, QColor(0xe0, 0x5a, 0x4a), QColor(0x5c, 0xc0, 0x6a), QColor(0x5a, 0x86, 0xe8)};
  for (int i = 0; i < 4; ++i) {
    p.setBrush(glass[i]);
    p.drawRect(QRectF(5 + i * 10.5, 15, 7.5, 14));
  }
  DoubleArrow(p, QPointF(6, 39), QPointF(42, 39), pAccent);
  p.setPen(Stroke(pAccent, 1.4));
  for (int i = 0; i < 3; ++i) p.drawLine(QPointF(2 + i * 3, 4 + i * 2.5), QPointF(12 + i * 3, 4 + i * 2.5));
}

void Polarizer(QPainter& p, const QColor& pAccent) {
  p.setPen(Stroke());
  p.setBrush(kGlass);
  p.drawEllipse(QRectF(6, 6, 36, 36));
  p.save();
  QPainterPath clip;
  clip.addEllipse(QRectF(6, 6, 36, 36));
  // The clip limits the rulings to the disc, so lines drawn from y 4 to 44 end at its rim; restore
  // removes the clip before the arrow.
  p.setClipPath(clip);
  p.setPen(Stroke(kMetalDark, 1.0));
  // Nine vertical rulings, at x 9, 13, ... 41.
  for (int x = 9; x < 42; x += 4) p.drawLine(QPointF(x, 4), QPointF(x, 44));
  p.restore();
  // The double arrow shows the transmission axis, parallel to the rulings.
  DoubleArrow(p, QPointF(24, 10), QPointF(24, 38), pAccent);
}

void LightTrap(QPainter& p) {
  QPainterPath cone;
  cone.moveTo(20, 10);
  cone.lineTo(44, 20);
  cone.lineTo(44, 28);
  cone.lineTo(20, 38);
  cone.closeSubpath();
  p.setPen(Stroke());
  p.setBrush(QColor(0x30, 0x33, 0x38));
  p.drawPath(cone);
  p.setPen(Stroke(kExAccent, 2.0));
  // The beam ends at x 28, inside the dark cone, which begins at x 20.
  p.drawLine(QPointF(3, 24), QPointF(28, 24));
}

using Drawer = std::function<void(QPainter&)>;

// The image list's keys in its order, with their drawings.
const QList<QPair<QString, Drawer>>& Drawers() {
  // Built on the first call and kept for the process; function-local static initialisation happens
  // once, even with several threads. Plain functions and lambdas that fix the accent colour both
  // fit Drawer.
  static const QList<QPair<QString, Drawer>> drawers = {
      {QStringLiteral("LampOn"), [](QPainter& p) { Lamp(p, true); }},
      {QStringLiteral("LampOff"), [](QPainter& p) { Lamp(p, false); }},
      {QStringLiteral("DetectStd"), Detector},
      {QStringLiteral("ExMono"), [](QPainter& p) { Monochromator(p, kExAccent); }},
      {QStringLiteral("EmMono"), [](QPainter& p) { Monochromator(p, kEmAccent); }},
      {QStringLiteral("CellHolder"), CellHolder},
      {QStringLiteral("CellChanger4"), CellChanger},
      {QStringLiteral("BioKin"), BioKinetics},
      {QStringLiteral("WPR"), PlateReader},
      {QStringLiteral("Sipper"), Sipper},
      {QStringLiteral("AS"), Autosampler},
      {QStringLiteral("ExFilter"), [](QPainter& p) { FilterWheel(p, kExAccent); }},
      {QStringLiteral("EmFilter"), [](QPainter& p) { FilterWheel(p, kEmAccent); }},
      {QStringLiteral("ExFFA"), [](QPainter& p) { FastFilter(p, kExAccent); }},
      {QStringLiteral("EmFFA"), [](QPainter& p) { FastFilter(p, kEmAccent); }},
      {QStringLiteral("ExPol"), [](QPainter& p) { Polarizer(p, kExAccent); }},
      {QStringLiteral("EmPol"), [](QPainter& p) { Polarizer(p, kEmAccent); }},
      {QStringLiteral("EmMirror"), MirrorMono},
      {QStringLiteral("lt"), LightTrap},
  };
  return drawers;
}

}  // namespace

QStringList Keys() {
  QStringList keys;
  // The keys come out in the table's order, duplicates and all, since none are removed.
  for (const auto& drawer : Drawers()) keys << drawer.first;
  return keys;
}

// Searches the table in order, so for a repeated key only the first entry would ever be drawn.
QPixmap Picture(const QString& pKey, int pSizeTwips) {
  for (const auto& drawer : Drawers()) {
    if (drawer.first != pKey) continue;
    // The twips size is converted to pixels once and used for both sides, so every picture is
    // square.
    const int size = CTwips::ToPixelsX(pSizeTwips);
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined; filling it with transparent lets the panel background
    // show around the drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the kGrid square onto the pixmap, so the drawing routines never see the real size.
    p.scale(size / kGrid, size / kGrid);
    drawer.second(p);
    return pixmap;
  }
  // An unknown key gives a null pixmap; no drawing routine runs.
  return QPixmap();
}

const QHash<QString, QPixmap>& ImageList() {
  // The lambda runs once, on the first call, at Picture's default size; later calls return the
  // same hash, so a drawing routine that changes has no effect on it afterwards.
  static const QHash<QString, QPixmap> list = [] {
    QHash<QString, QPixmap> pictures;
    for (const QString& key : Keys()) pictures.insert(key, Picture(key));
    return pictures;
  }();
  return list;
}

}  // namespace PanelArt
