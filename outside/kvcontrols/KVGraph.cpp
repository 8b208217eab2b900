/*
 * Draws curves, bands, text labels, cursors and a legend from mData into the cached image mCache.
 * It also lets the user pick curves, drag cursors, zoom with a rubber band and run popup commands.
 * Changes to the data, axes and look go through Changed, which marks the picture dirty. paintEvent
 * calls Render, which redraws the whole picture only when it is dirty, resized or missing, then
 * paints the cursors and the band over it. AddCurve and SetCurveData instead draw just the new
 * legend entry or the new points into the picture when its frame and ends still hold, counted in
 * mPartialRenders against mFullRenders. The host reaches the same operations by name through
 * DefineMembers, and every event is emitted as a signal and raised to the host.
 */
#include "KVGraph.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "kvbase/CErrorService.h"
#include "kvbase/CVector.h"
#include "KVGraphAxes.h"
#include "KVGraphSetupDialog.h"
#include "KVPopup.h"
#include "KVText.h"
#include "platform/UserPrompt.h"

namespace {
// How near a click must come to a curve to pick it, in pixels.
constexpr double kPickDistance = 4.0;

// Menu order follows the graph toolbar.
const KVPopupItem kGraphPopupItems[] = {
    {KVGraph::PopupAutoScale, "AutoScaleX", "Auto Scale X"},
    {KVGraph::PopupAutoScale, "AutoScaleY", "Auto Scale Y"},
    {KVGraph::PopupScale, "ScaleXY", "Zoom"},
    {KVGraph::PopupScale, "FullView", "Full View"},
    {KVGraph::PopupCursor, "ShowCursorX", "Cursor X"},
    {KVGraph::PopupCursor, "ShowCursorY", "Cursor Y"},
    {KVGraph::PopupText, "AddText", "Add Text..."},
    {KVGraph::PopupText, "LabelPeaks", "Label Peaks"},
    {KVGraph::PopupDelete, "Delete", "Delete Texts"},
    {KVGraph::PopupCopy, "Copy", "Copy Graph"},
    {KVGraph::PopupSetup, "Setup", "Setup Graph..."},
    {KVGraph::PopupToTable, "ToTable", "Display as Table"},
};

// Projects P onto AB, clamping the fraction to 0 to 1, and measures to that point. For example,
// with A(0,0) and B(10,0), P(5,3) gives t 0.5 and distance 3, while P(-4,3) clamps to A and gives
// 5. A segment of zero length measures to A.
double SegmentDistance(const QPointF& pP, const QPointF& pA, const QPointF& pB) {
  const QPointF ab = pB - pA;
  const double length2 = QPointF::dotProduct(ab, ab);
  const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(pP - pA, ab) / length2, 0.0, 1.0) : 0.0;
  const QPointF nearest = pA + t * ab;
  return std::hypot(pP.x() - nearest.x(), pP.y() - nearest.y());
}
}  // namespace

// Strong focus lets the arrow keys and Escape reach keyPressEvent. Without mouse tracking,
// mouseMoveEvent comes only while a button is held, which is when bands and cursors are dragged.
// paintEvent covers every pixel, from the picture or with the background, so Qt need not clear
// first.
KVGraph::KVGraph(QWidget* pParent) : CKVControl(pParent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Ten colours, used in turn by CurveColour from curve 1 on.
  mColours = {QColor(0, 0, 255),   QColor(220, 0, 0),    QColor(0, 150, 0),  QColor(200, 120, 0), QColor(150, 0, 180),
              QColor(0, 160, 170), QColor(120, 80, 40), QColor(255, 0, 200), QColor(90, 90, 90), QColor(120, 170, 0)};
  DefineMembers();
}

KVGraph::~KVGraph() = default;

