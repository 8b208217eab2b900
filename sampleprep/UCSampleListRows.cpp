// The sample list's rows: counts, the next item to measure, flags,
// identifiers, information sets, the sample beyond the list, the removal of
// a run's samples, the batch name and the positions the sampler exchanges.
#include <algorithm>
#include <cmath>
#include <list>
#include <QHash>
#include <QSet>

#include "UCSampleList.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMathUtil.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/KvNoValue.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "sampleprep/SamplePrepFct.h"

namespace {
// A whole number written in decimal, also when it is too large for 32 bits.
QString WholeNumberText(double pValue) { return CConvert::FormatDouble(CMathUtil::RoundHalfEven(pValue), QStringLiteral("0")); }

// The next text of a numbered series: Sample3 gives Sample4, 5 gives 6, a
// text without trailing digits gets " 1" (Blank gives Blank 1).
QString NextInSeries(const QString& pText) {
  const QString number = CStringUtil::NumberPart(pText);
  if (number.isEmpty()) return CStringUtil::TextPart(pText) + QStringLiteral(" 1");
  return CStringUtil::TextPart(pText) + WholeNumberText(CConvert::Val(number) + 1);
}
}  // namespace

bool UCSampleList::RowFlag(const KVSpread& pGrid, int pCol, int32_t pRow) const {
  Variant read;
  const Variant& cell = pGrid.Model().CellRef(pCol, pRow, read);
  return cell.GetKind() == Variant::Kind::Boolean ? cell.ToBool() : false;
}

QString UCSampleList::CellText(const KVSpread& pGrid, int pCol, int32_t pRow) const {
  if (pRow < 1 || pRow > pGrid.NrRows()) return QString();
  // An identifier or a position (a text without a minus sign, which alone
  // can read as the missing marker) is its own text: read once, in place.
  Variant read;
  if (const QString* text = pGrid.Model().CellRef(pCol, pRow, read).TextIf(); text && !text->contains(QLatin1Char('-')))
    return *text;
  return pGrid.Model().IsMissing(pCol, pRow) ? QString() : pGrid.Model().CellStoredText(pCol, pRow);
}

int32_t UCSampleList::FirstNotMeasured(const KVSpread& pGrid, int pMeasuredCol) const {
  for (int32_t r = 1; r <= pGrid.NrRows(); ++r)
    if (!RowFlag(pGrid, pMeasuredCol, r)) return r;
  return -1;
}

std::shared_ptr<CStringList> UCSampleList::MeasuredIDs(const KVSpread& pGrid, const SSpecialCols& pCols) const {
  auto ids = std::make_shared<CStringList>();
  for (int32_t r = 1; r <= pGrid.NrRows(); ++r)
    if (RowFlag(pGrid, pCols.Measured, r)) ids->Add(CellText(pGrid, pCols.ID, r));
  return ids;
}

// ---------------------------------------------------------------------------
// Standards
// ---------------------------------------------------------------------------

int32_t UCSampleList::NrStds() const { return mStd->NrRows(); }
int32_t UCSampleList::NextStd() const { return FirstNotMeasured(*mStd, mStdCols.Measured); }
bool UCSampleList::StdMeasured(int32_t pRow) const { return RowFlag(*mStd, mStdCols.Measured, pRow); }
void UCSampleList::SetStdMeasured(int32_t pRow, bool pMeasured) { mStd->SetCell(mStdCols.Measured, pRow, Variant(pMeasured)); }
QString UCSampleList::StdPosID(int32_t pRow) const { return CellText(*mStd, mStdCols.Pos, pRow); }
QString UCSampleList::StdID(int32_t pRow) const { return CellText(*mStd, mStdCols.ID, pRow); }
std::shared_ptr<CStringList> UCSampleList::UsedStdIDs() const { return MeasuredIDs(*mStd, mStdCols); }

// A standard's information is a sample's: every column from the position
// up to the flags at the end, its method columns (a lot, a comment)
// included, so that the result keeps them.
std::shared_ptr<CParamSet> UCSampleList::StdInfo(int32_t pRow) const {
  auto info = std::make_shared<CParamSet>();
  const bool listed = pRow >= 1 && pRow <= mStd->NrRows();
  for (int c = mStdCols.Pos; c < mStdCols.Excluded; ++c) {
    const CParamDefRef def = mStd->ColDef(c);
    Variant value = KvNoValueOf(def->DataType());
    if (listed) value = mStd->Cell(c, pRow);
    if (!listed && c == mStdCols.ID)
      value = Variant(CLocalizer::GetText(QStringLiteral("Std")) + QString::number(pRow));
    info->Add(def, value);
  }
  return info;
}

