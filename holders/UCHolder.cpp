/*
 * Shows a holder kept by CHolder, a tray or a plate, as circles in an image and lets the user mark
 * its positions with the mouse. Positions are numbered from 1; their sample, standard and measured
 * states live in the holder, while the view keeps the blank, BaseCorr and marked indices. A change
 * only sets flags in mPending; DrawPending, run on paint or by Picture, redraws mImage, restoring
 * the cached bare drawing in mHolderPicture before it paints states. Drags on the CPicHolder child
 * pass through PicPress, PicMove and PicRelease to SelectRange or SelectBGPos, and DefineMembers
 * exposes the operations by name. Nothing is drawn until LayOut has given mImage a size.
 */
#include "UCHolder.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "kvbase/CErrorService.h"
#include "kvbase/CStringList.h"
#include "platform/Desktop.h"
#include "platform/ProgIdRegistry.h"

namespace {
// DrawPosState picks among these in rising priority: empty, sample, standard, blank, then marked;
// the measured shades replace the sample and standard colours.
const QColor kOutlineColour(192, 192, 192);
const QColor kEmptyColour(255, 255, 255);
const QColor kSampleColour(0, 0, 255);
const QColor kSampleMeasuredColour(192, 192, 255);
const QColor kStdColour(0, 192, 0);
const QColor kStdMeasuredColour(192, 255, 192);
const QColor kBlankColour(128, 128, 128);
const QColor kMarkedColour(255, 255, 0);
const QColor kViewBackColour(216, 228, 248);
// Width of the light grey ring left around a coloured position.
constexpr double kRingTwips = 25;
// Caption offsets, in user units.
constexpr double kRowCaptionRise = 2.5;
constexpr double kColCaptionShift = 2;

// Returns the argument at pIndex as a T object; when it is not one, ObjectRequired is reported
// through the error service before the dereference.
template <class T> T& ObjectArgument(Args& pArgs, size_t pIndex) {
  auto object = ArgAt(pArgs, pIndex).ToObjectAs<T>();
  if (!object) CErrorService::Check(PlatformError::ObjectRequired);
  return *object;
}
}  // namespace

// PicHolder: shows the drawing kept in the view's image, with the rubber
// band over it, and hands the mouse to the view.
class CPicHolder : public QWidget {
 public:
  // Mouse tracking delivers moves with no button held too; PicMove ignores them unless a drag is
  // under way.
  explicit CPicHolder(UCHolder* pView) : QWidget(pView), mView(pView) {
    setObjectName(QStringLiteral("PicHolder"));
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Waiting changes are drawn into mImage first, so the paint never shows a stale picture.
    mView->DrawPending();
    QPainter painter(this);
    painter.drawImage(0, 0, mView->mImage);
    if (!mView->mDragging || mView->mImage.isNull()) return;
    // Inverted, so the band shows on every colour of the map.
    const double fx = mView->mImage.width() / mView->mScaleX;
    const double fy = mView->mImage.height() / mView->mScaleY;
    const QRectF band(QPointF(mView->mX1 * fx, mView->mY1 * fy), QPointF(mView->mX2 * fx, mView->mY2 * fy));
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band.normalized());
  }
  void mousePressEvent(QMouseEvent* pEvent) override { mView->PicPress(pEvent); }
  void mouseMoveEvent(QMouseEvent* pEvent) override { mView->PicMove(pEvent); }
  void mouseReleaseEvent(QMouseEvent* pEvent) override { mView->PicRelease(pEvent); }

 private:
  UCHolder* mView;
};

const QString UCHolder::kProgID = QStringLiteral("ZOLKSamplePrep.UCHolder");

void UCHolder::Register(CProgIdRegistry& pRegistry) {
  // The registry gets a factory, so every control created under kProgID is a new UCHolder on the
  // given parent.
  pRegistry.RegisterControl(kProgID, [](QWidget* pParent) -> CAxControl* { return new UCHolder(pParent); });
}

