#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include <QPointF>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include "CHolder.h"
#include "HoldersExport.h"
#include "kvcontrols/KVControl.h"

class CBoolList;
class CProgIdRegistry;
class CStringList;
class QMouseEvent;

// The holder view: draws one holder as a map of circles in the picture
// PicHolder and lets the user put samples, standards and the blank on
// positions with the mouse. The multi-position samplers each host one,
// created by its ProgID, and keep their assignments in it.
//
// PicHolder runs in user coordinates from (0, 0) at its top left to
// (ScaleX, ScaleY) at its bottom right, Y downwards, so holder coordinates
// map straight onto it; the offset is added to every position when drawing
// and hit-testing. The picture keeps its drawing in an image, so that one
// position can be redrawn alone; whole redraws wait for the next paint.
//
// Mouse: a plain drag assigns samples to the positions it touches (left
// button) or removes them (other buttons); in references mode a Shift drag
// does the same for standards, in blank mode it picks the blank. Ctrl or Alt
// on the press does nothing. Measured assignments are never changed by the
// mouse, and positions that refuse samples take none of them.
//
// Events, without arguments: BlankChanged, SamplesChanged, StdsChanged.
class HOLDERS_EXPORT UCHolder : public CKVControl {
  Q_OBJECT
 public:
  // Registered by the sample preparation library.
  static const QString kProgID;
  static void Register(CProgIdRegistry& pRegistry);

  explicit UCHolder(QWidget* pParent = nullptr);
  ~UCHolder() override;

  // No redraw; the next DisplayHolder uses them.
  void SetOffset(double pX, double pY);
  // The user width and height of PicHolder; they take full effect at the
  // next resize. Both must be positive ("Invalid procedure call" (5)).
  void SetScale(double pX, double pY);

  // Replaces the holder (it stays as it was when the text does not read,
  // and the failure is raised), puts the base correction on its first
  // sample position and draws it.
  void DefineHolder(const QString& pDesc);
  QString HolderName() const { return mHolder->Name(); }
  QString HolderDefinition() const { return mHolder->Definition(); }
  std::shared_ptr<CHolder> Desc() const { return mHolder; }
  // The picture, for the file dialogs the samplers own.
  QWidget* hWnd() const;
  // Read a plate or tray description and draw whatever the holder then is;
  // the import's error number. A failed import leaves holder and view.
  int32_t ImportPlate(const QString& pName, const CStringList& pLines);
  int32_t ImportTray(const QString& pName, const CStringList& pLines);