void UCSampleList::WriteInfo(KVSpread& pGrid, int32_t pRow, const CParamSet& pInfo) {
  for (int32_t i = 1; i <= pInfo.Count(); ++i) {
    const int c = pGrid.ColIndex(pInfo.Def(i)->ID());
    if (c > 0) pGrid.SetCell(c, pRow, pInfo.Value(i));
  }
}

void UCSampleList::SetStdInfo(int32_t pRow, const CParamSet& pInfo) {
  if (pRow > mStd->NrRows()) mStd->AddRow();
  WriteInfo(*mStd, pRow, pInfo);
}

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

int32_t UCSampleList::NrSamples() const { return mSample->NrRows(); }
int32_t UCSampleList::NextSample() const { return FirstNotMeasured(*mSample, mSampleCols.Measured); }
bool UCSampleList::SampleMeasured(int32_t pRow) const { return RowFlag(*mSample, mSampleCols.Measured, pRow); }
void UCSampleList::SetSampleMeasured(int32_t pRow, bool pMeasured) {
  mSample->SetCell(mSampleCols.Measured, pRow, Variant(pMeasured));
}
QString UCSampleList::SamplePosID(int32_t pRow) const { return CellText(*mSample, mSampleCols.Pos, pRow); }
QString UCSampleList::SampleID(int32_t pRow) const { return CellText(*mSample, mSampleCols.ID, pRow); }
std::shared_ptr<CStringList> UCSampleList::UsedSampleIDs() const { return MeasuredIDs(*mSample, mSampleCols); }

// A sample beyond the list continues the last row: its identifier counts
// on (S12 gives S13), its position is the one AddSample gives the row, and
// every other column (a dilution, a flag, a comment) keeps the last row's
// value, or its column's default on an empty list.
std::shared_ptr<CParamSet> UCSampleList::SampleInfo(int32_t pRow) const {
  auto info = std::make_shared<CParamSet>();
  const int32_t rows = mSample->NrRows();
  const bool listed = pRow >= 1 && pRow <= rows;
  const bool first = rows == 0 || pRow <= 0;
  for (int c = mSampleCols.Pos; c < mSampleCols.Required; ++c) {
    const CParamDefRef def = mSample->ColDef(c);
    Variant value = KvNoValueOf(def->DataType());
    if (listed) {
      value = mSample->Cell(c, pRow);
    } else if (c == mSampleCols.ID) {
      value = Variant(first ? CLocalizer::GetText(QStringLiteral("Sample") + QStringLiteral(" 1"))
                            : NextInSeries(CellText(*mSample, c, rows)));
    } else if (c == mSampleCols.Pos) {
      value = Variant(NextPosition());
    } else if (!first) {
      value = mSample->Cell(c, rows);
    }
    info->Add(def, value);
  }
  // The position of a row that belongs to the method is its own.
  if (listed && info->Count() > 0 && RowFlag(*mSample, mSampleCols.Required, pRow)) info->Def(1)->SetLockInfo(true);
  return info;
}

void UCSampleList::SetSampleInfo(int32_t pRow, const CParamSet& pInfo) { WriteInfo(*mSample, pRow, pInfo); }

std::shared_ptr<CParamSet> UCSampleList::SampleItemInfo(int32_t pRow) const {
  auto info = SampleInfo(pRow);
  const bool listed = pRow >= 1 && pRow <= mSample->NrRows();
  info->Add(mSample->ColDef(mSampleCols.Required), Variant(listed && RowFlag(*mSample, mSampleCols.Required, pRow)));
  return info;
}

QString UCSampleList::NextPosition() const {
  const QString last = mSample->NrRows() > 0 ? SamplePosID(mSample->NrRows()) : QStringLiteral("0");
  return WholeNumberText(CConvert::Val(last) + 1);
}

int32_t UCSampleList::AddSample() {
  const QString pos = NextPosition();
  mSample->AddRow();
  mSample->SetCell(mSampleCols.Pos, mSample->NrRows(), Variant(pos));
  return mSample->NrRows();
}