// Indexed properties pass their number straight to mData, as an axis (1 is X and 2 is Y, as the
// rest of this code uses them) or, for CurveID, which has no setter, as a curve.
void KVGraph::DefineMembers() {
  DefineIndexedProperty("AxisCaption", [this](int a) { return Variant(mData.Axis(a).Caption); },
                        [this](int a, const Variant& v) { SetAxisCaption(a, v.ToString()); });
  DefineIndexedProperty("AxisUnit", [this](int a) { return Variant(mData.Axis(a).Unit); },
                        [this](int a, const Variant& v) { SetAxisUnit(a, v.ToString()); });
  DefineIndexedProperty("AxisFormat", [this](int a) { return Variant(mData.Axis(a).Format); },
                        [this](int a, const Variant& v) { SetAxisFormat(a, v.ToString()); });
  DefineIndexedProperty("AxisMin", [this](int a) { return Variant(AxisMin(a)); },
                        [this](int a, const Variant& v) { SetAxisMin(a, v.ToDouble()); });
  DefineIndexedProperty("AxisMax", [this](int a) { return Variant(AxisMax(a)); },
                        [this](int a, const Variant& v) { SetAxisMax(a, v.ToDouble()); });
  DefineIndexedProperty("AutoMax", [this](int a) { return Variant(AutoMax(a)); },
                        [this](int a, const Variant& v) { SetAutoMax(a, v.ToBool()); });
  DefineIndexedProperty("ShowCursor", [this](int a) { return Variant(ShowCursor(a)); },
                        [this](int a, const Variant& v) { SetShowCursor(a, v.ToBool()); });
  DefineIndexedProperty("CursorPos", [this](int a) { return Variant(CursorPos(a)); },
                        [this](int a, const Variant& v) { SetCursorPos(a, v.ToDouble()); });
  DefineIndexedProperty("CurveID", [this](int c) { return Variant(CurveID(c)); });
  DefineMethod("Clear", [this](Args&) {
    Clear();
    return Variant();
  });
  DefineMethod("AddCurve", [this](Args& a) {
    RequireArgs(a, 1);
    return Variant(int32_t(AddCurve(a[0].ToString())));
  });
  DefineMethod("SetCurveData", [this](Args& a) {
    RequireArgs(a, 3);
    // The curve number comes first, then the X and Y vectors as object references; anything that
    // is not a CVector goes to CErrorService as a type mismatch.
    auto x = a[1].ToObjectAs<CVector>();
    auto y = a[2].ToObjectAs<CVector>();
    if (!x || !y) CErrorService::Check(PlatformError::TypeMismatch);
    SetCurveData(a[0].ToLong(), *x, *y);
    return Variant();
  });
  DefineMethod("AddBand", [this](Args& a) {
    RequireArgs(a, 5);
    // The colour comes as the window system's colour number, red in the low byte.
    const auto colour = static_cast<uint32_t>(a[4].ToLong());
    // For example, 255 gives red 255, green 0, blue 0, while 0xFF0000 gives blue.
    return Variant(int32_t(AddBand(a[0].ToDouble(), a[1].ToDouble(), a[2].ToDouble(), a[3].ToDouble(),
                                   QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF))));
  });
  DefineMethod("ClearBands", [this](Args&) {
    ClearBands();
    return Variant();
  });
  DefineProperty("BandCount", [this](Args&) { return Variant(int32_t(BandCount())); });
  DefineProperty("CurveCount", [this](Args&) { return Variant(int32_t(CurveCount())); });
  DefineProperty("Redraw", [this](Args&) { return Variant(RedrawEnabled()); },
                 [this](Args&, const Variant& v) { SetRedraw(v.ToBool()); });
  DefineProperty("Axes", [this](Args&) { return Variant(Variant::ObjectRef(Axes())); });
  DefineProperty("Selection", [this](Args&) { return Variant(Variant::ObjectRef(CurrentSelection())); });
  DefineProperty("PopupCode", [this](Args&) { return Variant(int32_t(PopupCode())); },
                 [this](Args&, const Variant& v) { SetPopupCode(v.ToLong()); });
  DefineProperty("EnablePopup", [this](Args&) { return Variant(PopupEnabled()); },
                 [this](Args&, const Variant& v) { SetPopupEnabled(v.ToBool()); });
  DefineProperty("DisplayMode", [this](Args&) { return Variant(int32_t(DisplayMode())); },
                 [this](Args&, const Variant& v) { SetDisplayMode(v.ToLong()); });
  DefineProperty("LegendPosition", [this](Args&) { return Variant(int32_t(LegendPosition())); },
                 [this](Args&, const Variant& v) { SetLegendPosition(v.ToLong()); });
  DefineMethod("DoCommand", [this](Args& a) {
    RequireArgs(a, 1);
    QString command = a[0].ToString();
    const bool known = DoCommand(command);
    // The command goes back through the first argument, as DoCommand takes it by reference; the
    // result says whether the name was known.
    a[0] = Variant(command);
    return Variant(known);
  });
  DefineMethod("AnswerRequestA", [this](Args&) {
    AnswerRequestA();
    return Variant();
  });
  DefineMethod("AnswerRequestB", [this](Args&) {
    AnswerRequestB();
    return Variant();
  });
}

// This only marks and schedules: the whole picture is made at the next paint, so many changes in a
// row cost one render.
void KVGraph::Changed() {
  mDirty = true;
  update();
}

void KVGraph::Notify(const char* pEvent) { RaiseEvent(QString::fromLatin1(pEvent)); }

void KVGraph::Clear() {
  // The selection is read before clearing, so a graph with nothing selected raises no
  // SelectionChanged.
  const bool hadSelection = !mData.Selected().empty();
  mData.Clear();
  mLabels.clear();
  Changed();
  if (hadSelection) {
    Q_EMIT SelectionChanged();
    Notify("SelectionChanged");
  }
}

