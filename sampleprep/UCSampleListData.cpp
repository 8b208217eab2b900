// The sample list's tables in the method and in the acquisition data of a
// result: resets to the fixed columns, loading and storing, and the change
// tests that decide whether a result must be rewritten.
#include <algorithm>
#include <vector>

#include "UCSampleList.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"

namespace {
// A column whose values stay out of methods is stored with the no-value of
// its type ("" for a text).
Variant StoredValue(const CParamDef& pDef, const Variant& pCell) {
  if (pDef.SaveMode().compare(QStringLiteral("DontSave"), Qt::CaseInsensitive) != 0) return pCell;
  if (pDef.DataType() == CParamDef::TypeText) return Variant(QString());
  return Variant(CConvert::NoValue(pDef.DataType()));
}

bool SameText(const QString& pA, const QString& pB) { return pA == pB; }

// Column descriptions are equal when id, type, editable flag, format and
// range are; caption and unit count only for an editable column.
bool ColumnDefsEqual(const CParamDef& pA, const CParamDef& pB) {
  if (!SameText(pA.ID(), pB.ID()) || pA.DataType() != pB.DataType() || pA.Editable() != pB.Editable()) return false;
  if (pA.Editable() && (!SameText(pA.Caption(), pB.Caption()) || !SameText(pA.Unit(), pB.Unit()))) return false;
  return SameText(pA.Format(), pB.Format()) && SameText(pA.Range(), pB.Range());
}

// No value: nothing, an empty text or a number's missing-value marker.
bool IsMissing(const Variant& pValue) {
  if (pValue.IsNull() || pValue.IsEmpty()) return true;
  if (pValue.GetKind() == Variant::Kind::String) return pValue.ToString().isEmpty();
  return pValue.IsNumeric() && CConvert::IsNoValue(pValue.ToDouble());
}

// Values compared as variants. A value typed where the result has none is
// a change (a standard's lot entered in the result view); two missing
// values are equal, and so are a flag never set and a cleared one.
bool ValuesDiffer(const Variant& pA, const Variant& pB) {
  const bool missingA = IsMissing(pA);
  const bool missingB = IsMissing(pB);
  if (missingA && missingB) return false;
  if (missingA || missingB) {
    const Variant& present = missingA ? pB : pA;
    return present.GetKind() != Variant::Kind::Boolean || present.ToBool();
  }
  if (pA.IsNumeric() && pB.IsNumeric()) return pA.ToDouble() != pB.ToDouble();
  if (pA.GetKind() == Variant::Kind::Boolean || pB.GetKind() == Variant::Kind::Boolean) return pA.ToBool() != pB.ToBool();
  return pA.ToString() != pB.ToString();
}

// The method's column number of an id, 0 or less when it has none.
int32_t MethodColumn(const CGenericList& pTable, const QString& pID) { return pTable.IndexOf(pID); }
}  // namespace

// ---------------------------------------------------------------------------
// Resets
// ---------------------------------------------------------------------------

void UCSampleList::AddFixedColumns(KVSpread& pGrid, const CSetupDesc& pFixed) {
  for (int32_t i = 1; i <= pFixed.Count(); ++i) pGrid.AddColumn(pFixed.Item(i), pFixed.Item(i)->Width());
}

void UCSampleList::ResetBatchColumns() {
  mBatch->SetNrRows(0);
  mBatch->SetNrCols(0);
  AddFixedColumns(*mBatch, *mBatchFixed);
  mBatch->SetNrRows(1);
}

void UCSampleList::ResetStdColumns() {
  mStd->SetNrCols(0);
  AddFixedColumns(*mStd, *mStdFixed);
  mStdCols = SSpecialCols{};
  const bool blank = mCalibMode == CalibBlank;
  const bool references = mCalibMode == CalibReferences;
  mStd->SetColVisible(mStdCols.Measured, mAllowEdit);
  mStd->SetColLocked(mStdCols.Measured, true);
  mStd->SetColVisible(mStdCols.Pos, true);
  mStd->SetColLocked(mStdCols.Pos, true);
  mStd->SetColLocked(mStdCols.ID, blank);
  mStd->SetColLocked(mStdCols.Expected, blank);
  mStd->SetColVisible(mStdCols.Expected, references);
  mStd->SetColVisible(mStdCols.Excluded, references && mAllowEdit);
}