int32_t UCSampleList::RemoveSamples() {
  const KVSpreadModel::CBatch stds(mStd->Model());
  const KVSpreadModel::CBatch samples(mSample->Model());
  mStd->Model().ClearCellMarks();
  mSample->Model().ClearCellMarks();
  for (int32_t r = 1; r <= mStd->NrRows(); ++r) SetStdMeasured(r, false);
  for (int32_t r = mSample->NrRows(); r >= 1; --r) {
    if (RowFlag(*mSample, mSampleCols.Required, r))
      SetSampleMeasured(r, false);
    else
      mSample->RemoveRow(r);
  }
  MarkRequiredSamples();
  SetResultView(false);
  return 0;
}

int32_t UCSampleList::ClearSamplesMeasured() {
  const KVSpreadModel::CBatch stds(mStd->Model());
  const KVSpreadModel::CBatch samples(mSample->Model());
  mStd->Model().ClearCellMarks();
  mSample->Model().ClearCellMarks();
  for (int32_t r = 1; r <= mStd->NrRows(); ++r) SetStdMeasured(r, false);
  for (int32_t r = 1; r <= mSample->NrRows(); ++r) SetSampleMeasured(r, false);
  return 0;
}

void UCSampleList::MarkRequiredSample(int32_t pRow) {
  mSample->Model().SetCellMark(mSampleCols.ID, pRow, RowFlag(*mSample, mSampleCols.Required, pRow));
}

void UCSampleList::MarkRequiredSamples() {
  for (int32_t r = 1; r <= mSample->NrRows(); ++r) MarkRequiredSample(r);
}

// ---------------------------------------------------------------------------
// Batch name
// ---------------------------------------------------------------------------

QString UCSampleList::BatchName() const { return CellText(*mBatch, 1, 1); }

void UCSampleList::SetDefaultBatchName() {
  const QString result = QStringLiteral("Result");
  QString name = BatchName();
  if (name.isEmpty()) name = result;
  if (!name.startsWith(result)) return;
  const double n = CMathUtil::RoundHalfEven(CConvert::Val(name.mid(result.size())));
  mBatch->SetCell(1, 1, Variant(result + WholeNumberText(n + 1)));
}

QString UCSampleList::SampleName() const {
  return mSample->NrRows() > 0 ? SampleID(1) : CLocalizer::GetText(QStringLiteral("Sample"));
}

// ---------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------

void UCSampleList::SetBlankPosition(const QString& pPosID) { mStd->SetCell(mStdCols.Pos, 1, Variant(pPosID)); }

QString UCSampleList::GetBlankPosition() const { return StdPosID(1); }

void UCSampleList::GetPositions(const KVSpread& pGrid, const SSpecialCols& pCols, CStringList& pPos,
                                CBoolList& pMeas) const {
  // Sized at once: a list of thousands would otherwise grow step by step.
  pPos.Clear();
  pMeas.Clear();
  pPos.SetCount(pGrid.NrRows());
  pMeas.SetCount(pGrid.NrRows());
  for (int32_t r = 1; r <= pGrid.NrRows(); ++r) {
    pPos.SetItem(r, CellText(pGrid, pCols.Pos, r));
    pMeas.SetItem(r, RowFlag(pGrid, pCols.Measured, r));
  }
}

void UCSampleList::GetStdPositions(CStringList& pPos, CBoolList& pMeas) const { GetPositions(*mStd, mStdCols, pPos, pMeas); }

void UCSampleList::GetSamplePositions(CStringList& pPos, CBoolList& pMeas) const {
  GetPositions(*mSample, mSampleCols, pPos, pMeas);
}

// The sampler names the positions of the rows there are; positions beyond
// them (a holder that keeps more items than the list) make no rows, which
// would be run as samples without information.
void UCSampleList::UpdatePositions(KVSpread& pGrid, int pPosCol, const CStringList& pPosID, CStringList* pHeld) {
  if (pHeld) {
    pHeld->Clear();
    pHeld->SetCount(pGrid.NrRows());
  }
  {
    const KVSpreadModel::CBatch batch(pGrid.Model());
    pGrid.Model().SetColumnTexts(pPosCol, pPosID.Items());
  }
  // Read back by the same rule as any read (a text the cell keeps as
  // missing reads as none).
  if (pHeld)
    for (int32_t i = 1; i <= pGrid.NrRows(); ++i) pHeld->SetItem(i, CellText(pGrid, pPosCol, i));
}

void UCSampleList::UpdateStdPositions(const CStringList& pPosID, CStringList* pHeld) {
  UpdatePositions(*mStd, mStdCols.Pos, pPosID, pHeld);
}

void UCSampleList::UpdateSamplePositions(const CStringList& pPosID, CStringList* pHeld) {
  UpdatePositions(*mSample, mSampleCols.Pos, pPosID, pHeld);
}