// A new curve only draws its legend entry into the picture while the frame is unchanged. With the
// legend below, the fourth curve needs a second row ((4 + 2) / 3 = 2 against (3 + 2) / 3 = 1),
// which makes the plot shorter, so the whole picture is made instead.
int KVGraph::AddCurve(const QString& pName) {
  const bool cacheCurrent = CacheCurrent();
  const KVPlotFrame frame = mCacheFrame;
  const int index = mData.AddCurve(pName);
  // A curve without points changes neither the ends nor the plot, only
  // the legend: a map adding curve after curve must not cost a whole
  // picture of every curve so far for each one.
  if (cacheCurrent && Frame() == frame) {
    QPainter painter(&mCache);
    painter.setFont(font());
    DrawLegendEntry(painter, frame, index);
    ++mPartialRenders;
    update();
    return index;
  }
  Changed();
  return index;
}

void KVGraph::SetCurveData(int pCurve, const CVector& pX, const CVector& pY) { SetCurveData(pCurve, pX.Values(), pY.Values()); }

void KVGraph::SetCurveData(int pCurve, std::vector<double> pX, std::vector<double> pY) {
  // Without a picture to draw into (redraw off, say) the whole picture is
  // made anew anyway: the ends, which walk every curve, need not be known,
  // as thousands of curves shown at once would feel.
  if (!CacheCurrent()) {
    mData.SetCurveData(pCurve, std::move(pX), std::move(pY));
    Changed();
    return;
  }
  // The point count and the present ends are read before the data changes. Thin then starts at the
  // old last point, before - 1, so the new stretch joins the line already drawn.
  const int before = mData.Curve(pCurve).Points();
  double x0, x1, y0, y1;
  mData.PresentEnds(1, x0, x1);
  mData.PresentEnds(2, y0, y1);
  // The first points of a curve that had none are its growth too, where no
  // later curve, which the whole picture draws over it, has points yet.
  bool grew = mData.SetCurveData(pCurve, std::move(pX), std::move(pY));
  if (before == 0) {
    grew = true;
    for (int later = pCurve + 1; grew && later <= mData.CurveCount(); ++later) grew = mData.Curve(later).Points() == 0;
  }
  double nx0, nx1, ny0, ny1;
  mData.PresentEnds(1, nx0, nx1);
  mData.PresentEnds(2, ny0, ny1);
  // Any change of the ends moves every point's pixel, so the old picture can stand only while they
  // hold. Replaced data that SetCurveData reports as no growth also needs the whole picture.
  const bool sameEnds = x0 == nx0 && x1 == nx1 && y0 == ny0 && y1 == ny1;
  if (grew && sameEnds) {
    // Only the new part: a growing measurement must not cost a whole
    // picture per batch of points.
    QPainter painter(&mCache);
    // The pen width, the clip and the lack of antialiasing match RenderFull, whose painter leaves
    // antialiasing off by default, so new and old parts look alike.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(CurveClip(mCacheFrame));
    painter.setPen(QPen(CurveColour(pCurve), mData.IsSelected(pCurve) ? 2 : 1));
    const KVCurve& curve = mData.Curve(pCurve);
    // The thinned points go into the member mGrowth, which is kept between calls, and are drawn
    // from there.
    KVGraphPainter::Thin(mCacheFrame, curve, before - 1, curve.Points() - 1, mGrowth);
    KVGraphPainter::DrawOutline(painter, mCacheFrame, mGrowth, mPixels);
    ++mPartialRenders;
    update();
    return;
  }
  Changed();
}

int KVGraph::AddBand(double pX1, double pX2, double pY1, double pY2, const QColor& pColour) {
  // Bands lie under the curves, so a new one needs the whole picture.
  const int index = mData.AddBand(KVBand{pX1, pX2, pY1, pY2, pColour});
  Changed();
  return index;
}

void KVGraph::ClearBands() {
  // With no bands there is nothing to clear and no redraw.
  if (mData.BandCount() == 0) return;
  mData.ClearBands();
  Changed();
}

void KVGraph::SetCurveZ(int pCurve, double pZ) {
  mData.SetCurveZ(pCurve, pZ);
  Changed();
}

void KVGraph::SetRedraw(bool pOn) {
  // While suspended, Render keeps the last picture and paintEvent places the cursors by
  // mCacheFrame. Turning redraw back on makes the whole picture once.
  mSuspended = !pOn;
  if (pOn) Changed();
}

// Every axis setter goes through Changed, since the ticks, the captions and every curve's pixels
// depend on the axes.
void KVGraph::SetAxisCaption(int pAxis, const QString& pCaption) {
  mData.Axis(pAxis).Caption = pCaption;
  Changed();
}

void KVGraph::SetAxisUnit(int pAxis, const QString& pUnit) {
  mData.Axis(pAxis).Unit = pUnit;
  Changed();
}

