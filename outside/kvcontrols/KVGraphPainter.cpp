#include "KVGraphPainter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>

#include "KVText.h"

namespace {
// Far-off coordinates make the raster engine slow; nothing beyond this is
// visible anyway.
double Clamp(double pPixel) { return std::clamp(pPixel, -1.0e5, 1.0e5); }

bool Missing(double pX, double pY) { return KVText::IsNoValue(pX) || KVText::IsNoValue(pY) || !std::isfinite(pX) || !std::isfinite(pY); }
}  // namespace

namespace KVGraphPainter {
std::vector<double> Ticks(double pLo, double pHi, int pMaxTicks) {
  std::vector<double> ticks;
  if (!(pHi > pLo) || pMaxTicks < 1) return ticks;
  const double rough = (pHi - pLo) / pMaxTicks;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= rough) break;
  }
  const double first = std::ceil(pLo / step - 1e-9);
  for (double k = first; k * step <= pHi + step * 1e-9; k += 1) {
    // k * step keeps the error of one multiplication; nudging -0 to 0.
    const double value = k * step;
    ticks.push_back(std::abs(value) < step * 1e-9 ? 0.0 : value);
  }
  return ticks;
}

QString TickText(double pValue, const QString& pFormat) {
  if (!pFormat.isEmpty()) return KVText::FormatDisplay(pValue, pFormat);
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(pValue, 'g', 10);
}

void DrawAxes(QPainter& pPainter, const KVPlotFrame& pFrame, const KVAxis& pX, const KVAxis& pY, bool pGridLines,
              const QColor& pGridColour) {
  const QRect& plot = pFrame.Plot;
  const QFontMetrics metrics = pPainter.fontMetrics();
  const QColor text = pPainter.pen().color();
  for (double tick : Ticks(pFrame.X0, pFrame.X1, std::max(2, plot.width() / 80))) {
    const double px = pFrame.Px(tick);
    if (pGridLines) {
      pPainter.setPen(pGridColour);
      pPainter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
    }
    pPainter.setPen(text);
    pPainter.drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom() + 4));
    const QString label = TickText(tick, pX.Format);
    pPainter.drawText(QPointF(px - metrics.horizontalAdvance(label) / 2.0, plot.bottom() + 6 + metrics.ascent()), label);
  }
  for (double tick : Ticks(pFrame.Y0, pFrame.Y1, std::max(2, plot.height() / 40))) {
    const double py = pFrame.Py(tick);
    if (pGridLines) {
      pPainter.setPen(pGridColour);
      pPainter.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
    }
    pPainter.setPen(text);
    pPainter.drawLine(QPointF(plot.left() - 4, py), QPointF(plot.left(), py));
    const QString label = TickText(tick, pY.Format);
    pPainter.drawText(QPointF(plot.left() - 6 - metrics.horizontalAdvance(label), py + metrics.ascent() / 2.0 - 1), label);
  }
  pPainter.setPen(text);
  pPainter.drawRect(plot);
  const QString xTitle = pX.Title();
  pPainter.drawText(QPointF(plot.center().x() - metrics.horizontalAdvance(xTitle) / 2.0,
                            plot.bottom() + 8 + metrics.height() + metrics.ascent()),
                    xTitle);
  pPainter.save();
  pPainter.translate(metrics.ascent() + 2, plot.center().y());
  pPainter.rotate(-90);
  const QString yTitle = pY.Title();
  pPainter.drawText(QPointF(-metrics.horizontalAdvance(yTitle) / 2.0, 0), yTitle);
  pPainter.restore();
}

QRectF BandRect(const KVPlotFrame& pFrame, const KVBand& pBand) {
  const QRectF plot(pFrame.Plot);
  auto open = [](double pBound) { return KVText::IsNoValue(pBound) || !std::isfinite(pBound); };
  const double left = open(pBand.X1) ? plot.left() : pFrame.Px(pBand.X1);
  const double right = open(pBand.X2) ? plot.right() + 1 : pFrame.Px(pBand.X2);
  const double bottom = open(pBand.Y1) ? plot.bottom() + 1 : pFrame.Py(pBand.Y1);
  const double top = open(pBand.Y2) ? plot.top() : pFrame.Py(pBand.Y2);
  // Bounds given the other way round mark the same range.
  return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized().intersected(plot.adjusted(0, 0, 1, 1));
}

void DrawBand(QPainter& pPainter, const KVPlotFrame& pFrame, const KVBand& pBand) {
  QColor colour = pBand.Colour;
  if (colour.alpha() == 255) colour.setAlpha(64);
  pPainter.fillRect(BandRect(pFrame, pBand), colour);
}