void UCSampleList::SetStdPositions(const CStringList& pPosID) {
  // New positions go after the standards already measured: row r is the
  // result's item r, and a row put before a measured one would give that
  // item another standard's information.
  SetPositions(*mStd, mStdCols.Pos, mStdCols.Measured, pPosID);
}

// New positions go after the samples already measured.
void UCSampleList::SetSamplePositions(const CStringList& pPos) {
  SetPositions(*mSample, mSampleCols.Pos, mSampleCols.Measured, pPos);
}

// The rows follow the sampler's positions: a row whose position it no
// longer holds goes; each position in turn is looked up, the first row
// with it found, or a new row made for it after the row of the position
// before (the first new one after the last measured row, pMeasuredCol).
// The place for new rows only moves down: a position found above it leaves
// it.
//
// Thousands of rows: the rows are found by a table of their positions and
// the new ones placed in a list of the rows before the grid takes them, so
// that the work grows with the rows, not with their square.
void UCSampleList::SetPositions(KVSpread& pGrid, int pPosCol, int pMeasuredCol, const CStringList& pPos) {
  const KVSpreadModel::CBatch batch(pGrid.Model());
  if (pGrid.NrRows() > 0) {
    QSet<QString> held;
    held.reserve(pPos.Count());
    for (const QString& pos : pPos.Items()) held.insert(SamplePrepFct::PositionKey(pos));
    for (int32_t r = pGrid.NrRows(); r >= 1; --r)
      if (!held.contains(SamplePrepFct::PositionKey(CellText(pGrid, pPosCol, r)))) pGrid.RemoveRow(r);
  }

  // An empty grid (a count typed into a fresh list) takes the positions
  // in their order, each once, without the bookkeeping of rows that stay:
  // thousands of rows would otherwise each cost a node and an entry.
  if (pGrid.NrRows() == 0) {
    QSet<QString> seen;
    seen.reserve(pPos.Count());
    std::vector<const QString*> fresh;
    fresh.reserve(static_cast<size_t>(pPos.Count()));
    for (const QString& pos : pPos.Items()) {
      const qsizetype before = seen.size();
      seen.insert(SamplePrepFct::PositionKey(pos));
      if (seen.size() != before) fresh.push_back(&pos);
    }
    if (fresh.empty()) return;
    pGrid.InsertRows(1, static_cast<int>(fresh.size()));
    int32_t at = 1;
    for (const QString* pos : fresh) pGrid.SetCell(pPosCol, at++, Variant(*pos));
    return;
  }

  // The rows as they are (their number) and the new ones (0, with their
  // position), in their order; begin() stands for "before the first row".
  struct SRow {
    int32_t Row;
    QString Pos;
  };
  std::list<SRow> rows{{0, QString()}};
  QHash<QString, std::list<SRow>::iterator> byPos;
  const int32_t count = pGrid.NrRows();
  byPos.reserve(count + pPos.Count());
  auto last = rows.begin();
  // The highest existing row the place for new rows has reached.
  int32_t passed = 0;
  for (int32_t r = 1; r <= count; ++r) {
    const auto row = rows.insert(rows.end(), SRow{r, QString()});
    const QString key = SamplePrepFct::PositionKey(CellText(pGrid, pPosCol, r));
    if (!byPos.contains(key)) byPos.insert(key, row);
    if (RowFlag(pGrid, pMeasuredCol, r)) {
      last = row;
      passed = r;
    }
  }
  for (const QString& pos : pPos.Items()) {
    const QString key = SamplePrepFct::PositionKey(pos);
    const auto found = byPos.constFind(key);
    if (found == byPos.cend()) {
      last = rows.insert(std::next(last), SRow{0, pos});
      byPos.insert(key, last);
    } else if ((*found)->Row > passed) {
      // New rows stand right after the row passed last and before every
      // row below it, so a row below it lies below the place.
      last = *found;
      passed = (*found)->Row;
    }
  }
  // Existing rows keep their order: each run of new rows goes in at its
  // final place, top down.
  int32_t at = 1;
  for (auto row = std::next(rows.begin()); row != rows.end();) {
    if (row->Row > 0) {
      ++at;
      ++row;
      continue;
    }
    auto end = row;
    int32_t count = 0;
    while (end != rows.end() && end->Row == 0) {
      ++end;
      ++count;
    }
    pGrid.InsertRows(at, count);
    for (; row != end; ++row) pGrid.SetCell(pPosCol, at++, Variant(row->Pos));
  }
}