void KVGraph::SetAxisFormat(int pAxis, const QString& pFormat) {
  mData.Axis(pAxis).Format = pFormat;
  Changed();
}

void KVGraph::SetAxisMin(int pAxis, double pValue) {
  mData.SetAxisMin(pAxis, pValue);
  Changed();
}

void KVGraph::SetAxisMax(int pAxis, double pValue) {
  mData.SetAxisMax(pAxis, pValue);
  Changed();
}

void KVGraph::SetAutoMax(int pAxis, bool pOn) {
  mData.SetAutoMax(pAxis, pOn);
  Changed();
}

std::shared_ptr<KVGraphAxes> KVGraph::Axes() const { return std::make_shared<KVGraphAxes>(mData); }

void KVGraph::SetShowCursor(int pAxis, bool pShow) {
  // Cursors are drawn over the picture in paintEvent, so showing or moving one costs no render.
  mData.ShowCursor(pAxis, pShow);
  update();
}

void KVGraph::SetCursorPos(int pAxis, double pPos) {
  mData.SetCursorPos(pAxis, pPos);
  update();
}

std::shared_ptr<KVGraphSelection> KVGraph::CurrentSelection() const {
  // A new selection object is built from the list of selected curves at each call.
  return std::make_shared<KVGraphSelection>(mData.Selected());
}

void KVGraph::SelectCurve(int pCurve, bool pAdd) {
  // With selection off, picks are ignored. Adding to the selection needs both the request and
  // Multiple mode; otherwise Select is told not to add.
  if (mSelection == Selection::None) return;
  mData.Select(pCurve, pAdd && mSelection == Selection::Multiple);
  Changed();
  Q_EMIT SelectionChanged();
  Notify("SelectionChanged");
}

void KVGraph::ClearSelection() {
  if (mData.Selected().empty()) return;
  mData.ClearSelection();
  Changed();
  Q_EMIT SelectionChanged();
  Notify("SelectionChanged");
}

void KVGraph::SetSelectionMode(Selection pMode) {
  // Turning selection off clears it, and Single keeps only the first of several selected curves.
  mSelection = pMode;
  if (pMode == Selection::None) {
    mData.ClearSelection();
  } else if (pMode == Selection::Single && mData.Selected().size() > 1) {
    const int keep = mData.Selected().front();
    mData.Select(keep, false);
  }
  Changed();
}

void KVGraph::SetLegendPosition(int pPosition) {
  mLegend = pPosition;
  Changed();
}

void KVGraph::SetGridLines(bool pOn) {
  mGridLines = pOn;
  Changed();
}

void KVGraph::SetGridColour(const QColor& pColour) {
  mGridColour = pColour;
  Changed();
}

void KVGraph::SetBackground(const QColor& pColour) {
  mBackground = pColour;
  Changed();
}

void KVGraph::SetCurveColours(const QList<QColor>& pColours) {
  // An empty list is ignored, which keeps CurveColour's modulo from dividing by zero.
  if (pColours.isEmpty()) return;
  mColours = pColours;
  Changed();
}

// Curves count from 1: with ten colours, curve 11 takes (11 - 1) % 10 = 0, the first colour again.
QColor KVGraph::CurveColour(int pCurve) const { return mColours[(pCurve - 1) % mColours.size()]; }

void KVGraph::SetDisplayMode(int pMode) {
  // 1 means colour map and any other number means curves. A colour map is always drawn whole,
  // because CacheCurrent refuses it.
  mData.SetMode(pMode == 1 ? KVGraphData::Mode::ColourMap : KVGraphData::Mode::Curves);
  Changed();
}

QStringList KVGraph::PopupCommands() const {
  if (!mPopupEnabled) return QStringList();
  // Zooming is a design choice; without it the popup leaves it out.
  return KVPopup::Commands(kGraphPopupItems, mZoomEnabled ? mPopupCode : mPopupCode & ~PopupScale);
}