UCHolder::UCHolder(QWidget* pParent)
    : CKVControl(pParent), mHolder(std::make_shared<CHolder>()), mPic(new CPicHolder(this)) {
  setObjectName(QStringLiteral("UCHolder"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kViewBackColour);
  setPalette(palette);
  mPic->move(0, 0);
  // The default size is 4695 by 3795 twips, and DefineMembers runs after mHolder exists because
  // the member lambdas reach it.
  resize(TwipsToPixels(4695), CTwips::ToPixelsY(3795));
  DefineMembers();
}

UCHolder::~UCHolder() = default;

QWidget* UCHolder::hWnd() const { return mPic; }

// Nothing is redrawn here: the offset is added to every position's X and Y when drawing and
// hit-testing, so it shows at the next DisplayHolder.
void UCHolder::SetOffset(double pX, double pY) {
  mOffsetX = pX;
  mOffsetY = pY;
}

void UCHolder::SetScale(double pX, double pY) {
  // !(p > 0) also rejects NaN; the scales are divisors throughout the drawing code, and LayOut
  // uses them at the next resize.
  if (!(pX > 0) || !(pY > 0) || !std::isfinite(pX) || !std::isfinite(pY))
    CErrorService::Check(PlatformError::InvalidCall);
  mScaleX = pX;
  mScaleY = pY;
}

void UCHolder::DefineHolder(const QString& pDesc) {
  // DisplayHolder drops any waiting contents redraw, so the states stay undrawn until
  // DisplayContents is called.
  mHolder->Define(pDesc);
  mBaseCorrPos = mHolder->FirstSamplePos();
  DisplayHolder();
}

int32_t UCHolder::ImportPlate(const QString& pName, const CStringList& pLines) {
  // On a failure the BaseCorr position stays as it was, but the view is redrawn either way and the
  // number is returned.
  const int32_t error = mHolder->ImportPlate(pName, pLines);
  if (error == 0) mBaseCorrPos = mHolder->FirstSamplePos();
  DisplayHolder();
  DisplayContents();
  return error;
}

int32_t UCHolder::ImportTray(const QString& pName, const CStringList& pLines) {
  const int32_t error = mHolder->ImportTray(pName, pLines);
  if (error == 0) mBaseCorrPos = mHolder->FirstSamplePos();
  DisplayHolder();
  DisplayContents();
  return error;
}

// ---- positions ---------------------------------------------------------------

int32_t UCHolder::PositionFor(const QString& pPos, bool& pNewPosAssigned) const {
  // An ID the holder does not know (PosIndex gives -1) falls back to the first sample position and
  // sets the flag.
  pNewPosAssigned = false;
  int32_t index = mHolder->PosIndex(pPos);
  if (index == -1) {
    index = mHolder->FirstSamplePos();
    pNewPosAssigned = true;
  }
  return index;
}

void UCHolder::SetBaseCorrPosition(const QString& pPos, bool& pNewPosAssigned) {
  mBaseCorrPos = PositionFor(pPos, pNewPosAssigned);
}

void UCHolder::SetBlankPosition(const QString& pPos, bool& pNewPosAssigned) {
  mBlankPos = PositionFor(pPos, pNewPosAssigned);
  RedrawPos(mBlankPos);
}

void UCHolder::GetPositions(CStringList& pPos, bool pSamples) const {
  // The list is emptied first and refilled with IDs in position order, so a holder with nothing
  // matching gives an empty list.
  pPos.Clear();
  for (int32_t i = 1; i <= mHolder->NrPos(); ++i) {
    if (pSamples ? mHolder->ContainsSample(i) : mHolder->ContainsStd(i)) pPos.Add(mHolder->PosID(i));
  }
}

void UCHolder::GetStdPositions(CStringList& pPos) const { GetPositions(pPos, false); }

void UCHolder::GetSamplePositions(CStringList& pPos) const { GetPositions(pPos, true); }

void UCHolder::SetPositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned, bool pSamples) {
  // Earlier contents are kept; pMeas is read at the same 1-based k as pPos. An unknown ID gets the
  // next free position after the previous row's index: if row 1 sits at 5, an unknown row 2 is
  // searched for from 6.
  pNewPosAssigned = false;
  int32_t start = -1;
  for (int32_t k = 1; k <= pPos.Count(); ++k) {
    int32_t index = mHolder->PosIndex(pPos.Items()[static_cast<size_t>(k) - 1]);
    if (index == -1) {
      index = NextFreePos(start);
      pNewPosAssigned = true;
    }
    // Drawn once, all together, below: a list of thousands of rows would
    // draw a position for each row, the last free one for every row that
    // finds no other.
    Hold(index, pMeas.Item(k), pSamples);
    start = index;
  }
  DisplayContents();
}

void UCHolder::SetStdPositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) {
  SetPositions(pPos, pMeas, pNewPosAssigned, false);
}

void UCHolder::SetSamplePositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) {
  SetPositions(pPos, pMeas, pNewPosAssigned, true);
}

int32_t UCHolder::NextFreePos(int32_t pStart) const {
  // A single-position holder always answers 1, whether it is free or not.
  const int32_t count = mHolder->NrPos();
  if (count == 1) return 1;
  // A start of 1 or less searches from the first position. Free means it takes samples, holds
  // neither a standard nor a sample and is not the blank; with none free the last position is
  // returned even if taken, so 96 positions all taken give 96.
  for (int32_t i = pStart > 1 ? pStart + 1 : 1; i <= count; ++i) {
    const HolderPosition& pos = mHolder->Position(i);
    if (pos.AllowSample && !pos.ContainsStd && !pos.ContainsSample && i != mBlankPos) return i;
  }
  return count;
}

int32_t UCHolder::RinsePos() const { return static_cast<int32_t>(mHolder->RinsePos()); }