void UCSampleList::ResetSampleColumns() {
  mSample->SetNrRows(0);
  mSample->SetNrCols(0);
  AddFixedColumns(*mSample, *mSampleFixed);
  mSampleCols = SSpecialCols{};
  mSample->SetColVisible(mSampleCols.Pos, true);
  mSample->SetColLocked(mSampleCols.Pos, true);
  mSample->SetColLocked(mSampleCols.Measured, true);
  for (int col : {mSampleCols.Measured, mSampleCols.Required, mSampleCols.Excluded})
    mSample->SetColVisible(col, mAllowEdit);
}

int32_t UCSampleList::ClearMethod() {
  ResetBatchColumns();
  ResetStdColumns();
  ResetSampleColumns();
  MarkRequiredSamples();
  SetResultView(false);
  return 0;
}

// ---------------------------------------------------------------------------
// The method
// ---------------------------------------------------------------------------

int32_t UCSampleList::DisplayMethod(const CMethAcquis& pMethod) {
  try {
    // Thousands of rows: the views learn of the cells once, at the end.
    const KVSpreadModel::CBatch stds(mStd->Model());
    const KVSpreadModel::CBatch samples(mSample->Model());
    DisplayBatchFromMethod(pMethod);
    DisplayStdsFromMethod(pMethod);
    DisplaySamplesFromMethod(pMethod);
    MarkRequiredSamples();
    SetResultView(false);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCSampleList::DisplayBatchFromMethod(const CMethAcquis& pMethod) {
  ResetBatchColumns();
  for (int32_t i = 1; i <= pMethod.BatchColCount(); ++i) {
    const CParamDefRef def = pMethod.BatchColDef(i);
    int c = mBatch->ColIndex(def->ID());
    if (c <= 0) c = mBatch->AddColumn(def, def->Width());
    mBatch->SetCell(c, 1, pMethod.BatchValue(i));
  }
}

void UCSampleList::DisplayStdsFromMethod(const CMethAcquis& pMethod) {
  ResetStdColumns();
  const CGenericList& table = *pMethod.StdTable();
  mStd->SetNrRows(table.RowCount());
  for (int32_t i = 1; i <= table.ColCount(); ++i) {
    const CParamDefRef def = table.ColDef(i);
    const QString id = def->ID();
    int c = mStd->ColIndex(id);
    // A method column goes just before the excluded column, which is last.
    if (c <= 0) c = mStd->InsertColumn(mStd->NrCols(), def, def->Width());
    if (!CAcqData::IsFlagID(id))
      for (int32_t r = 1; r <= table.RowCount(); ++r) mStd->SetCell(c, r, table.Value(i, r));
    if (id.compare(CDataServices::SampleIDKey(), Qt::CaseInsensitive) == 0) {
      mStd->Model().SetColWidth(c, def->Width());
    } else if (id.compare(CDataServices::ConcKey(), Qt::CaseInsensitive) == 0) {
      mStd->Model().SetColWidth(c, def->Width());
      mStd->Model().SetColCaption(c, def->Caption());
      mStd->Model().SetColUnit(c, def->Unit());
      mStd->Model().SetColFormat(c, def->Format());
    }
  }
  mStdCols.Excluded = mStd->NrCols();
}

void UCSampleList::DisplaySamplesFromMethod(const CMethAcquis& pMethod) {
  ResetSampleColumns();
  const CGenericList& table = *pMethod.SampleTable();
  mSample->SetNrRows(table.RowCount());
  for (int32_t i = 1; i <= table.ColCount(); ++i) {
    const CParamDefRef def = table.ColDef(i);
    const QString id = def->ID();
    int c = mSample->ColIndex(id);
    // A method column goes just before the required column.
    if (c <= 0) c = mSample->InsertColumn(mSample->NrCols() - 1, def, def->Width());
    if (!CAcqData::IsFlagID(id))
      for (int32_t r = 1; r <= table.RowCount(); ++r) mSample->SetCell(c, r, table.Value(i, r));
    if (id.compare(CDataServices::SampleIDKey(), Qt::CaseInsensitive) == 0) mSample->Model().SetColWidth(c, def->Width());
  }
  mSampleCols.Required = mSample->NrCols() - 1;
  mSampleCols.Excluded = mSample->NrCols();
}

// What the user is still typing into a cell is part of what the list
// shows: it goes into the method and the result too.
void UCSampleList::CommitOpenEdits() {
  for (KVSpread* grid : {mBatch, mStd, mSample}) grid->CommitEdit();
}

int32_t UCSampleList::UpdateMethod(CMethAcquis& pMethod) {
  try {
    CommitOpenEdits();
    UpdateBatchInMethod(pMethod);
    UpdateStdsInMethod(pMethod);
    UpdateSamplesInMethod(pMethod);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCSampleList::UpdateBatchInMethod(CMethAcquis& pMethod) const {
  CParamSet& batch = *pMethod.BatchInfo();
  batch.SetCount(mBatch->NrCols());
  for (int c = 1; c <= mBatch->NrCols(); ++c) {
    const CParamDefRef def = mBatch->ColDef(c);
    batch.SetDef(c, def);
    batch.SetValue(c, StoredValue(*def, mBatch->Cell(c, 1)));
  }
}

namespace {
// The method's columns of a grid: every column but the measured and the
// excluded one, in grid order.
void StoreMethodColumns(const KVSpread& pGrid, CGenericList& pTable) {
  int32_t n = 0;
  for (int c = 1; c <= pGrid.NrCols(); ++c) {
    const CParamDefRef def = pGrid.ColDef(c);
    if (CAcqData::IsFlagID(def->ID())) continue;
    ++n;
    pTable.SetColCount(n);
    pTable.SetColDef(n, def);
  }
  pTable.SetColCount(n);
}

// Grid row pRow into method row pMethodRow, by column id.
void StoreMethodRow(const KVSpread& pGrid, int32_t pRow, CGenericList& pTable, int32_t pMethodRow) {
  for (int f = 1; f <= pGrid.NrCols(); ++f) {
    const int32_t g = MethodColumn(pTable, pGrid.ColDef(f)->ID());
    if (g > 0) pTable.SetValue(g, pMethodRow, StoredValue(*pTable.ColDef(g), pGrid.Cell(f, pRow)));
  }
}
}  // namespace

void UCSampleList::UpdateStdsInMethod(CMethAcquis& pMethod) const {
  CGenericList& table = *pMethod.StdTable();
  StoreMethodColumns(*mStd, table);
  table.SetRowCount(mStd->NrRows());
  for (int32_t r = 1; r <= mStd->NrRows(); ++r) StoreMethodRow(*mStd, r, table, r);
}

void UCSampleList::UpdateSamplesInMethod(CMethAcquis& pMethod) const {
  CGenericList& table = *pMethod.SampleTable();
  StoreMethodColumns(*mSample, table);
  table.SetRowCount(0);
  int32_t i = 0;
  for (int32_t r = 1; r <= mSample->NrRows(); ++r) {
    // Only the rows that belong to the method travel with it.
    if (!RowFlag(*mSample, mSampleCols.Required, r)) continue;
    ++i;
    table.SetRowCount(i);
    StoreMethodRow(*mSample, r, table, i);
  }
}

// ---------------------------------------------------------------------------
// The result
// ---------------------------------------------------------------------------

int32_t UCSampleList::DisplayResult(const CAcqData& pData) {
  try {
    // Thousands of rows: the views learn of the cells once, at the end.
    const KVSpreadModel::CBatch stds(mStd->Model());
    const KVSpreadModel::CBatch samples(mSample->Model());
    DisplayBatchFromResult(pData);
    DisplayStdsFromResult(pData);
    DisplaySamplesFromResult(pData);
    MarkRequiredSamples();
    SetResultView(true);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCSampleList::DisplayBatchFromResult(const CAcqData& pData) {
  for (int32_t b = 1; b <= pData.BatchInfoCount(); ++b) {
    const int c = mBatch->ColIndex(pData.BatchInfoDef(b)->ID());
    if (c > 0) mBatch->SetCell(c, 1, pData.BatchInfoValue(b));
  }
}

void UCSampleList::DisplayStdsFromResult(const CAcqData& pData) {
  // The list of the method copy, so that a result of a stopped run still
  // shows the standards it has yet to measure; a result continued past its
  // list shows every standard it holds.
  const CGenericList& listed = *pData.Method()->StdTable();
  const CGenericList& stored = *pData.StdTable();
  const int32_t rows = std::max(listed.RowCount(), stored.RowCount());
  mStd->SetNrRows(rows);
  for (int32_t r = 1; r <= rows; ++r) {
    const bool measured = r <= stored.RowCount();
    const CGenericList& source = measured ? stored : listed;
    for (int32_t d = 1; d <= source.ColCount(); ++d) {
      const int e = mStd->ColIndex(source.ColDef(d)->ID());
      if (e > 0 && !CAcqData::IsFlagID(source.ColDef(d)->ID())) mStd->SetCell(e, r, source.Value(d, r));
    }
    mStd->SetCell(mStdCols.Excluded, r, Variant(measured && pData.Excluded(CAcqData::ResStandard, r)));
    mStd->SetCell(mStdCols.Measured, r, Variant(measured && pData.Measured(CAcqData::ResStandard, r)));
  }
}

void UCSampleList::DisplaySamplesFromResult(const CAcqData& pData) {
  const CGenericList& stored = *pData.SampleTable();
  mSample->SetNrRows(stored.RowCount());
  for (int32_t r = 1; r <= stored.RowCount(); ++r) {
    for (int32_t d = 1; d <= stored.ColCount(); ++d) {
      const int e = mSample->ColIndex(stored.ColDef(d)->ID());
      if (e > 0 && !CAcqData::IsFlagID(stored.ColDef(d)->ID())) mSample->SetCell(e, r, stored.Value(d, r));
    }
    mSample->SetCell(mSampleCols.Excluded, r, Variant(pData.Excluded(CAcqData::ResSample, r)));
    mSample->SetCell(mSampleCols.Measured, r, Variant(pData.Measured(CAcqData::ResSample, r)));
  }
}

int32_t UCSampleList::UpdateResult(CAcqData* pData, bool& pHasChanged) {
  pHasChanged = false;
  if (!pData || !pData->Method()) return 0;
  CommitOpenEdits();
  CMethAcquis& method = *pData->Method();
  pHasChanged = MethodColumnsChanged(method);
  if (pHasChanged) {
    if (const int32_t error = UpdateMethod(method)) CErrorService::Check(error);
    const int32_t stds = pData->StdTable()->RowCount();
    const int32_t samples = pData->SampleTable()->RowCount();
    // Rebuilding the information tables forgets the items' flags; the
    // measured flags are the result's own and must survive it.
    std::vector<bool> stdMeasured;
    std::vector<bool> sampleMeasured;
    for (int32_t r = 1; r <= stds; ++r) stdMeasured.push_back(pData->Measured(CAcqData::ResStandard, r));
    for (int32_t r = 1; r <= samples; ++r) sampleMeasured.push_back(pData->Measured(CAcqData::ResSample, r));
    CResultSet results;
    results.CopyFrom(*pData->Results());
    pData->SetupFromMethod();
    pData->Results()->CopyFrom(results);
    pData->StdTable()->SetRowCount(stds);
    pData->SampleTable()->SetRowCount(samples);
    for (int32_t r = 1; r <= stds; ++r) pData->SetMeasured(CAcqData::ResStandard, r, stdMeasured[r - 1]);
    for (int32_t r = 1; r <= samples; ++r) pData->SetMeasured(CAcqData::ResSample, r, sampleMeasured[r - 1]);
  } else {
    pHasChanged = ResultDataChanged(pData);
  }
  if (pHasChanged) {
    UpdateBatchInResult(*pData);
    UpdateStdsInResult(*pData);
    UpdateSamplesInResult(*pData);
  }
  return 0;
}

void UCSampleList::UpdateBatchInResult(CAcqData& pData) const { pData.SetBatchInfo(*mBatch->Contents()->RowParams(1)); }

// An item takes the same information from its row here as when the run
// measured the row; its measured flag is the data's own.
void UCSampleList::UpdateStdsInResult(CAcqData& pData) const {
  // A row the grid does not show is left as the result holds it.
  const int32_t rows = std::min(pData.StdTable()->RowCount(), mStd->NrRows());
  for (int32_t r = 1; r <= rows; ++r) {
    pData.SetStdInfo(r, *StdInfo(r));
    pData.SetExcluded(CAcqData::ResStandard, r, RowFlag(*mStd, mStdCols.Excluded, r));
  }
}

void UCSampleList::UpdateSamplesInResult(CAcqData& pData) const {
  const int32_t rows = std::min(pData.SampleTable()->RowCount(), mSample->NrRows());
  for (int32_t r = 1; r <= rows; ++r) {
    pData.SetSampleInfo(r, *SampleItemInfo(r));
    pData.SetExcluded(CAcqData::ResSample, r, RowFlag(*mSample, mSampleCols.Excluded, r));
  }
}

bool UCSampleList::MethodColumnsChanged(const CMethAcquis& pMethod) const {
  if (pMethod.BatchColCount() != mBatch->NrCols()) return true;
  for (int32_t c = 1; c <= pMethod.BatchColCount(); ++c)
    if (!ColumnDefsEqual(*pMethod.BatchColDef(c), *mBatch->ColDef(c))) return true;
  auto tableChanged = [](const KVSpread& pGrid, const CGenericList& pTable) {
    if (pGrid.NrCols() != pTable.ColCount() + 2) return true;
    for (int32_t c = 1; c <= pTable.ColCount(); ++c) {
      const int f = pGrid.ColIndex(pTable.ColDef(c)->ID());
      if (f <= 0 || !ColumnDefsEqual(*pTable.ColDef(c), *pGrid.ColDef(f))) return true;
    }
    return false;
  };
  if (mCalibMode == CalibReferences && tableChanged(*mStd, *pMethod.StdTable())) return true;
  return tableChanged(*mSample, *pMethod.SampleTable());
}

bool UCSampleList::ResultDataChanged(const CAcqData* pData) const {
  try {
    if (!pData) return false;
    const CGenericList& stds = *pData->StdTable();
    const CGenericList& samples = *pData->SampleTable();
    if (stds.RowCount() == 0 && samples.RowCount() == 0) return false;
    if (pData->BatchInfoCount() != mBatch->NrCols()) return true;
    for (int32_t b = 1; b <= pData->BatchInfoCount(); ++b)
      if (ValuesDiffer(pData->BatchInfoValue(b), mBatch->Cell(b, 1))) return true;
    // Each item against the information its row gives it (UpdateStdsInResult).
    auto tableChanged = [this, pData](const KVSpread& pGrid, const SSpecialCols& pCols, const CGenericList& pTable,
                                      int32_t pResType) {
      if (pTable.RowCount() != pGrid.NrRows()) return true;
      for (int32_t r = 1; r <= pTable.RowCount(); ++r) {
        const auto info = pResType == CAcqData::ResStandard ? StdInfo(r) : SampleItemInfo(r);
        for (int32_t i = 1; i <= info->Count(); ++i) {
          if (info->Def(i)->ID() == pGrid.ColDef(pCols.Pos)->ID()) continue;
          const int32_t g = pTable.IndexOf(info->Def(i)->ID());
          if (g > 0 && ValuesDiffer(pTable.Value(g, r), info->Value(i))) return true;
        }
        if (pData->Excluded(pResType, r) != RowFlag(pGrid, pCols.Excluded, r)) return true;
      }
      return false;
    };
    if (mCalibMode == CalibReferences && tableChanged(*mStd, mStdCols, stds, CAcqData::ResStandard)) return true;
    return tableChanged(*mSample, mSampleCols, samples, CAcqData::ResSample);
  } catch (const KvError&) {
    // What cannot be compared is rewritten.
    return true;
  }
}