// A command may come as "Name=state". The name is compared without regard to case. The state
// matters only to the cursor commands, which read it as a Boolean; a bare name flips the cursor.
// Names not handled here return false, and the command text is left as it came.
bool KVGraph::DoCommand(QString& pCommand) {
  const QString command = pCommand.section('=', 0, 0).trimmed();
  const QString state = pCommand.contains('=') ? pCommand.section('=', 1).trimmed() : QString();
  auto is = [&command](const char* pName) { return command.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0; };
  auto toggle = [&state](bool pNow) {
    bool value = !pNow;
    if (!state.isEmpty()) KVText::ParseBool(state, QString(), value);
    return value;
  };
  if (is("AutoScaleX") || is("AutoScaleY")) {
    mData.AutoScale(is("AutoScaleX") ? 1 : 2);
    Changed();
  } else if (is("ScaleXY")) {
    // Zoom is armed only when zooming is enabled; the next left press then starts a rubber band.
    mZoomArmed = mZoomEnabled;
  } else if (is("FullView")) {
    mZoomArmed = false;
    mData.FullView();
    Changed();
  } else if (is("ZoomIn") || is("ZoomOut")) {
    // ZoomIn passes 0.5 and ZoomOut 2.0 to ZoomBy. With zooming disabled, only a redraw follows.
    if (mZoomEnabled) mData.ZoomBy(is("ZoomIn") ? 0.5 : 2.0);
    Changed();
  } else if (is("ShowCursorX") || is("ShowCursorY")) {
    const int axis = is("ShowCursorX") ? 1 : 2;
    SetShowCursor(axis, toggle(ShowCursor(axis)));
  } else if (is("AddText")) {
    AddText();
  } else if (is("LabelPeaks")) {
    // Labelling peaks and the setup are left to whoever answers the request, by signal or host
    // event. AnswerRequestB and AnswerRequestA are the graph's own answers.
    Q_EMIT RequestB();
    Notify("RequestB");
  } else if (is("Delete")) {
    mLabels.clear();
    Changed();
  } else if (is("Copy")) {
    // Render brings the picture up to date first. With no picture at all, as while redraw is off
    // before any render, the widget is grabbed instead.
    Render();
    QImage picture = mCache.isNull() ? grab().toImage() : mCache.copy();
    QApplication::clipboard()->setImage(picture);
  } else if (is("Setup")) {
    Q_EMIT RequestA();
    Notify("RequestA");
  } else if (is("ToTable")) {
    Q_EMIT ShowTableRequested();
    Notify("ShowTable");
  } else {
    return false;
  }
  return true;
}

// An empty or cancelled text adds nothing. The label stands at the shown cursors, or else at the
// middle of the present ends: X ends of 400 and 700 with no X cursor put it at 550.
void KVGraph::AddText() {
  TextInputRequest request;
  request.Owner = this;
  request.Title = tr("Add Text");
  request.Label = tr("Text");
  const std::optional<QString> text = CUserPrompt::Instance().InputText(request);
  if (!text || text->isEmpty()) return;
  double x0, x1, y0, y1;
  mData.PresentEnds(1, x0, x1);
  mData.PresentEnds(2, y0, y1);
  const double x = ShowCursor(1) ? CursorPos(1) : (x0 + x1) / 2;
  const double y = ShowCursor(2) ? CursorPos(2) : (y0 + y1) / 2;
  mLabels.push_back(Label{x, y, *text});
  Changed();
}

KVGraphSetupDialog* KVGraph::SetupDialog() const { return mSetup; }

void KVGraph::AnswerRequestA() {
  // The dialog is made once and kept in mSetup. A hidden one reloads before it shows; a visible
  // one is only raised.
  if (!mSetup)
    mSetup = new KVGraphSetupDialog(*this);
  else if (!mSetup->isVisible())
    mSetup->Load();  // the graph may have been scaled since it was last open
  mSetup->show();
  mSetup->raise();
}

// Peaks are labelled on the selected curves, or on all curves when none is selected. Curves
// without data and points holding the missing value are skipped. For example, Y values 1, 5, 5 at
// X 10, 20, 30 put one label at X 20, with its text in the X axis format.
void KVGraph::AnswerRequestB() {
  std::vector<int> curves = mData.Selected();
  if (curves.empty())
    for (int i = 1; i <= mData.CurveCount(); ++i) curves.push_back(i);
  for (int index : curves) {
    const KVCurve& curve = mData.Curve(index);
    if (!curve.HasData) continue;
    // The highest point; the first of equal ones.
    int peak = -1;
    for (int i = 0; i < curve.Points(); ++i) {
      const double y = curve.Y[i];
      if (KVText::IsNoValue(y) || KVText::IsNoValue(curve.X[i])) continue;
      if (peak < 0 || y > curve.Y[peak]) peak = i;
    }
    if (peak >= 0) mLabels.push_back(Label{curve.X[peak], curve.Y[peak], KVGraphPainter::TickText(curve.X[peak], mData.Axis(1).Format)});
  }
  Changed();
}

// Margins are in pixels. The left one holds a tick text as wide as "-000.0000" plus a line's
// height and 10. The bottom holds two lines of text plus 14. The right holds half the last X label
// plus 2, at least 12, so a label 40 wide gives 22. A legend beside adds 130 on the right, and one
// below adds a line per row, up to four rows of three. The plot is kept at least one pixel each
// way.
KVPlotFrame KVGraph::Frame() const {
  const QFontMetrics metrics(font());
  KVPlotFrame frame;
  mData.PresentEnds(1, frame.X0, frame.X1);
  mData.PresentEnds(2, frame.Y0, frame.Y1);
  // The last X label stands centred on the plot's right edge: half of it
  // has to fit beside the plot (a scan's "700.0" was cut to "700.").
  const QString lastLabel = KVGraphPainter::TickText(frame.X1, mData.Axis(1).Format);
  int right = std::max(12, metrics.horizontalAdvance(lastLabel) / 2 + 2);
  int bottom = 2 * metrics.height() + 14;
  if (mLegend == 1) right += 130;
  if (mLegend == 2) bottom += metrics.height() * std::min(4, (mData.CurveCount() + 2) / 3) + 6;
  const int left = metrics.horizontalAdvance(QStringLiteral("-000.0000")) + metrics.height() + 10;
  frame.Plot = QRect(left, 10, std::max(1, width() - left - right), std::max(1, height() - 10 - bottom));
  return frame;
}