QString UCHolder::RinsePosID() const {
  // "~" stands for no rinse position.
  return RinsePos() <= 0 ? QStringLiteral("~") : mHolder->PosID(RinsePos());
}

QString UCHolder::BlankPosID() const {
  // Also "~" outside blank mode, where mBlankPos is -1.
  if (mBlankPos <= 0 || mBlankPos > mHolder->NrPos()) return QStringLiteral("~");
  return mHolder->PosID(mBlankPos);
}

void UCHolder::MarkPos(const QString& pPosID) {
  // An ID the holder does not know marks nothing visible, since DrawPosState ignores indices below
  // 1.
  if (!pPosID.isEmpty()) {
    mMarkedPos = mHolder->PosIndex(pPosID);
    RedrawPos(mMarkedPos);
    return;
  }
  const int32_t previous = mMarkedPos;
  mMarkedPos = 0;
  if (previous > 0 && previous <= mHolder->NrPos()) RedrawPos(previous);
}

void UCHolder::SetCalibMode(int32_t pMode) {
  // Mode 2 is blank mode and 3 reference mode; any other value turns both off and drops the blank
  // to -1.
  mBlankMode = pMode == 2;
  mRefMode = pMode == 3;
  mBlankPos = mBlankMode ? mHolder->FirstSamplePos() : -1;
  ClearStandards();
}

void UCHolder::ClearStandards() { ClearItems(true, false); }

void UCHolder::ClearSamples() { ClearItems(false, true); }

void UCHolder::ClearStandardsAndSamples() { ClearItems(true, true); }

// The flags are cleared position by position and drawn once at the end, not once per position.
void UCHolder::ClearItems(bool pStandards, bool pSamples) {
  for (int32_t i = 1; i <= mHolder->NrPos(); ++i) {
    if (pStandards) {
      mHolder->SetContainsStd(i, false);
      mHolder->SetStdMeasured(i, false);
    }
    if (pSamples) {
      mHolder->SetContainsSample(i, false);
      mHolder->SetSampleMeasured(i, false);
    }
  }
  DisplayContents();
}

void UCHolder::ResetDataMeasured() {
  // Contents stay; only the measured shades go back to the plain colours.
  for (int32_t i = 1; i <= mHolder->NrPos(); ++i) {
    mHolder->SetSampleMeasured(i, false);
    mHolder->SetStdMeasured(i, false);
  }
  DisplayContents();
}

// Sets the holder's flags without drawing; out-of-range indices return false, so callers redraw
// only on true.
bool UCHolder::Hold(int32_t pIndex, bool pMeasured, bool pSample) {
  if (pIndex < 1 || pIndex > mHolder->NrPos()) return false;
  if (pSample) {
    mHolder->SetContainsSample(pIndex, true);
    mHolder->SetSampleMeasured(pIndex, pMeasured);
  } else {
    mHolder->SetContainsStd(pIndex, true);
    mHolder->SetStdMeasured(pIndex, pMeasured);
  }
  return true;
}

void UCHolder::InsertStd(int32_t pIndex, bool pMeasured) {
  if (Hold(pIndex, pMeasured, false)) RedrawPos(pIndex);
}

void UCHolder::InsertSample(int32_t pIndex, bool pMeasured) {
  if (Hold(pIndex, pMeasured, true)) RedrawPos(pIndex);
}

void UCHolder::SetStdMeasured(const QString& pPosID, bool pMeasured) {
  const int32_t index = mHolder->PosIndex(pPosID);
  // An unknown ID is ignored; the flag is set whether or not the position holds a standard.
  if (index <= 0) return;
  mHolder->SetStdMeasured(index, pMeasured);
  RedrawPos(index);
}

void UCHolder::SetSampleMeasured(const QString& pPosID, bool pMeasured) {
  const int32_t index = mHolder->PosIndex(pPosID);
  if (index <= 0) return;
  mHolder->SetSampleMeasured(index, pMeasured);
  RedrawPos(index);
}

// ---- selection -----------------------------------------------------------------

// Strict comparisons: a circle that only touches the rectangle's edge is
// not in it.
bool UCHolder::Touched(int32_t pIndex, double pX1, double pY1, double pX2, double pY2) const {
  // Coordinates are user units plus the view offset, and the rectangle must be ordered; the
  // circle's bounding square is what gets tested.
  const HolderPosition& pos = mHolder->Position(pIndex);
  const double x = pos.X + mOffsetX;
  const double y = pos.Y + mOffsetY;
  return x + pos.Radius > pX1 && x - pos.Radius < pX2 && y + pos.Radius > pY1 && y - pos.Radius < pY2;
}