  // By ID; an ID the holder lacks takes the first sample position and sets
  // pNewPosAssigned.
  void SetBaseCorrPosition(const QString& pPos, bool& pNewPosAssigned);
  void SetBlankPosition(const QString& pPos, bool& pNewPosAssigned);
  // The IDs of the positions holding a standard (a sample), in index order.
  void GetStdPositions(CStringList& pPos) const;
  void GetSamplePositions(CStringList& pPos) const;
  // Adds the standards (samples) to those present; an ID the holder lacks
  // takes the next free position after the previous item and sets
  // pNewPosAssigned.
  void SetStdPositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned);
  void SetSamplePositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned);
  int32_t PosIndex(const QString& pID) const { return mHolder->PosIndex(pID); }
  // The first position after pStart (from 1 when pStart is 1 or less) that
  // allows samples and holds nothing; the last position when none is free,
  // so surplus items share it; 1 for a one-position holder.
  int32_t NextFreePos(int32_t pStart) const;
  int32_t RinsePos() const;
  // "~" for no position.
  QString RinsePosID() const;
  int32_t BaseCorrPos() const { return mBaseCorrPos; }
  QString BaseCorrPosID() const { return mHolder->PosID(mBaseCorrPos); }
  QString BlankPosID() const;
  // The rectangle is in user coordinates, corners in any order. The blank
  // goes to the first touched position that allows samples.
  void SelectBGPos(double pX1, double pY1, double pX2, double pY2, bool pUnused, bool pRaise);
  void SelectRange(double pX1, double pY1, double pX2, double pY2, bool pSamples, bool pValue, bool pRaise);
  void DisplayHolder();
  void DisplayContents();
  // Marks the current position yellow; "" clears the mark.
  void MarkPos(const QString& pPosID);
  // 1 none, 2 blank, 3 references. Clears the standards; in blank mode the
  // blank goes to the first sample position.
  void SetCalibMode(int32_t pMode);
  void ClearStandards();
  void ClearSamples();
  // Both, drawn once.
  void ClearStandardsAndSamples();
  void ResetDataMeasured();
  // Indices outside 1..NrPos are ignored.
  void InsertStd(int32_t pIndex, bool pMeasured);
  void InsertSample(int32_t pIndex, bool pMeasured);
  // By ID; an ID the holder lacks is ignored.
  void SetStdMeasured(const QString& pPosID, bool pMeasured);
  void SetSampleMeasured(const QString& pPosID, bool pMeasured);

  // The row and column captions of a grid holder, each with the top left
  // corner of its text in user coordinates: rows "A", "B", ... left of the
  // first column, columns "1", "2", ... above the first row.
  struct SCaption {
    QString Text;
    QPointF At;
  };
  std::vector<SCaption> RowColCaptions() const;

  // The picture as drawn, for looking at it; a redraw still waiting for
  // the next paint is done first.
  const QImage& Picture();

 protected:
  void resizeEvent(QResizeEvent* pEvent) override;

 private:
  friend class CPicHolder;

  void DefineMembers();
  void SetPositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned, bool pSamples);
  void GetPositions(CStringList& pPos, bool pSamples) const;
  int32_t PositionFor(const QString& pPos, bool& pNewPosAssigned) const;
  bool Touched(int32_t pIndex, double pX1, double pY1, double pX2, double pY2) const;
  void RedrawPos(int32_t pIndex);
  // Does the whole redraws asked for since the last one.
  void DrawPending();
  // Puts a standard or a sample (pSample) at pIndex without drawing it;
  // false for an index outside 1..NrPos.
  bool Hold(int32_t pIndex, bool pMeasured, bool pSample);
  // Empties the positions of their standards, their samples or both, and
  // draws them once.
  void ClearItems(bool pStandards, bool pSamples);
  void DrawPosState(int32_t pIndex);
  void DrawPosLabel(int32_t pIndex, bool pOnState);
  void DrawText(const QString& pText, double pX, double pY, const QPainterPath& pClip = QPainterPath());
  // Where a position's label stands (its top left corner, user units):
  // up and left of its centre by half the radius, and moved left to end
  // short of a position it would run onto.
  QPointF LabelAt(const HolderPosition& pPos) const;
  QFont TextFont() const;
  // The box a text drawn at a user point covers, in user units.
  QRectF TextRect(const QString& pText, double pX, double pY) const;
  double RingWidth() const;
  void LayOut();
  QPointF UserPoint(const QPointF& pPixel) const;
  void PicPress(QMouseEvent* pEvent);
  void PicMove(QMouseEvent* pEvent);
  void PicRelease(QMouseEvent* pEvent);

  std::shared_ptr<CHolder> mHolder;
  QWidget* mPic;
  QImage mImage;
  // The holder's outlines, labels and captions without any state: a whole
  // redraw of the states starts from it.
  QImage mHolderPicture;
  enum : uint8_t { kDrawHolder = 1, kDrawContents = 2 };
  uint8_t mPending = 0;
  double mFontSize = 7;
  bool mBlankMode = false;
  bool mRefMode = false;
  int32_t mBlankPos = 0;
  int32_t mBaseCorrPos = 1;
  int32_t mMarkedPos = 0;
  double mScaleX = 1;
  double mScaleY = 1;
  double mOffsetX = 0;
  double mOffsetY = 0;
  bool mDragging = false;
  double mX1 = 0;
  double mY1 = 0;
  double mX2 = 0;
  double mY2 = 0;
};