bool KVGraph::CacheCurrent() const {
  // The picture can take a partial drawing only when it was made for the present size, nothing has
  // changed since, redraw is on, and curves rather than a colour map are shown.
  return !mDirty && !mCache.isNull() && mCache.size() == size() * devicePixelRatio() && !mSuspended &&
         mData.GetMode() == KVGraphData::Mode::Curves;
}

// The curves stay off the frame's left and top lines.
QRect KVGraph::CurveClip(const KVPlotFrame& pFrame) { return pFrame.Plot.adjusted(1, 1, 0, 0); }

void KVGraph::Render() {
  // While suspended, the last picture stays, even after a resize.
  if (mSuspended) return;
  if (mDirty || mCache.isNull() || mCache.size() != size() * devicePixelRatio()) RenderFull();
}

// Order matters. Background, colour map or bands come first, then the curves by number so that
// later ones lie over earlier ones; this is why SetCurveData's partial drawing needs the later
// curves empty. Labels come last inside the clip, and the legend outside it.
void KVGraph::RenderFull() {
  const qreal ratio = devicePixelRatio();
  // The picture of the same size is drawn over: a new one would cost its
  // memory again at every redraw.
  if (mCache.size() != size() * ratio || mCache.devicePixelRatio() != ratio) {
    mCache = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    mCache.setDevicePixelRatio(ratio);
  }
  mCache.fill(mBackground);
  QPainter painter(&mCache);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  const KVPlotFrame frame = Frame();
  if (mData.GetMode() == KVGraphData::Mode::ColourMap) KVGraphPainter::DrawColourMap(painter, frame, mData);
  KVGraphPainter::DrawAxes(painter, frame, mData.Axis(1), mData.Axis(2), mGridLines, mGridColour);
  painter.save();
  painter.setClipRect(CurveClip(frame));
  if (mData.GetMode() == KVGraphData::Mode::Curves) {
    for (const KVBand& band : mData.Bands()) KVGraphPainter::DrawBand(painter, frame, band);
    for (int i = 1; i <= mData.CurveCount(); ++i) {
      painter.setPen(QPen(CurveColour(i), mData.IsSelected(i) ? 2 : 1));
      KVGraphPainter::DrawOutline(painter, frame, KVGraphPainter::OutlineOf(frame, mData.Curve(i)), mPixels);
    }
  }
  painter.setPen(palette().color(QPalette::WindowText));
  for (const Label& label : mLabels) {
    // Each label has a 6 pixel tick above its point, with its text centred over the tick.
    const QPointF at(frame.Px(label.X), frame.Py(label.Y));
    painter.drawLine(at, at + QPointF(0, -6));
    painter.drawText(at + QPointF(-painter.fontMetrics().horizontalAdvance(label.Text) / 2.0, -8), label.Text);
  }
  painter.restore();
  DrawLegend(painter, frame);
  // The frame is kept for partial drawing into this picture and for placing the cursors while
  // redraw is off.
  mCacheFrame = frame;
  mDirty = false;
  ++mFullRenders;
}

void KVGraph::DrawLegend(QPainter& pPainter, const KVPlotFrame& pFrame) const {
  // Entries stop at the first one that does not fit, since the later ones would lie further out
  // still.
  for (int i = 1; i <= mData.CurveCount(); ++i)
    if (!DrawLegendEntry(pPainter, pFrame, i)) break;
}

// Legend 1 is a column to the right of the plot, one line per curve, ending at the widget's
// bottom. Legend 2 is three columns below the axis texts with at most four rows, so twelve curves.
// For example, curve 5 goes to column (5 - 1) % 3 = 1, row (5 - 1) / 3 = 1. Any other position
// draws nothing and returns false. Names are cut to 105 pixels.
bool KVGraph::DrawLegendEntry(QPainter& pPainter, const KVPlotFrame& pFrame, int pCurve) const {
  if (mLegend != 1 && mLegend != 2) return false;
  const QFontMetrics metrics = pPainter.fontMetrics();
  const int line = metrics.height();
  QPoint at;
  if (mLegend == 1) {
    at = QPoint(pFrame.Plot.right() + 10, pFrame.Plot.top() + (pCurve - 1) * line);
    if (at.y() + line > height()) return false;
  } else {
    const int column = (pCurve - 1) % 3;
    const int row = (pCurve - 1) / 3;
    if (row >= 4) return false;
    at = QPoint(pFrame.Plot.left() + column * (pFrame.Plot.width() / 3), pFrame.Plot.bottom() + 2 * line + 16 + row * line);
  }
  pPainter.setPen(QPen(CurveColour(pCurve), mData.IsSelected(pCurve) ? 3 : 2));
  pPainter.drawLine(at + QPoint(0, line / 2), at + QPoint(16, line / 2));
  pPainter.setPen(palette().color(QPalette::WindowText));
  pPainter.drawText(at + QPoint(20, metrics.ascent()), metrics.elidedText(mData.Curve(pCurve).Name, Qt::ElideRight, 105));
  return true;
}