// The fifth argument is unused. The first touched position in index order wins; with none touched
// the blank stays, and nothing is drawn here, yet the event is raised either way.
void UCHolder::SelectBGPos(double pX1, double pY1, double pX2, double pY2, bool, bool pRaise) {
  if (pX1 > pX2) std::swap(pX1, pX2);
  if (pY1 > pY2) std::swap(pY1, pY2);
  // The blank is measured like a sample: a position that refuses samples
  // (the rinse place, the frame around it) can be neither shown nor moved
  // to as the blank.
  for (int32_t i = 1; i <= mHolder->NrPos(); ++i) {
    if (mHolder->AllowSample(i) && Touched(i, pX1, pY1, pX2, pY2)) {
      mBlankPos = i;
      break;
    }
  }
  if (pRaise) RaiseEvent(QStringLiteral("BlankChanged"));
}

// pValue true adds and false removes, only on positions that take samples; a measured sample or
// standard keeps its state, so a finished measurement cannot be undone by a drag.
void UCHolder::SelectRange(double pX1, double pY1, double pX2, double pY2, bool pSamples, bool pValue, bool pRaise) {
  if (pX1 > pX2) std::swap(pX1, pX2);
  if (pY1 > pY2) std::swap(pY1, pY2);
  for (int32_t i = 1; i <= mHolder->NrPos(); ++i) {
    if (!mHolder->AllowSample(i) || !Touched(i, pX1, pY1, pX2, pY2)) continue;
    if (pSamples && !mHolder->SampleMeasured(i)) {
      mHolder->SetContainsSample(i, pValue);
      mHolder->SetSampleMeasured(i, false);
    } else if (!pSamples && !mHolder->StdMeasured(i)) {
      mHolder->SetContainsStd(i, pValue);
      mHolder->SetStdMeasured(i, false);
    }
  }
  if (pRaise) RaiseEvent(pSamples ? QStringLiteral("SamplesChanged") : QStringLiteral("StdsChanged"));
}

// With mImage 400 pixels wide and mScaleX 100, pixel x 200 becomes user x 50; before LayOut every
// point maps to (0, 0).
QPointF UCHolder::UserPoint(const QPointF& pPixel) const {
  if (mImage.isNull()) return {};
  return {pPixel.x() * mScaleX / mImage.width(), pPixel.y() * mScaleY / mImage.height()};
}

void UCHolder::PicPress(QMouseEvent* pEvent) {
  const Qt::KeyboardModifiers keys =
      pEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // Any modifier except Shift ignores the press, and Shift alone counts only in blank or reference
  // mode; any button starts a drag.
  if (keys & ~Qt::KeyboardModifiers(Qt::ShiftModifier)) return;
  if (keys == Qt::ShiftModifier && !mBlankMode && !mRefMode) return;
  const QPointF at = UserPoint(pEvent->position());
  mX1 = mX2 = at.x();
  mY1 = mY2 = at.y();
  mDragging = true;
  mPic->update();
}

void UCHolder::PicMove(QMouseEvent* pEvent) {
  if (!mDragging) return;
  const QPointF at = UserPoint(pEvent->position());
  mX2 = at.x();
  mY2 = at.y();
  mPic->update();
}

void UCHolder::PicRelease(QMouseEvent* pEvent) {
  if (!mDragging) return;
  mDragging = false;
  mPic->update();
  // The modifiers at release choose the action: Shift in blank mode picks the blank, no modifier
  // works on samples, and any other combination works on standards. The left button adds, any
  // other button removes.
  const Qt::KeyboardModifiers keys =
      pEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (keys == Qt::ShiftModifier && mBlankMode)
    SelectBGPos(mX1, mY1, mX2, mY2, true, true);
  else
    SelectRange(mX1, mY1, mX2, mY2, keys == Qt::NoModifier, pEvent->button() == Qt::LeftButton, true);
  DisplayContents();
}

// ---- drawing -------------------------------------------------------------------

namespace {
// A painter on the view's image in user coordinates.
class CUserPainter : public QPainter {
 public:
  // Scales user units to pixels by image size over scale, so drawing code works in the holder's
  // own coordinates.
  CUserPainter(QImage& pImage, double pScaleX, double pScaleY) : QPainter(&pImage) {
    setRenderHint(QPainter::Antialiasing);
    setTransform(QTransform::fromScale(pImage.width() / pScaleX, pImage.height() / pScaleY));
  }
};
}  // namespace

// A change only marks the picture: the redraw waits for the next paint (or
// a look at the picture), so a load that clears the positions and fills
// them again draws them once, and a hidden view not at all.
void UCHolder::DisplayHolder() {
  // The holder alone: states drawn before, or still waiting, are wiped.
  mPending = kDrawHolder;
  mPic->update();
}

void UCHolder::DisplayContents() {
  // Or-ed in, so a waiting holder redraw still runs first and the states land on a fresh drawing.
  mPending |= kDrawContents;
  mPic->update();
}

