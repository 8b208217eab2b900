#pragma once
#include <memory>
#include <vector>
#include <QImage>
#include <QPointer>
#include <QString>

#include "KVControl.h"
#include "KVGraphData.h"
#include "KVGraphPainter.h"

class CVector;
class KVGraphAxes;
class KVGraphSelection;
class KVGraphSetupDialog;

// An x-y graph of named curves (see KVGraphData for curves, axes, present
// ends, cursor and selection). Curves count from 1; axis 1 is x, axis 2 y.
//
// Drawing goes to a cached picture. It is drawn again when something
// changes, except that a curve which only grew, while the present ends stay,
// has just its new part drawn onto the picture, and a new curve, which has
// no points yet, just its legend line. Redraw(false) holds the picture until
// Redraw(true).
//
// Commands (DoCommand, the popup menu and the graph toolbar use the same
// texts; the popup code's bits choose which the popup offers; "Name=True"
// or "Name=False" sets a toggle, the plain name flips it):
//   bit 5 (32)  "AutoScaleX", "AutoScaleY"  the axis spans the data
//   bit 4 (16)  "ScaleXY"   the next drag with the left button zooms into
//                           its rectangle; "FullView" back to the set axes
//               "ZoomIn", "ZoomOut"         halve or double the shown ranges
//   bit 6 (64)  "ShowCursorX", "ShowCursorY"  the cursors
//   bit 7 (128) "AddText"   asks for a text and puts it at the x cursor (the
//                           middle without one); "LabelPeaks" the second
//                           request, answered by AnswerRequestB, which labels
//                           the highest point of each selected curve (of
//                           every curve without a selection)
//   bit 8 (256) "Delete"    removes texts and peak labels
//   bit 3 (8)   "Copy"      the graph as a picture onto the clipboard
//   bit 0 (1)   "Setup"     the first request, answered by AnswerRequestA,
//                           which opens the axes setup
//   bit 2 (4)   "ToTable"   asks the host to show the table
// Unknown commands are ignored.
class KVGraph : public CKVControl {
  Q_OBJECT
 public:
  enum class Selection { None = 0, Single = 1, Multiple = 2 };
  enum PopupBits {
    PopupSetup = 1,
    PopupToTable = 4,
    PopupCopy = 8,
    PopupScale = 16,
    PopupAutoScale = 32,
    PopupCursor = 64,
    PopupText = 128,
    PopupDelete = 256
  };
  struct Label {
    double X;
    double Y;
    QString Text;
  };

  explicit KVGraph(QWidget* pParent = nullptr);
  ~KVGraph() override;

  const KVGraphData& Data() const { return mData; }

  void Clear();
  int AddCurve(const QString& pName);
  void SetCurveData(int pCurve, std::vector<double> pX, std::vector<double> pY);
  void SetCurveData(int pCurve, const CVector& pX, const CVector& pY);
  QString CurveID(int pCurve) const { return mData.Curve(pCurve).Name; }
  int CurveCount() const { return mData.CurveCount(); }
  // The curve's place on the y axis of the colour map; by default the number
  // in parentheses that ends its name, otherwise its index.
  void SetCurveZ(int pCurve, double pZ);

  // Limit bands: translucent rectangles behind the curves, kept apart from
  // them (Clear leaves them). A bound of CConvert::NoValue() is open, the
  // band then reaches the plot's edge on that side. AddBand returns the
  // band's number, counted from 1.
  int AddBand(double pX1, double pX2, double pY1, double pY2, const QColor& pColour);
  void ClearBands();
  int BandCount() const { return mData.BandCount(); }
  const KVBand& Band(int pIndex) const { return mData.Band(pIndex); }

  bool RedrawEnabled() const { return !mSuspended; }
  void SetRedraw(bool pOn);

  void SetAxisCaption(int pAxis, const QString& pCaption);
  void SetAxisUnit(int pAxis, const QString& pUnit);
  void SetAxisFormat(int pAxis, const QString& pFormat);
  // The set ends, not the present ones (see Axes).
  double AxisMin(int pAxis) const { return mData.Axis(pAxis).Min; }
  double AxisMax(int pAxis) const { return mData.Axis(pAxis).Max; }
  void SetAxisMin(int pAxis, double pValue);
  void SetAxisMax(int pAxis, double pValue);
  bool AutoMax(int pAxis) const { return mData.Axis(pAxis).AutoMax; }
  void SetAutoMax(int pAxis, bool pOn);
  std::shared_ptr<KVGraphAxes> Axes() const;
  void PresentEnds(int pAxis, double& pMin, double& pMax) const { mData.PresentEnds(pAxis, pMin, pMax); }

  bool ShowCursor(int pAxis) const { return mData.CursorShown(pAxis); }
  void SetShowCursor(int pAxis, bool pShow);
  double CursorPos(int pAxis) const { return mData.CursorPos(pAxis); }
  void SetCursorPos(int pAxis, double pPos);