void DrawCurve(QPainter& pPainter, const KVPlotFrame& pFrame, const KVCurve& pCurve, int pFrom) {
  const int n = pCurve.Points();
  int first = std::max(0, pFrom - 1);
  int last = n - 1;
  if (first > last) return;
  QPolygonF line;
  auto flush = [&] {
    if (line.size() > 1) pPainter.drawPolyline(line);
    else if (line.size() == 1) pPainter.drawPoint(line.front());
    line.clear();
  };
  if (!pCurve.Sorted) {
    for (int i = first; i <= last; ++i) {
      if (Missing(pCurve.X[i], pCurve.Y[i])) {
        flush();
        continue;
      }
      line << QPointF(Clamp(pFrame.Px(pCurve.X[i])), Clamp(pFrame.Py(pCurve.Y[i])));
    }
    flush();
    return;
  }
  // Only the visible part, with one point beyond each side for the lines
  // that leave the plot.
  const auto begin = pCurve.X.begin();
  const int visibleFirst = static_cast<int>(std::lower_bound(begin, begin + n, pFrame.X0) - begin) - 1;
  const int visibleLast = static_cast<int>(std::upper_bound(begin, begin + n, pFrame.X1) - begin);
  first = std::max(first, visibleFirst);
  last = std::min(last, visibleLast);
  first = std::max(first, 0);
  line.reserve(4 * std::max(1, pFrame.Plot.width()) + 8);
  long column = LONG_MIN;
  double px = 0, yFirst = 0, yMin = 0, yMax = 0, yLast = 0;
  auto closeColumn = [&] {
    if (column == LONG_MIN) return;
    line << QPointF(px, yFirst);
    if (yMin != yFirst || yMax != yFirst) line << QPointF(px, yMin) << QPointF(px, yMax);
    if (yLast != yMax || yLast != yMin) line << QPointF(px, yLast);
    column = LONG_MIN;
  };
  for (int i = first; i <= last; ++i) {
    if (Missing(pCurve.X[i], pCurve.Y[i])) {
      closeColumn();
      flush();
      continue;
    }
    const double x = Clamp(pFrame.Px(pCurve.X[i]));
    const double y = Clamp(pFrame.Py(pCurve.Y[i]));
    const long c = static_cast<long>(std::floor(x));
    if (c != column) {
      closeColumn();
      column = c;
      px = x;
      yFirst = yMin = yMax = yLast = y;
    } else {
      yMin = std::min(yMin, y);
      yMax = std::max(yMax, y);
      yLast = y;
    }
  }
  closeColumn();
  flush();
}

QColor MapColour(double pFraction) {
  const double t = std::clamp(pFraction, 0.0, 1.0);
  static const QColor stops[] = {QColor(0, 0, 255), QColor(0, 255, 255), QColor(0, 255, 0), QColor(255, 255, 0),
                                 QColor(255, 0, 0)};
  const double scaled = t * 4;
  const int i = std::min(3, static_cast<int>(scaled));
  const double f = scaled - i;
  const QColor& a = stops[i];
  const QColor& b = stops[i + 1];
  return QColor(int(a.red() + f * (b.red() - a.red())), int(a.green() + f * (b.green() - a.green())),
                int(a.blue() + f * (b.blue() - a.blue())));
}

bool ValueAt(const KVCurve& pCurve, double pX, double& pValue) {
  const int n = pCurve.Points();
  if (n == 0 || !pCurve.Sorted) return false;
  const auto begin = pCurve.X.begin();
  const int hi = static_cast<int>(std::lower_bound(begin, begin + n, pX) - begin);
  if (hi >= n) return false;
  if (pCurve.X[hi] == pX) {
    pValue = pCurve.Y[hi];
    return !Missing(pX, pValue);
  }
  if (hi == 0) return false;
  const double x0 = pCurve.X[hi - 1], x1 = pCurve.X[hi], y0 = pCurve.Y[hi - 1], y1 = pCurve.Y[hi];
  if (Missing(x0, y0) || Missing(x1, y1)) return false;
  pValue = y0 + (pX - x0) / (x1 - x0) * (y1 - y0);
  return true;
}

void DrawColourMap(QPainter& pPainter, const KVPlotFrame& pFrame, const KVGraphData& pData) {
  std::vector<const KVCurve*> rows;
  double vMin = 0, vMax = 0;
  for (int i = 1; i <= pData.CurveCount(); ++i) {
    const KVCurve& curve = pData.Curve(i);
    if (!curve.HasData) continue;
    vMin = rows.empty() ? curve.YMin : std::min(vMin, curve.YMin);
    vMax = rows.empty() ? curve.YMax : std::max(vMax, curve.YMax);
    rows.push_back(&curve);
  }
  if (rows.empty() || pFrame.Plot.width() <= 0 || pFrame.Plot.height() <= 0) return;
  std::sort(rows.begin(), rows.end(), [](const KVCurve* a, const KVCurve* b) { return a->Z < b->Z; });
  const double span = vMax > vMin ? vMax - vMin : 1;
  QImage image(pFrame.Plot.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const int width = image.width();
  const int height = image.height();
  for (size_t k = 0; k < rows.size(); ++k) {
    const double z = rows[k]->Z;
    // Each row reaches halfway to its neighbours.
    const double below = k > 0 ? (rows[k - 1]->Z + z) / 2 : (rows.size() > 1 ? z - (rows[1]->Z - z) / 2 : z - 0.5);
    const double above =
        k + 1 < rows.size() ? (rows[k + 1]->Z + z) / 2 : (rows.size() > 1 ? z + (z - rows[k - 1]->Z) / 2 : z + 0.5);
    const int top = std::clamp(static_cast<int>(std::floor(pFrame.Py(above) - pFrame.Plot.top())), 0, height);
    const int bottom = std::clamp(static_cast<int>(std::ceil(pFrame.Py(below) - pFrame.Plot.top())), 0, height);
    if (bottom <= top) continue;
    for (int col = 0; col < width; ++col) {
      double value = 0;
      if (!ValueAt(*rows[k], pFrame.DataX(pFrame.Plot.left() + col + 0.5), value)) continue;
      const QRgb colour = MapColour((value - vMin) / span).rgb();
      for (int row = top; row < bottom; ++row) reinterpret_cast<QRgb*>(image.scanLine(row))[col] = colour;
    }
  }
  pPainter.drawImage(pFrame.Plot.topLeft(), image);
}
}  // namespace KVGraphPainter