void UCHolder::RedrawPos(int32_t pIndex) {
  // A whole redraw still waiting draws this position as it then is.
  if (!(mPending & kDrawContents)) {
    // Any waiting holder redraw is flushed first, so this state is not drawn onto a picture about
    // to be replaced.
    DrawPending();
    DrawPosState(pIndex);
    DrawPosLabel(pIndex, true);
  }
  mPic->update();
}

const QImage& UCHolder::Picture() {
  // Flushes waiting draws, so a caller gets the current picture even from a view that has never
  // painted.
  DrawPending();
  return mImage;
}

void UCHolder::DrawPending() {
  // The flags are cleared before the null check, so work requested before LayOut is dropped;
  // LayOut asks for both redraws again.
  const uint8_t pending = std::exchange(mPending, uint8_t(0));
  if (mImage.isNull()) return;
  if (pending & kDrawHolder) {
    mImage.fill(kEmptyColour);
    {
      // Scoped so this painter ends before DrawPosLabel and DrawText open their own on mImage; Qt
      // lets a paint device have one active painter at a time.
      CUserPainter painter(mImage, mScaleX, mScaleY);
      QPen outline(kOutlineColour, 1);
      // A cosmetic pen stays one pixel wide whatever the user-to-pixel scale.
      outline.setCosmetic(true);
      painter.setPen(outline);
      painter.setBrush(kEmptyColour);
      for (int32_t i = 1; i <= mHolder->NrPos(); ++i) {
        const HolderPosition& pos = mHolder->Position(i);
        painter.drawEllipse(QPointF(pos.X + mOffsetX, pos.Y + mOffsetY), pos.Radius, pos.Radius);
      }
    }
    for (int32_t i = 1; i <= mHolder->NrPos(); ++i) DrawPosLabel(i, false);
    for (const SCaption& caption : RowColCaptions()) DrawText(caption.Text, caption.At.x(), caption.At.y());
    // The bare holder with its outlines, labels and captions, reused by every contents redraw
    // until LayOut drops it.
    mHolderPicture = mImage;
  }
  if (pending & kDrawContents) {
    // From the holder's own drawing, so that the states' smoothed edges
    // are drawn once whatever was drawn before them.
    if (!mHolderPicture.isNull()) mImage = mHolderPicture;
    for (int32_t i = 1; i <= mHolder->NrPos(); ++i) {
      DrawPosState(i);
      DrawPosLabel(i, true);
    }
  }
}

void UCHolder::DrawPosState(int32_t pIndex) {
  if (mImage.isNull() || pIndex <= 0 || pIndex > mHolder->NrPos()) return;
  const HolderPosition& pos = mHolder->Position(pIndex);
  // Positions that refuse samples keep just their outline and never show a state.
  if (!pos.AllowSample) return;
  // The disc stops a ring short of the outline: radius 4 with a ring of 0.5 gives a disc of 3.5
  // and a sample dot of 2.5.
  const double ring = RingWidth();
  const QColor sampleColour = pos.SampleMeasured ? kSampleMeasuredColour : kSampleColour;
  QColor colour = kEmptyColour;
  if (pos.ContainsSample) colour = sampleColour;
  if (pos.ContainsStd) colour = pos.StdMeasured ? kStdMeasuredColour : kStdColour;
  if (pIndex == mBlankPos) colour = kBlankColour;
  if (pIndex == mMarkedPos) colour = kMarkedColour;

  CUserPainter painter(mImage, mScaleX, mScaleY);
  painter.setPen(Qt::NoPen);
  const QPointF centre(pos.X + mOffsetX, pos.Y + mOffsetY);
  auto disc = [&](double pRadius, const QColor& pColour) {
    // Positions too small for the ring get no fill at all.
    if (pRadius <= 0) return;
    painter.setBrush(pColour);
    painter.drawEllipse(centre, pRadius, pRadius);
  };
  disc(pos.Radius - ring, colour);
  // A sample that shares its position with a standard or the blank shows
  // as a dot in the middle.
  if (pIndex != mMarkedPos && pos.ContainsSample && (pos.ContainsStd || pIndex == mBlankPos))
    disc(pos.Radius - 3 * ring, sampleColour);
}

// On a state just drawn, the labels are drawn only over that disc: the rest
// of them still stands from DisplayHolder, and smoothed text drawn over
// itself would grow darker with every redraw. Every label that reaches into
// the disc is drawn there again: the position's own, and a neighbour's that
// runs onto it (the tray's "rinse" beside a cell), which the disc covered.
void UCHolder::DrawPosLabel(int32_t pIndex, bool pOnState) {
  // Grids label rows and columns with captions instead, so their positions carry no label of their
  // own.
  if (mHolder->HasRows() || pIndex <= 0 || pIndex > mHolder->NrPos()) return;
  const HolderPosition& pos = mHolder->Position(pIndex);
  if (!pOnState) {
    DrawText(pos.ID, LabelAt(pos).x(), LabelAt(pos).y());
    return;
  }
  const double radius = pos.Radius - RingWidth();
  if (!pos.AllowSample || radius <= 0) return;
  QPainterPath clip;
  clip.addEllipse(QPointF(pos.X + mOffsetX, pos.Y + mOffsetY), radius, radius);
  for (int32_t i = 1; i <= mHolder->NrPos(); ++i) {
    const HolderPosition& other = mHolder->Position(i);
    const QPointF at = LabelAt(other);
    // The test uses the clip's bounding square, so a label near its corners is drawn again too;
    // the clip keeps the ink inside the disc.
    if (i == pIndex || TextRect(other.ID, at.x(), at.y()).intersects(clip.boundingRect()))
      DrawText(other.ID, at.x(), at.y(), clip);
  }
}