// Cursors and the rubber band are drawn over the picture on every paint and never into it, so
// dragging them costs no render.
void KVGraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Render();
  if (mCache.isNull()) {
    painter.fillRect(rect(), mBackground);
    return;
  }
  painter.drawImage(0, 0, mCache);
  // While suspended, the picture may be older than the data, so the cursors use the frame it was
  // drawn with.
  const KVPlotFrame frame = mSuspended ? mCacheFrame : Frame();
  painter.setClipRect(frame.Plot);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
  if (ShowCursor(1)) {
    const double px = frame.Px(CursorPos(1));
    painter.drawLine(QPointF(px, frame.Plot.top()), QPointF(px, frame.Plot.bottom()));
  }
  if (ShowCursor(2)) {
    const double py = frame.Py(CursorPos(2));
    painter.drawLine(QPointF(frame.Plot.left(), py), QPointF(frame.Plot.right(), py));
  }
  if (mRubberBand) {
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.drawRect(QRect(mBandStart, mBandEnd).normalized());
  }
}

void KVGraph::resizeEvent(QResizeEvent* pEvent) {
  CKVControl::resizeEvent(pEvent);
  // The mark joins the size check in CacheCurrent and Render, so the next paint makes the whole
  // picture and no partial drawing goes into the old one.
  mDirty = true;
}

// Returns the curve within four pixels of the point, or 0 for none or in colour map mode. The <=
// lets a later curve win a tie, since it is drawn on top. For sorted X, only the points whose x
// falls within the pick distance are walked, widened by one on each side so a segment crossing in
// from outside is still measured.
int KVGraph::CurveAt(const QPoint& pAt) const {
  if (mData.GetMode() != KVGraphData::Mode::Curves) return 0;
  const KVPlotFrame frame = Frame();
  const QPointF at(pAt);
  int best = 0;
  double bestDistance = kPickDistance;
  for (int index = 1; index <= mData.CurveCount(); ++index) {
    const KVCurve& curve = mData.Curve(index);
    const int n = curve.Points();
    int first = 0, last = n - 1;
    if (curve.Sorted) {
      // Only the points about the click's x.
      const auto begin = curve.X.begin();
      first = std::max(0, int(std::lower_bound(begin, begin + n, frame.DataX(at.x() - kPickDistance)) - begin) - 1);
      last = std::min(n - 1, int(std::upper_bound(begin, begin + n, frame.DataX(at.x() + kPickDistance)) - begin));
    }
    for (int i = first; i <= last; ++i) {
      if (KVText::IsNoValue(curve.Y[i]) || KVText::IsNoValue(curve.X[i])) continue;
      const QPointF a(frame.Px(curve.X[i]), frame.Py(curve.Y[i]));
      // A point next to a missing value, or at the end of the walked range, is measured as a lone
      // point.
      const bool next = i < last && !KVText::IsNoValue(curve.Y[i + 1]) && !KVText::IsNoValue(curve.X[i + 1]);
      const QPointF b = next ? QPointF(frame.Px(curve.X[i + 1]), frame.Py(curve.Y[i + 1])) : a;
      const double distance = SegmentDistance(at, a, b);
      if (distance <= bestDistance) {
        bestDistance = distance;
        best = index;
      }
    }
  }
  return best;
}

// The point is clamped into the plot, so dragging past an edge leaves the cursors at that edge's
// data value. Each shown cursor is set, signalled and raised to the host, the X cursor as axis 1.
void KVGraph::MoveCursorsTo(const QPoint& pAt) {
  const KVPlotFrame frame = Frame();
  const QPoint at(std::clamp(pAt.x(), frame.Plot.left(), frame.Plot.right()),
                  std::clamp(pAt.y(), frame.Plot.top(), frame.Plot.bottom()));
  for (int axis = 1; axis <= 2; ++axis) {
    if (!ShowCursor(axis)) continue;
    const double pos = axis == 1 ? frame.DataX(at.x()) : frame.DataY(at.y());
    mData.SetCursorPos(axis, pos);
    Q_EMIT CursorMoved(axis, pos);
    RaiseEvent("CursorMoved", Args{Variant(int32_t(axis)), Variant(pos)});
  }
  update();
}

