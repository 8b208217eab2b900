#pragma once
#include <cstdint>
#include <vector>
#include <QString>

#include "HoldersExport.h"
#include "kvbase/CFirstTurns.h"
#include "platform/AutoObject.h"

class CHolderReader;
class CStringList;

// One place of a holder: a circle in the holder's own coordinates (in mm, Y
// growing downwards), the needle depth, and what the place holds.
struct HolderPosition {
  QString ID;
  double X = 0;
  double Y = 0;
  double Radius = 0;
  int32_t Depth = 0;  // needle depth of the autosampler; -1 for plate wells
  bool AllowSample = false;
  bool ContainsStd = false;
  bool StdMeasured = false;
  bool ContainsSample = false;
  bool SampleMeasured = false;
};

// A sample holder: a named list of positions, numbered from 1, with the
// plate grid's counts (-1 without a grid) and the rinse position (0 for
// none). A new holder has one position "*" at (75, 75) with radius 10.
//
// Holders come from three texts:
// - the holder definition, stored in methods and the instrument
//   configuration: the name line, "NrPos:NrCols:NrRows", then one line
//   "ID:X:Y:Radius:Depth:AllowSample" per position, every line ended by LF;
// - a tray description file (".tdf"): line 2 the count, then
//   "ID,X,Y,Radius,Depth,Allow" lines;
// - a plate description file (".wpc"): lines 2 to 4 the columns, rows and
//   well radius, then "X Y ID" lines.
// All three readers build the new holder apart and take it over only when
// the whole text reads, so a bad text never leaves a half-read holder; the
// failure's number comes back with "<name>, line <n>" as the error
// service's context. Counts are limited to what the holder view can show
// and to the lines the text holds, IDs cannot hold the characters that
// separate the definition's fields or a choice list's items, and every
// position needs numbers for its place, size and depth.
class HOLDERS_EXPORT CHolder : public CAutoObject {
 public:
  // The holder view counts positions in 16 bits.
  static constexpr int32_t kMaxPositions = 32767;
  // Places, radii and depths beyond this many mm are no holder's.
  static constexpr double kMaxCoordinate = 1.0e6;

  CHolder();

  QString Name() const { return mName; }
  void SetName(const QString& pName) { mName = pName; }

  // Replaces the holder by a definition text; raises the failure and keeps
  // the holder as it was when the text does not read.
  void Define(const QString& pDesc);
  // The definition text of the holder; the state flags are not written.
  QString Definition() const;
  // Replace the holder by the lines of a tray or plate description file and
  // give it pName; the error number, 0 on success.
  int32_t ImportTray(const QString& pName, const CStringList& pLines);
  int32_t ImportPlate(const QString& pName, const CStringList& pLines);

  // Stable reorderings: by Y, then X (a grid then lists its wells row by
  // row from the top left), and by X, then Y. Positions on the same spot
  // end in reverse order.
  void SortByRow();
  void SortByCol();

  // "{ID1;ID2;...}" of the positions that have an ID, "{}" when none has.
  QString PosRange() const;

  int32_t NrPos() const { return mNrPos; }
  // Clears the positions and makes max(1, pCount) empty slots; a count of 0
  // or less gives an empty holder, whose NrPos is 0. More than
  // kMaxPositions is an overflow.
  void SetNrPos(int32_t pCount);
  bool HasRows() const { return mNrRows > 0; }
  int32_t NrRows() const { return mNrRows; }
  int32_t NrCols() const { return mNrCols; }

  // Position accessors; an index outside the slots raises "Subscript out of
  // range" (9).
  QString PosID(int32_t pIndex) const { return At(pIndex).ID; }
  void SetPosID(int32_t pIndex, const QString& pID);
  double PosX(int32_t pIndex) const { return At(pIndex).X; }
  void SetPosX(int32_t pIndex, double pX) { At(pIndex).X = pX; }
  double PosY(int32_t pIndex) const { return At(pIndex).Y; }
  void SetPosY(int32_t pIndex, double pY) { At(pIndex).Y = pY; }
  double PosRadius(int32_t pIndex) const { return At(pIndex).Radius; }
  void SetPosRadius(int32_t pIndex, double pRadius) { At(pIndex).Radius = pRadius; }
  double PosDepth(int32_t pIndex) const { return At(pIndex).Depth; }
  // Rounds to the nearest whole number, halves to the even neighbour.
  void SetPosDepth(int32_t pIndex, double pDepth);
  bool AllowSample(int32_t pIndex) const { return At(pIndex).AllowSample; }
  void SetAllowSample(int32_t pIndex, bool pAllow) { At(pIndex).AllowSample = pAllow; }
  bool ContainsStd(int32_t pIndex) const { return At(pIndex).ContainsStd; }
  void SetContainsStd(int32_t pIndex, bool pValue) { At(pIndex).ContainsStd = pValue; }
  bool StdMeasured(int32_t pIndex) const { return At(pIndex).StdMeasured; }
  void SetStdMeasured(int32_t pIndex, bool pValue) { At(pIndex).StdMeasured = pValue; }
  bool ContainsSample(int32_t pIndex) const { return At(pIndex).ContainsSample; }
  void SetContainsSample(int32_t pIndex, bool pValue) { At(pIndex).ContainsSample = pValue; }
  bool SampleMeasured(int32_t pIndex) const { return At(pIndex).SampleMeasured; }
  void SetSampleMeasured(int32_t pIndex, bool pValue) { At(pIndex).SampleMeasured = pValue; }
  // Read only: an ID changes through SetPosID, which PosIndex follows.
  const HolderPosition& Position(int32_t pIndex) const { return At(pIndex); }

  // Index of the rinse position, 0 for none. Every reader sets it from the
  // last position whose ID is "RINSE" in any letter case.
  double RinsePos() const { return mRinsePos; }
  // Rounds like SetPosDepth.
  void SetRinsePos(double pIndex);

  // The first position that allows samples; 1 when none does.
  int32_t FirstSamplePos() const;
  // The first position whose ID equals pID without regard to case; -1 for
  // an empty ID or when none matches.
  int32_t PosIndex(const QString& pID) const;

 protected:
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  friend class CHolderReader;

  const HolderPosition& At(int32_t pIndex) const;
  HolderPosition& At(int32_t pIndex);
  int32_t Import(const QString& pName, const CStringList& pLines, void (CHolderReader::*pRead)(const CStringList&));
  void TakeOver(CHolder& pRead);
  void SetRinseFromIDs();

  QString mName;
  int32_t mNrPos = 1;
  int32_t mNrCols = -1;
  int32_t mNrRows = -1;
  int32_t mRinsePos = 0;
  std::vector<HolderPosition> mPositions;  // max(1, mNrPos) slots; mNrPos >= 0
  // PosIndex's table: each position's upper-case ID (mKeys, by position)
  // and the first position of each, while mIndexed; whatever changes IDs
  // or their order clears mIndexed.
  mutable std::vector<QString> mKeys;
  mutable CFirstTurns mIndex{0};
  mutable bool mIndexed = false;
};
