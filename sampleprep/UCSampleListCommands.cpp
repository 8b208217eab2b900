// The sample list's answers outside the run: table toolbar commands with
// the column editor, validation before a run, the exchange of its tables
// as lists, and saving a grid as text.
#include "DlgSetupCol.h"
#include "SamplePrepFct.h"
#include "UCSampleList.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CStringList.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "platform/Desktop.h"
#include "platform/ModalDialog.h"
#include "services/DlgFile.h"
#include <QLabel>

// ---------------------------------------------------------------------------
// Table commands
// ---------------------------------------------------------------------------

int32_t UCSampleList::HandleMenuCommand(const QString& pType, const QString& pCommand) {
  if (pType != QStringLiteral("Table")) return 0;
  KVSpread* grid = Grid(mActiveTable);
  if (!grid) return 0;
  // The code says what the user may do now; a command from a toolbar shown
  // before a run locked the page, or from elsewhere, is held to it too.
  const int32_t bit = CommandBit(pCommand);
  if (bit != 0 && (grid->PopupCode() & bit) == 0) {
    CDesktop::Beep();
    return 0;
  }
  try {
    if (pCommand == QStringLiteral("AddCol")) {
      AddColumn(*grid);
    } else if (pCommand == QStringLiteral("EditCol")) {
      EditColumn(*grid);
    } else if (pCommand == QStringLiteral("DelCol")) {
      CErrorService::Check(DeleteColumn(*grid));
    } else if (pCommand == QStringLiteral("Save")) {
      // The host's Save gets the save's failure, to show and record it.
      CErrorService::Check(SaveGridAsText(*grid));
    } else {
      QString command = pCommand;
      grid->DoCommand(command);
    }
    IndexSpecialColumns(mActiveTable);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCSampleList::AddColumn(KVSpread& pGrid) {
  DlgSetupCol dialog(this);
  dialog.Setup(nullptr, &pGrid);
  CModalDialog::Run(dialog);
  if (!dialog.OK) return;
  int pos = pGrid.SelectedColumn();
  if (&pGrid == mStd) {
    if (pos <= 0) pos = mStdCols.Excluded;
    if (pos <= mStdCols.Expected) pos = mStdCols.Expected + 1;
    if (pos > mStdCols.Excluded) pos = mStdCols.Excluded;
  } else if (&pGrid == mSample) {
    if (pos <= 0) pos = mSampleCols.Required;
    if (pos <= mSampleCols.ID) pos = mSampleCols.ID + 1;
    if (pos > mSampleCols.Required) pos = mSampleCols.Required;
  }
  const auto desc = dialog.ResultDesc();
  pGrid.InsertColumn(pos, desc, desc->Width());
}

void UCSampleList::EditColumn(KVSpread& pGrid) {
  const int selected = pGrid.SelectedColumn();
  if (selected <= 0) return;
  DlgSetupCol dialog(this);
  dialog.Setup(pGrid.ColDef(selected), &pGrid);
  CModalDialog::Run(dialog);
  if (dialog.OK) pGrid.SetColDef(selected, dialog.ResultDesc());
}

int32_t UCSampleList::DeleteColumn(KVSpread& pGrid) {
  const int selected = pGrid.SelectedColumn();
  if (selected <= 0) return 0;
  if (!pGrid.ColDef(selected)->Removable()) return SamplePrepFct::ErrNumber(SamplePrepFct::Msg::ColReq);
  pGrid.RemoveColumn(selected);
  return 0;
}

void UCSampleList::IndexSpecialColumns(int32_t pTable) {
  if (pTable == TableStd) {
    mStdCols.Measured = mStd->ColIndex(CDataServices::MeasuredKey());
    mStdCols.Pos = mStd->ColIndex(CDataServices::PositionKey());
    mStdCols.ID = mStd->ColIndex(CDataServices::SampleIDKey());
    mStdCols.Expected = mStd->ColIndex(CDataServices::ConcKey());
    mStdCols.Excluded = mStd->ColIndex(CDataServices::ExcludedKey());
  } else if (pTable == TableSample) {
    mSampleCols.Measured = mSample->ColIndex(CDataServices::MeasuredKey());
    mSampleCols.Pos = mSample->ColIndex(CDataServices::PositionKey());
    mSampleCols.ID = mSample->ColIndex(CDataServices::SampleIDKey());
    mSampleCols.Required = mSample->ColIndex(CDataServices::RequiredKey());
    mSampleCols.Excluded = mSample->ColIndex(CDataServices::ExcludedKey());
  }
}

// ---------------------------------------------------------------------------
// Validation
// ---------------------------------------------------------------------------

QString UCSampleList::CellPlace(int32_t pTable, int32_t pRow, int pCol) const {
  return CLocalizer::GetText(QStringLiteral("%1, row %2, %3"))
      .arg(LabelOf(pTable)->text(), QString::number(pRow), Grid(pTable)->ColDef(pCol)->Caption());
}

void UCSampleList::CheckCellsValid(int32_t pTable) const {
  const KVSpread& grid = *Grid(pTable);
  for (int32_t r = 1; r <= grid.NrRows(); ++r) {
    for (int c = 1; c <= grid.NrCols(); ++c) {
      if (grid.Model().CellValid(c, r)) continue;
      // In a long list the message alone would leave the user searching.
      CErrorService::SetContext(CellPlace(pTable, r, c));
      CErrorService::Check(SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplEntry));
    }
  }
}

void UCSampleList::CheckRowsPlaced(int32_t pTable) const {
  const KVSpread& grid = *Grid(pTable);
  const SSpecialCols& cols = pTable == TableStd ? mStdCols : mSampleCols;
  for (int32_t r = 1; r <= grid.NrRows(); ++r) {
    if (RowFlag(grid, cols.Measured, r) || !CellText(grid, cols.Pos, r).isEmpty()) continue;
    CErrorService::SetContext(CellPlace(pTable, r, cols.Pos));
    CErrorService::Check(SamplePrepFct::ErrNumber(SamplePrepFct::Msg::NoFreePos));
  }
}

int32_t UCSampleList::Validate(bool pValidateSampleInfo) {
  using Msg = SamplePrepFct::Msg;
  try {
    CheckCellsValid(TableBatch);
    if (!pValidateSampleInfo) return 0;
    if (mCalibMode == CalibReferences) {
      CheckCellsValid(TableStd);
      if (SamplePrepFct::HasDuplicateInColumn(*mStd, mStdCols.ID))
        CErrorService::Check(SamplePrepFct::ErrNumber(Msg::InvDupSmplID));
    }
    CheckCellsValid(TableSample);
    if (SamplePrepFct::HasDuplicateInColumn(*mSample, mSampleCols.ID))
      CErrorService::Check(SamplePrepFct::ErrNumber(Msg::InvDupSmplID));
    // A sampler that does not prompt (one of several positions) brings each
    // row from the position it gave the row. A row it had no free position
    // left for (a list longer than the plate, the tray or the changer) has
    // none: refused now, before anything moves, not when the run comes to
    // it after every row before it.
    if (mCalibMode == CalibReferences) CheckRowsPlaced(TableStd);
    CheckRowsPlaced(TableSample);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// ---------------------------------------------------------------------------
// Exchange
// ---------------------------------------------------------------------------

int32_t UCSampleList::ImportGenericList(const CGenericList& pList) {
  try {
    for (int c = 1; c <= mBatch->NrCols(); ++c) {
      const CParamDefRef def = mBatch->ColDef(c);
      int32_t d = pList.IndexOf(def->ID());
      // The exchange text names its columns by caption, so a list read
      // back from it finds the batch columns by their captions.
      if (d <= 0 && !def->Caption().isEmpty()) d = pList.IndexOf(def->Caption());
      if (d > 0 && pList.RowCount() >= 1) mBatch->SetCell(c, 1, pList.Value(d, 1));
    }
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCSampleList::ExportGenericList(CGenericList& pList) const { pList.CopyFrom(*mBatch->Contents()); }

// The list's cells are entered as the user enters them: the positions too
// (a saved autosampler list comes back on its vials, as far as the sampler
// has them), and a text that does not read or a value outside its column's
// range is marked, not taken silently as missing.
void UCSampleList::ImportList(int32_t pTable, const CGenericList& pList, CStringList* pFindings) {
  KVSpread& grid = *Grid(pTable);
  const SSpecialCols& cols = pTable == TableStd ? mStdCols : mSampleCols;
  const KVSpreadModel::CBatch batch(grid.Model());
  grid.SetNrRows(pList.RowCount());
  for (int c = 1; c <= grid.NrCols(); ++c) {
    if (c == cols.Measured) continue;
    const CParamDef& def = grid.Model().ColumnDef(c);
    const int32_t d = pList.IndexOf(def.Caption());
    if (d <= 0) continue;
    for (int32_t r = 1; r <= pList.RowCount(); ++r) {
      const Variant& value = pList.ValueRef(d, r);
      if (grid.Model().EnterCell(c, r, value) && grid.Model().CellValid(c, r)) continue;
      if (pFindings)
        pFindings->Add(CLocalizer::GetText(QStringLiteral("Row %1, %2 does not fit the column."))
                           .arg(QString::number(r), SamplePrepFct::RefusedValue(def.Caption(), value.ToString())));
    }
  }
  if (!pFindings) return;
  for (const auto& [first, again] : SamplePrepFct::DuplicatesInColumn(grid, cols.ID)) {
    // An empty identifier is named above already.
    const QString id = grid.Model().CellStoredText(cols.ID, again);
    if (id.isEmpty()) continue;
    pFindings->Add(CLocalizer::GetText(QStringLiteral("Rows %1 and %2 hold the same identifier \"%3\"."))
                       .arg(QString::number(first), QString::number(again), id));
  }
}

int32_t UCSampleList::ImportStandardList(const CGenericList& pList, CStringList* pFindings) {
  try {
    if (mCalibMode != CalibReferences || pList.ColCount() == 0) return 0;
    ImportList(TableStd, pList, pFindings);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCSampleList::ImportSampleList(const CGenericList& pList, CStringList* pFindings) {
  try {
    if (pList.ColCount() == 0) return 0;
    const KVSpreadModel::CBatch batch(mSample->Model());
    mSample->SetNrRows(pList.RowCount());
    for (int32_t r = 1; r <= pList.RowCount(); ++r) SetSampleMeasured(r, false);
    ImportList(TableSample, pList, pFindings);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCSampleList::ExportStandardList(CGenericList& pList) const {
  pList.Clear();
  pList.SetRowCount(mStd->NrRows());
  for (int c = 1; c <= mStd->NrCols(); ++c) {
    const CParamDefRef def = mStd->ColDef(c);
    if (CAcqData::IsFlagID(def->ID()) || !def->Visible()) continue;
    const int32_t col = pList.AddColumn(def);
    for (int32_t r = 1; r <= mStd->NrRows(); ++r) pList.SetValue(col, r, mStd->Cell(c, r));
  }
}

void UCSampleList::ExportSampleList(CGenericList& pList) const {
  pList.Clear();
  pList.SetRowCount(mSample->NrRows());
  for (int c = 1; c <= mSample->NrCols(); ++c) {
    const CParamDefRef def = mSample->ColDef(c);
    if (CAcqData::IsFlagID(def->ID()) || (c != mSampleCols.Required && !def->Visible())) continue;
    // The exchange text carries every value as text.
    def->SetDataType(CParamDef::TypeText);
    const int32_t col = pList.AddColumn(def);
    for (int32_t r = 1; r <= mSample->NrRows(); ++r) pList.SetValue(col, r, mSample->Cell(c, r));
  }
}

// ---------------------------------------------------------------------------
// Saving a grid as text
// ---------------------------------------------------------------------------

int32_t UCSampleList::SaveGridAsText(KVSpread& pGrid) {
  QString path;
  if (DlgFile::ShowSaveDialog(this, CLocalizer::GetText(QStringLiteral("Save File")), QString(), QString(),
                              QStringLiteral("txt"), path) != 0)
    return 0;
  return pGrid.SaveToFile(path);
}
