#pragma once
#include <vector>
#include <QColor>
#include <QRectF>
#include <QString>

// The curves, axes, cursor and selection of a graph, apart from drawing.
// Curves and axes are numbered from 1 (axis 1 the x axis, axis 2 the y axis).

// A curve thinned for drawing (KVGraphPainter::OutlineOf): per pixel column
// the lowest and the highest of the curve's points there, in the order they
// came (one point where they are equal), so a redraw draws about two line
// pieces per column whatever the number of points. x is in widget pixels, y
// in data units, so that a change of the y axis costs no new thinning.
struct KVOutline {
  std::vector<QPointF> Points;
  // Where each unbroken run of points begins in Points; missing points end
  // a run.
  std::vector<int> Runs;
  // What it was made from: the curve's present points and this x mapping.
  bool Valid = false;
  double X0 = 0, X1 = 0;
  int Left = 0, Width = 0;
  // How often it was made, for tests and the benchmark.
  int Made = 0;
};

struct KVCurve {
  QString Name;
  std::vector<double> X;
  std::vector<double> Y;
  // The curve's place on the y axis in the colour map.
  double Z = 0;
  // X never decreases over the drawn points, so the drawing can look up
  // the visible part and thin it per pixel column.
  bool Sorted = true;
  // Extent of the drawn points; HasData is false without any.
  bool HasData = false;
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0;

  // The drawing's thinned copy, kept while the points and the x mapping
  // stay; new points drop it.
  mutable KVOutline Outline;

  // Points are drawn only where both X and Y have an item: while a curve
  // grows, X may already hold the whole grid.
  int Points() const { return static_cast<int>(std::min(X.size(), Y.size())); }
};

// A range marked behind the curves (a limit band). A bound that holds the
// missing-value marker is open: the band reaches the plot's edge there.
struct KVBand {
  double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
  QColor Colour;
};

struct KVAxis {
  QString Caption;
  QString Unit;
  QString Format;
  double Min = 0;  // the set ends
  double Max = 1;
  bool AutoMax = false;
  QString Title() const { return Unit.isEmpty() ? Caption : Caption + QStringLiteral(" [") + Unit + QStringLiteral("]"); }
};

class KVGraphData {
 public:
  enum class Mode { Curves = 0, ColourMap = 1 };
  // The share of the shown range left above the highest point under AutoMax.
  static constexpr double kAutoMaxHeadroom = 0.05;

  int AddCurve(const QString& pName);
  void Clear();
  int CurveCount() const { return static_cast<int>(mCurves.size()); }
  // 1-based; other numbers fail with 9.
  const KVCurve& Curve(int pIndex) const;
  // Takes the pairs; returns true when the curve only grew, its points so
  // far unchanged (the drawing may then add the new part alone).
  bool SetCurveData(int pIndex, std::vector<double> pX, std::vector<double> pY);
  void SetCurveZ(int pIndex, double pZ);

  // Bands are apart from the curves: Clear keeps them. Numbered from 1;
  // other numbers fail with 9.
  int AddBand(const KVBand& pBand);
  void ClearBands() { mBands.clear(); }
  int BandCount() const { return static_cast<int>(mBands.size()); }
  const KVBand& Band(int pIndex) const;
  const std::vector<KVBand>& Bands() const { return mBands; }

  // Axis 1 or 2; other numbers fail with 9.
  KVAxis& Axis(int pAxis);
  const KVAxis& Axis(int pAxis) const;
  // Setting an end leaves any zoom or automatic scaling of that axis, so
  // the graph shows what was set.
  void SetAxisMin(int pAxis, double pValue);
  void SetAxisMax(int pAxis, double pValue);
  void SetAutoMax(int pAxis, bool pOn);

  // The ends the graph shows now: the set ends, the maximum following the
  // data with AutoMax (and kAutoMaxHeadroom of the range above it), the
  // data's extent after AutoScale, or the zoom.
  void PresentEnds(int pAxis, double& pMin, double& pMax) const;
  // The extent of every curve's points on an axis (on axis 2 the curves'
  // places in the colour map); false without data.
  bool DataExtent(int pAxis, double& pMin, double& pMax) const;
  void AutoScale(int pAxis);
  void ZoomTo(const QRectF& pData);
  // Scales the shown ranges about their centres (0.5 halves them).
  void ZoomBy(double pFactor);
  void FullView();
  bool Zoomed() const { return mZoomed; }

  Mode GetMode() const { return mMode; }
  void SetMode(Mode pMode) { mMode = pMode; }

  bool CursorShown(int pAxis) const { return mCursorShown[AxisSlot(pAxis)]; }
  void ShowCursor(int pAxis, bool pShow);
  double CursorPos(int pAxis) const { return mCursorPos[AxisSlot(pAxis)]; }
  void SetCursorPos(int pAxis, double pPos) { mCursorPos[AxisSlot(pAxis)] = pPos; }

  // Selected curves in the order they were selected.
  const std::vector<int>& Selected() const { return mSelected; }
  bool IsSelected(int pIndex) const;
  void Select(int pIndex, bool pAdd);
  void Deselect(int pIndex);
  void ClearSelection() { mSelected.clear(); }

 private:
  static int AxisSlot(int pAxis);
  static void Measure(KVCurve& pCurve);

  std::vector<KVCurve> mCurves;
  std::vector<KVBand> mBands;
  KVAxis mAxes[2];
  bool mAutoScaled[2] = {false, false};
  bool mZoomed = false;
  QRectF mZoom;
  Mode mMode = Mode::Curves;
  bool mCursorShown[2] = {false, false};
  double mCursorPos[2] = {0, 0};
  std::vector<int> mSelected;
};