// A left press does the first thing that applies: start a rubber band when zoom is armed, pick a
// curve, drag the shown cursors, or clear the selection. Ctrl or Shift on a curve already selected
// in Multiple mode deselects it.
void KVGraph::mousePressEvent(QMouseEvent* pEvent) {
  if (pEvent->button() != Qt::LeftButton) return CKVControl::mousePressEvent(pEvent);
  const QPoint at = pEvent->position().toPoint();
  if (mZoomArmed) {
    mRubberBand = true;
    mBandStart = mBandEnd = at;
    return;
  }
  const int curve = mSelection == Selection::None ? 0 : CurveAt(at);
  if (curve > 0) {
    const bool add = pEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (add && mData.IsSelected(curve) && mSelection == Selection::Multiple) {
      mData.Deselect(curve);
      Changed();
      Q_EMIT SelectionChanged();
      Notify("SelectionChanged");
    } else {
      SelectCurve(curve, add);
    }
    return;
  }
  if (ShowCursor(1) || ShowCursor(2)) {
    mDraggingCursor = true;
    MoveCursorsTo(at);
    return;
  }
  ClearSelection();
}

void KVGraph::mouseMoveEvent(QMouseEvent* pEvent) {
  const QPoint at = pEvent->position().toPoint();
  // Without mouse tracking, these moves come only while a button is held.
  if (mRubberBand) {
    mBandEnd = at;
    update();
  } else if (mDraggingCursor) {
    MoveCursorsTo(at);
  }
}

void KVGraph::mouseReleaseEvent(QMouseEvent* pEvent) {
  // The band's bottom pixel becomes the lower data Y, because pixel rows grow downwards. A band of
  // 3 pixels or less is no zoom. Either way, zoom is disarmed and the band erased.
  if (mRubberBand) {
    mRubberBand = false;
    mZoomArmed = false;
    mBandEnd = pEvent->position().toPoint();
    const QRect band = QRect(mBandStart, mBandEnd).normalized();
    // A mere click is no zoom.
    if (band.width() > 3 && band.height() > 3) {
      const KVPlotFrame frame = Frame();
      mData.ZoomTo(QRectF(QPointF(frame.DataX(band.left()), frame.DataY(band.bottom())),
                          QPointF(frame.DataX(band.right()), frame.DataY(band.top()))));
    }
    Changed();
  }
  mDraggingCursor = false;
}

void KVGraph::mouseDoubleClickEvent(QMouseEvent* pEvent) {
  // A double click returns to the full view only when zooming is enabled and something is zoomed.
  if (pEvent->button() == Qt::LeftButton && mZoomEnabled && mData.Zoomed()) {
    mData.FullView();
    Changed();
  }
}

void KVGraph::keyPressEvent(QKeyEvent* pEvent) {
  const KVPlotFrame frame = Frame();
  // Cursors step by pixels, 1 or 10 with Shift, so a step's size in data follows the scale. The
  // other cursor's pixel is passed along unchanged, so that cursor stays put up to rounding.
  const double pixels = (pEvent->modifiers() & Qt::ShiftModifier) ? 10 : 1;
  switch (pEvent->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (!ShowCursor(1)) break;
      MoveCursorsTo(QPoint(int(std::lround(frame.Px(CursorPos(1)) + (pEvent->key() == Qt::Key_Left ? -pixels : pixels))),
                           int(std::lround(frame.Py(CursorPos(2))))));
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (!ShowCursor(2)) break;
      MoveCursorsTo(QPoint(int(std::lround(frame.Px(CursorPos(1)))),
                           int(std::lround(frame.Py(CursorPos(2)) + (pEvent->key() == Qt::Key_Up ? -pixels : pixels)))));
      return;
    case Qt::Key_Escape:
      // Escape disarms the zoom and drops a band still being dragged.
      mZoomArmed = false;
      mRubberBand = false;
      update();
      return;
    default: break;
  }
  // Keys not handled here, and arrows whose cursor is hidden, go on to the base class.
  CKVControl::keyPressEvent(pEvent);
}

void KVGraph::contextMenuEvent(QContextMenuEvent* pEvent) {
  // The callback tells the menu which cursor items are checked; other items carry no state. Only a
  // chosen command is run.
  QString command = KVPopup::Exec(this, kGraphPopupItems, PopupCommands(), pEvent->globalPos(), [this](const QString& pCommand) {
    if (pCommand == QLatin1String("ShowCursorX")) return std::optional<bool>(ShowCursor(1));
    if (pCommand == QLatin1String("ShowCursorY")) return std::optional<bool>(ShowCursor(2));
    return std::optional<bool>();
  });
  if (!command.isEmpty()) DoCommand(command);
}