QPointF UCHolder::LabelAt(const HolderPosition& pPos) const {
  // The label's top left starts half a radius up and left of the centre.
  QPointF at(pPos.X + mOffsetX - pPos.Radius / 2, pPos.Y + mOffsetY - pPos.Radius / 2);
  // A place smaller than its label (the tray's "rinse" beside cell 7) would
  // have the label run over its neighbour to the right. A position whose
  // circle holds this one's centre (the rinse place's frame) is no
  // neighbour.
  const QRectF text = TextRect(pPos.ID, at.x(), at.y());
  if (text.isEmpty()) return at;
  double right = text.right();
  for (int32_t i = 1; i <= mHolder->NrPos(); ++i) {
    const HolderPosition& other = mHolder->Position(i);
    const double dx = other.X - pPos.X;
    const double dy = other.Y - pPos.Y;
    // Only neighbours to the right count, and only those whose height overlaps the text.
    if (&other == &pPos || dx <= 0 || dx * dx + dy * dy <= other.Radius * other.Radius) continue;
    const double top = other.Y + mOffsetY - other.Radius;
    const double bottom = other.Y + mOffsetY + other.Radius;
    if (bottom <= text.top() || top >= text.bottom()) continue;
    // Two pixels short of its outline.
    right = std::min(right, other.X + mOffsetX - other.Radius - 2 * mScaleX / mImage.width());
  }
  // Not past the picture's left edge: there it may still reach into the
  // neighbour, which DrawPosLabel allows for.
  if (right < text.right()) at.setX(std::max(std::min(at.x(), 0.0), at.x() - (text.right() - right)));
  return at;
}

// The twips of kRingTwips as a share of the picture's width, in user units: an image 4000 twips
// wide with mScaleX 100 gives 100 × 25 / 4000 = 0.625.
double UCHolder::RingWidth() const { return mScaleX * kRingTwips / CTwips::FromPixelsX(mImage.width()); }

// The captions stand left of the first well's row and above its column,
// one step away; the steps come from the first and last well, which a
// grid holds at its top left and bottom right corners.
std::vector<UCHolder::SCaption> UCHolder::RowColCaptions() const {
  std::vector<SCaption> captions;
  const int32_t rows = mHolder->NrRows();
  const int32_t cols = mHolder->NrCols();
  // Holders without rows, or without positions, get no captions.
  if (!mHolder->HasRows() || mHolder->NrPos() < 1) return captions;
  const HolderPosition& first = mHolder->Position(1);
  const HolderPosition& last = mHolder->Position(mHolder->NrPos());
  // A single row or column has no step of its own; it borrows the other
  // one, or the well's diameter.
  double rowStep = rows > 1 ? (last.Y - first.Y) / (rows - 1) : 0;
  double colStep = cols > 1 ? (last.X - first.X) / (cols - 1) : 0;
  const double diameter = 2 * first.Radius;
  // A 1 × 12 strip with X from 10 to 109 gets a column step of 99 / 11 = 9 and borrows it as its
  // row step; a single well uses its diameter for both.
  if (rows <= 1) rowStep = cols > 1 ? colStep : diameter;
  if (cols <= 1) colStep = rows > 1 ? rowStep : diameter;
  const double x = first.X + mOffsetX;
  const double y = first.Y + mOffsetY;
  // Rows past the 26th go on through the characters after "Z".
  for (int32_t r = 1; r <= rows; ++r)
    captions.push_back({QString(QChar(64 + r)), {x - colStep, y + rowStep * (r - 1) - kRowCaptionRise}});
  for (int32_t c = 1; c <= cols; ++c)
    captions.push_back({QString::number(c), {x + colStep * (c - 1) - kColCaptionShift, y - rowStep}});
  return captions;
}

QFont UCHolder::TextFont() const {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  // Grids caption rows and columns in a size that grows with the view;
  // other holders label their positions small.
  const double height = CTwips::FromPixelsY(this->height());
  // Grid caption size follows the control's height in twips: the default 3795 falls between 3300
  // and 4000 and gives 9 points.
  font.setPointSizeF(!mHolder->HasRows() ? 7 : height < 3300 ? 8 : height <= 4000 ? 9 : 10);
  return font;
}