  std::shared_ptr<KVGraphSelection> CurrentSelection() const;
  // Selects a curve as a click does: alone, or added with pAdd when the
  // selection mode allows several.
  void SelectCurve(int pCurve, bool pAdd = false);
  void ClearSelection();
  Selection SelectionMode() const { return mSelection; }
  void SetSelectionMode(Selection pMode);
  bool ZoomEnabled() const { return mZoomEnabled; }
  void SetZoomEnabled(bool pOn) { mZoomEnabled = pOn; }
  bool ZoomArmed() const { return mZoomArmed; }

  // Design settings of the look.
  // 0 no legend, 1 right of the plot, 2 below it.
  int LegendPosition() const { return mLegend; }
  void SetLegendPosition(int pPosition);
  void SetGridLines(bool pOn);
  void SetGridColour(const QColor& pColour);
  void SetBackground(const QColor& pColour);
  // Colours of the curves in turn; the first curve takes the first.
  void SetCurveColours(const QList<QColor>& pColours);
  QColor CurveColour(int pCurve) const;
  // 0 curves, 1 colour map (each curve a band at its place on the y axis).
  int DisplayMode() const { return static_cast<int>(mData.GetMode()); }
  void SetDisplayMode(int pMode);

  int PopupCode() const { return mPopupCode; }
  void SetPopupCode(int pCode) { mPopupCode = pCode; }
  bool PopupEnabled() const { return mPopupEnabled; }
  void SetPopupEnabled(bool pOn) { mPopupEnabled = pOn; }
  QStringList PopupCommands() const;

  bool DoCommand(QString& pCommand);
  void AnswerRequestA();
  void AnswerRequestB();
  const std::vector<Label>& Labels() const { return mLabels; }
  KVGraphSetupDialog* SetupDialog() const;

  // Where the plot lies and what it shows now.
  KVPlotFrame Frame() const;
  // The curve within a few pixels of a point of the widget, 0 for none.
  int CurveAt(const QPoint& pAt) const;
  // How often the whole picture and only a part (a curve's growth, a new
  // curve's legend line) were drawn.
  int FullRenders() const { return mFullRenders; }
  int PartialRenders() const { return mPartialRenders; }
  // Draws what needs drawing now (a paint does the same).
  void Render();

 Q_SIGNALS:
  void ShowTableRequested();
  void RequestA();
  void RequestB();
  void SelectionChanged();
  void CursorMoved(int pAxis, double pPos);

 protected:
  void paintEvent(class QPaintEvent* pEvent) override;
  void resizeEvent(class QResizeEvent* pEvent) override;
  void mousePressEvent(class QMouseEvent* pEvent) override;
  void mouseMoveEvent(class QMouseEvent* pEvent) override;
  void mouseReleaseEvent(class QMouseEvent* pEvent) override;
  void mouseDoubleClickEvent(class QMouseEvent* pEvent) override;
  void keyPressEvent(class QKeyEvent* pEvent) override;
  void contextMenuEvent(class QContextMenuEvent* pEvent) override;

 private:
  void Changed();
  void RenderFull();
  void DrawLegend(QPainter& pPainter, const KVPlotFrame& pFrame) const;
  // One curve's line of the legend; false where the legend has no room
  // for it (nor for any later curve).
  bool DrawLegendEntry(QPainter& pPainter, const KVPlotFrame& pFrame, int pCurve) const;
  // The cached picture shows the curves as they are and may take a part
  // drawn onto it.
  bool CacheCurrent() const;
  static QRect CurveClip(const KVPlotFrame& pFrame);
  void MoveCursorsTo(const QPoint& pAt);
  void Notify(const char* pEvent);
  void AddText();
  void DefineMembers();

  KVGraphData mData;
  bool mSuspended = false;
  bool mDirty = true;
  QImage mCache;
  KVPlotFrame mCacheFrame;
  // Drawing memory kept between drawings: the thinned new part of a growing
  // curve and the points of the curve being drawn in pixels.
  KVOutline mGrowth;
  std::vector<QPointF> mPixels;
  int mFullRenders = 0;
  int mPartialRenders = 0;

  Selection mSelection = Selection::Single;
  bool mZoomEnabled = true;
  bool mZoomArmed = false;
  bool mDraggingCursor = false;
  bool mRubberBand = false;
  QPoint mBandStart;
  QPoint mBandEnd;

  int mLegend = 0;
  bool mGridLines = false;
  QColor mGridColour = QColor(224, 224, 224);
  QColor mBackground = Qt::white;
  QList<QColor> mColours;
  int mPopupCode = 0;
  bool mPopupEnabled = true;
  std::vector<Label> mLabels;
  QPointer<KVGraphSetupDialog> mSetup;
};