QRectF UCHolder::TextRect(const QString& pText, double pX, double pY) const {
  if (mImage.isNull() || pText.isEmpty()) return QRectF();
  // Measured with the image's own metrics in pixels, then turned into user units; no image or no
  // text gives an empty rectangle.
  const QSizeF pixels = QFontMetricsF(TextFont(), &mImage).size(0, pText);
  return QRectF(pX, pY, pixels.width() * mScaleX / mImage.width(), pixels.height() * mScaleY / mImage.height());
}

// Text is drawn in pixels, with its top left corner at a user point.
void UCHolder::DrawText(const QString& pText, double pX, double pY, const QPainterPath& pClip) {
  if (mImage.isNull() || pText.isEmpty()) return;
  // The clip comes in user units and is mapped here with the same scale as the point.
  const QTransform toPixels = QTransform::fromScale(mImage.width() / mScaleX, mImage.height() / mScaleY);
  const QPointF at = toPixels.map(QPointF(pX, pY));
  QPainter painter(&mImage);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!pClip.isEmpty()) painter.setClipPath(toPixels.map(pClip));
  painter.setFont(TextFont());
  painter.setPen(Qt::black);
  // The rectangle reaches well past the image, so the text never wraps and only the clip or the
  // image edge cuts it.
  painter.drawText(QRectF(at, QSizeF(mImage.width() + 1000, mImage.height() + 1000)), Qt::AlignLeft | Qt::AlignTop,
                   pText);
}

// The picture keeps the holder's aspect and fills the control's width or
// height.
void UCHolder::LayOut() {
  // With the default 4695 by 3795 twips and scales 100 by 100, 37.95 is below 46.95, so the
  // picture is 3795 twips square.
  const double width = CTwips::FromPixelsX(this->width());
  const double height = CTwips::FromPixelsY(this->height());
  double picWidth = width;
  double picHeight = height;
  if (height / mScaleY < width / mScaleX)
    picWidth = mScaleX * height / mScaleY;
  else
    picHeight = mScaleY * width / mScaleX;
  // At least one pixel each way, so mImage is never null once LayOut has run; each layout makes a
  // new image and drops the cached holder drawing.
  const QSize size(std::max(1, CTwips::ToPixelsX(picWidth)), std::max(1, CTwips::ToPixelsY(picHeight)));
  mPic->resize(size);
  mImage = QImage(size, QImage::Format_RGB32);
  mHolderPicture = QImage();
  DisplayHolder();
  DisplayContents();
}

void UCHolder::resizeEvent(QResizeEvent* pEvent) {
  // The base class handles the event first; every resize then rebuilds the image.
  CKVControl::resizeEvent(pEvent);
  LayOut();
}

// ---- members by name -------------------------------------------------------------

void UCHolder::DefineMembers() {
  // Wraps an action that returns nothing so it answers with an empty Variant, as DefineMethod
  // expects.
  auto none = [](auto&& pDo) {
    return [pDo](Args& a) {
      pDo(a);
      return Variant();
    };
  };
  DefineMethod(QStringLiteral("SetOffset"),
               none([this](Args& a) { SetOffset(ArgAt(a, 0).ToDouble(), ArgAt(a, 1).ToDouble()); }));
  DefineMethod(QStringLiteral("SetScale"),
               none([this](Args& a) { SetScale(ArgAt(a, 0).ToDouble(), ArgAt(a, 1).ToDouble()); }));
  DefineMethod(QStringLiteral("DefineHolder"), none([this](Args& a) { DefineHolder(ArgAt(a, 0).ToString()); }));
  DefineProperty(QStringLiteral("HolderName"), [this](Args&) { return Variant(HolderName()); });
  DefineProperty(QStringLiteral("HolderDefinition"), [this](Args&) { return Variant(HolderDefinition()); });
  DefineProperty(QStringLiteral("Desc"), [this](Args&) { return Variant(Variant::ObjectRef(mHolder)); });
  DefineMethod(QStringLiteral("ImportPlate"), [this](Args& a) {
    return Variant(ImportPlate(ArgAt(a, 0).ToString(), ObjectArgument<CStringList>(a, 1)));
  });
  DefineMethod(QStringLiteral("ImportTray"), [this](Args& a) {
    return Variant(ImportTray(ArgAt(a, 0).ToString(), ObjectArgument<CStringList>(a, 1)));
  });
  // pNewPosAssigned comes back by reference.
  DefineMethod(QStringLiteral("SetBaseCorrPosition"), none([this](Args& a) {
                 bool assigned = false;
                 SetBaseCorrPosition(ArgAt(a, 0).ToString(), assigned);
                 // RequireArgs makes sure the second slot exists before the flag is written back
                 // into it.
                 RequireArgs(a, 2);
                 a[1] = Variant(assigned);
               }));
  DefineMethod(QStringLiteral("SetBlankPosition"), none([this](Args& a) {
                 bool assigned = false;
                 SetBlankPosition(ArgAt(a, 0).ToString(), assigned);
                 RequireArgs(a, 2);
                 a[1] = Variant(assigned);
               }));
  DefineMethod(QStringLiteral("GetStdPositions"),
               none([this](Args& a) { GetStdPositions(ObjectArgument<CStringList>(a, 0)); }));
  DefineMethod(QStringLiteral("GetSamplePositions"),
               none([this](Args& a) { GetSamplePositions(ObjectArgument<CStringList>(a, 0)); }));
  // One loop defines both SetStdPositions and SetSamplePositions; samples is captured by value so
  // each method keeps its own.
  for (const bool samples : {false, true}) {
    DefineMethod(samples ? QStringLiteral("SetSamplePositions") : QStringLiteral("SetStdPositions"),
                 none([this, samples](Args& a) {
                   bool assigned = false;
                   SetPositions(ObjectArgument<CStringList>(a, 0), ObjectArgument<CBoolList>(a, 1), assigned, samples);
                   RequireArgs(a, 3);
                   a[2] = Variant(assigned);
                 }));
  }
  DefineMethod(QStringLiteral("PosIndex"), [this](Args& a) { return Variant(PosIndex(ArgAt(a, 0).ToString())); });
  DefineMethod(QStringLiteral("NextFreePos"), [this](Args& a) { return Variant(NextFreePos(ArgAt(a, 0).ToLong())); });
  DefineProperty(QStringLiteral("RinsePos"), [this](Args&) { return Variant(RinsePos()); });
  DefineProperty(QStringLiteral("RinsePosID"), [this](Args&) { return Variant(RinsePosID()); });
  DefineProperty(QStringLiteral("BaseCorrPos"), [this](Args&) { return Variant(BaseCorrPos()); });
  DefineProperty(QStringLiteral("BaseCorrPosID"), [this](Args&) { return Variant(BaseCorrPosID()); });
  DefineProperty(QStringLiteral("BlankPosID"), [this](Args&) { return Variant(BlankPosID()); });
  // Reads the rectangle's four corners from arguments 0 to 3 as doubles.
  auto rectangle = [](Args& a, double (&pCorners)[4]) {
    for (size_t i = 0; i < 4; ++i) pCorners[i] = ArgAt(a, i).ToDouble();
  };
  DefineMethod(QStringLiteral("SelectBGPos"), none([this, rectangle](Args& a) {
                 double c[4];
                 rectangle(a, c);
                 // The fifth argument reaches SelectBGPos's unused parameter; the sixth decides
                 // whether BlankChanged is raised.
                 SelectBGPos(c[0], c[1], c[2], c[3], ArgAt(a, 4).ToBool(), ArgAt(a, 5).ToBool());
               }));
  DefineMethod(QStringLiteral("SelectRange"), none([this, rectangle](Args& a) {
                 double c[4];
                 rectangle(a, c);
                 SelectRange(c[0], c[1], c[2], c[3], ArgAt(a, 4).ToBool(), ArgAt(a, 5).ToBool(), ArgAt(a, 6).ToBool());
               }));
  DefineMethod(QStringLiteral("DisplayHolder"), none([this](Args&) { DisplayHolder(); }));
  DefineMethod(QStringLiteral("DisplayContents"), none([this](Args&) { DisplayContents(); }));
  DefineMethod(QStringLiteral("MarkPos"), none([this](Args& a) { MarkPos(ArgAt(a, 0).ToString()); }));
  DefineMethod(QStringLiteral("SetCalibMode"), none([this](Args& a) { SetCalibMode(ArgAt(a, 0).ToLong()); }));
  DefineMethod(QStringLiteral("ClearStandards"), none([this](Args&) { ClearStandards(); }));
  DefineMethod(QStringLiteral("ClearSamples"), none([this](Args&) { ClearSamples(); }));
  DefineMethod(QStringLiteral("ResetDataMeasured"), none([this](Args&) { ResetDataMeasured(); }));
  DefineMethod(QStringLiteral("InsertStd"),
               none([this](Args& a) { InsertStd(ArgAt(a, 0).ToLong(), ArgAt(a, 1).ToBool()); }));
  DefineMethod(QStringLiteral("InsertSample"),
               none([this](Args& a) { InsertSample(ArgAt(a, 0).ToLong(), ArgAt(a, 1).ToBool()); }));
  // Write-only: there is no getter, the first argument is the position ID and the assigned value
  // is the flag.
  DefineProperty(QStringLiteral("StdMeasured"), nullptr,
                 [this](Args& a, const Variant& v) { SetStdMeasured(ArgAt(a, 0).ToString(), v.ToBool()); });
  DefineProperty(QStringLiteral("SampleMeasured"), nullptr,
                 [this](Args& a, const Variant& v) { SetSampleMeasured(ArgAt(a, 0).ToString(), v.ToBool()); });
}
