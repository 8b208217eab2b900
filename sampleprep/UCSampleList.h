#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <QString>

#include "SamplePrepLayout.h"
#include "kvcontrols/KVControl.h"

class CAcqData;
class CBoolList;
class CGenericList;
class CMethAcquis;
class CParamDef;
class CParamSet;
class CProgIdRegistry;
class CSetupDesc;
class CStringList;
class KVSpread;
class QLabel;

// The standards and samples list of sample preparation: the batch row, the
// standards and the samples of one method or one result in three grids.
// Each grid has a few fixed columns whose meaning the list knows (measured
// flag, position, identifier, expected concentration, required and excluded
// flags, batch name); every other column is a method column that the user
// defines and that travels unchanged between the grids, the method and the
// result. Sample preparation makes one, by ProgID, and calls it by member
// name; its one event is SpreadSelected(menu code), raised whenever a table
// becomes the active one.
//
// Rows count from 1. Column order is kept so that new columns go where the
// list expects them: standards measured, position, identifier, expected,
// method columns, excluded; samples measured, position, identifier, method
// columns, required, excluded; batch: the batch name, method columns.
class UCSampleList : public CKVControl {
  Q_OBJECT
 public:
  static const QString kProgID;
  static void Register(CProgIdRegistry& pRegistry);

  enum ETable : int32_t { TableNone = 0, TableBatch = 1, TableStd = 2, TableSample = 3 };
  enum ECalibMode : int32_t { CalibNone = 1, CalibBlank = 2, CalibReferences = 3 };

  explicit UCSampleList(QWidget* pParent = nullptr);
  ~UCSampleList() override;

  // --- tables, views and the active table ---
  int32_t SetupRights(bool pAllowUserEdit);
  // Reduces the menu codes while locked; no cell is locked by it.
  void Display(bool pLocked);
  // Every step is tried; the answer is always 0.
  int32_t SetCalibMode(int32_t pMode);
  void LocalizeControl();
  int32_t SetResultView(bool pShow);
  void SelectTable(int32_t pTable);

  // --- method and acquisition data ---
  int32_t ClearMethod();
  int32_t DisplayMethod(const CMethAcquis& pMethod);
  int32_t UpdateMethod(CMethAcquis& pMethod);
  int32_t DisplayResult(const CAcqData& pData);
  // Brings the result up to date with the grids; pHasChanged tells whether
  // it had to. A missing result answers 0 and changes nothing.
  int32_t UpdateResult(CAcqData* pData, bool& pHasChanged);

  // --- rows and positions ---
  int32_t AddSample();
  int32_t RemoveSamples();
  int32_t NrStds() const;
  int32_t NextStd() const;
  bool StdMeasured(int32_t pRow) const;
  void SetStdMeasured(int32_t pRow, bool pMeasured);
  QString StdPosID(int32_t pRow) const;
  QString StdID(int32_t pRow) const;
  std::shared_ptr<CParamSet> StdInfo(int32_t pRow) const;
  void SetStdInfo(int32_t pRow, const CParamSet& pInfo);
  std::shared_ptr<CStringList> UsedStdIDs() const;
  int32_t NrSamples() const;
  int32_t NextSample() const;
  bool SampleMeasured(int32_t pRow) const;
  void SetSampleMeasured(int32_t pRow, bool pMeasured);
  QString SamplePosID(int32_t pRow) const;
  QString SampleID(int32_t pRow) const;
  std::shared_ptr<CParamSet> SampleInfo(int32_t pRow) const;
  void SetSampleInfo(int32_t pRow, const CParamSet& pInfo);
  // The information the item of a sample row carries in a result, when the
  // run measures the row and when the list's changes go into the result:
  // SampleInfo and whether the row belongs to the method. (A standard's
  // item carries StdInfo.)
  std::shared_ptr<CParamSet> SampleItemInfo(int32_t pRow) const;
  std::shared_ptr<CStringList> UsedSampleIDs() const;
  int32_t ClearSamplesMeasured();
  void SetDefaultBatchName();
  QString BatchName() const;
  QString SampleName() const;
  QString SamplePos(int32_t pRow) const { return SamplePosID(pRow); }
  void SetBlankPosition(const QString& pPosID);
  QString GetBlankPosition() const;
  void SetStdPositions(const CStringList& pPosID);
  // pHeld, when given, takes the positions every row then holds, as
  // GetStdPositions would read them.
  void UpdateStdPositions(const CStringList& pPosID, CStringList* pHeld = nullptr);
  void GetStdPositions(CStringList& pPos, CBoolList& pMeas) const;
  void SetSamplePositions(const CStringList& pPos);
  void UpdateSamplePositions(const CStringList& pPosID, CStringList* pHeld = nullptr);
  void GetSamplePositions(CStringList& pPos, CBoolList& pMeas) const;

  // --- commands, validation and exchange ---
  // The host's command: a failure is answered as its number, for the host
  // to show and record. A command runs only when the active table's menu
  // code offers it now (the column commands need the right to create
  // methods, a paste an unlocked page).
  int32_t HandleMenuCommand(const QString& pType, const QString& pCommand);
  // An entry that does not fit names its table, row and column in the
  // error service's context.
  int32_t Validate(bool pValidateSampleInfo);
  // 0, or the number of the failure that stopped the import.
  int32_t ImportGenericList(const CGenericList& pList);
  void ExportGenericList(CGenericList& pList) const;
  // The standards and samples lists come by caption, the positions with
  // them. A cell that does not fit its column is marked, and it and every
  // identifier given twice go to pFindings (when given) as one line each.
  int32_t ImportStandardList(const CGenericList& pList, CStringList* pFindings = nullptr);
  void ExportStandardList(CGenericList& pList) const;
  int32_t ImportSampleList(const CGenericList& pList, CStringList* pFindings = nullptr);
  void ExportSampleList(CGenericList& pList) const;
  // Asks every child control for its ReleaseExtender by name.
  void ReleaseChildExtenders();

  // --- what the surface holds, for its owner's layout and for tests ---
  KVSpread* BatchGrid() const { return mBatch; }
  KVSpread* StdGrid() const { return mStd; }
  KVSpread* SampleGrid() const { return mSample; }
  KVSpread* Grid(int32_t pTable) const;
  CSplitterBar* Separator() const { return mImgSep; }
  const CTwipsPlaces& Places() const { return mPlaces; }
  int32_t CalibMode() const { return mCalibMode; }
  bool ResultView() const { return mResultView; }
  int32_t ActiveTable() const { return mActiveTable; }

  // The special column numbers of the standards and samples grids.
  struct SSpecialCols {
    int Measured = 1;
    int Pos = 2;
    int ID = 3;
    int Expected = 4;  // standards
    int Required = 4;  // samples
    int Excluded = 5;
  };
  const SSpecialCols& StdCols() const { return mStdCols; }
  const SSpecialCols& SampleCols() const { return mSampleCols; }

 protected:
  void resizeEvent(QResizeEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  // Creation and the surface (UCSampleList.cpp).
  void BuildSurface();
  void BuildFixedColumns();
  void BuildPredefinedColumns();
  void ConnectGrid(KVSpread* pGrid, int32_t pTable);
  void DefineMembers();
  void LayOut();
  void SetPopupCodes();
  // The menu-code bit that offers a table command, 0 for other commands.
  static int32_t CommandBit(const QString& pCommand);
  void DragSeparator(int pOffsetTwips);
  QLabel* LabelOf(int32_t pTable) const;
  // Column definitions taken over from the grids' current columns.
  void TakeFixedColumns();

  // Table resets and the method and result (UCSampleListData.cpp).
  void CommitOpenEdits();
  void ResetBatchColumns();
  void ResetStdColumns();
  void ResetSampleColumns();
  void AddFixedColumns(KVSpread& pGrid, const CSetupDesc& pFixed);
  void DisplayBatchFromMethod(const CMethAcquis& pMethod);
  void DisplayStdsFromMethod(const CMethAcquis& pMethod);
  void DisplaySamplesFromMethod(const CMethAcquis& pMethod);
  void UpdateBatchInMethod(CMethAcquis& pMethod) const;
  void UpdateStdsInMethod(CMethAcquis& pMethod) const;
  void UpdateSamplesInMethod(CMethAcquis& pMethod) const;
  void DisplayBatchFromResult(const CAcqData& pData);
  void DisplayStdsFromResult(const CAcqData& pData);
  void DisplaySamplesFromResult(const CAcqData& pData);
  void UpdateBatchInResult(CAcqData& pData) const;
  void UpdateStdsInResult(CAcqData& pData) const;
  void UpdateSamplesInResult(CAcqData& pData) const;
  bool MethodColumnsChanged(const CMethAcquis& pMethod) const;
  bool ResultDataChanged(const CAcqData* pData) const;

  // Commands (UCSampleListCommands.cpp).
  void AddColumn(KVSpread& pGrid);
  void EditColumn(KVSpread& pGrid);
  int32_t DeleteColumn(KVSpread& pGrid);
  void IndexSpecialColumns(int32_t pTable);
  // The grid as text where the user says: 0, also when the user
  // cancelled, or the save's failure.
  int32_t SaveGridAsText(KVSpread& pGrid);
  void ImportList(int32_t pTable, const CGenericList& pList, CStringList* pFindings);
  // Raises "InvSmplEntry" with the place of the table's first cell that
  // does not fit its column.
  void CheckCellsValid(int32_t pTable) const;
  // Raises "NoFreePos" with the place of the table's first row still to be
  // measured that has no position.
  void CheckRowsPlaced(int32_t pTable) const;
  // "Sample Info, row 3, Dilution", as messages name a cell.
  QString CellPlace(int32_t pTable, int32_t pRow, int pCol) const;

  // Rows (UCSampleListRows.cpp).
  void MarkRequiredSamples();
  void MarkRequiredSample(int32_t pRow);
  // The position AddSample gives a new last row: the last row's number
  // plus one, "1" on an empty list.
  QString NextPosition() const;
  bool RowFlag(const KVSpread& pGrid, int pCol, int32_t pRow) const;
  QString CellText(const KVSpread& pGrid, int pCol, int32_t pRow) const;
  int32_t FirstNotMeasured(const KVSpread& pGrid, int pMeasuredCol) const;
  std::shared_ptr<CStringList> MeasuredIDs(const KVSpread& pGrid, const SSpecialCols& pCols) const;
  void WriteInfo(KVSpread& pGrid, int32_t pRow, const CParamSet& pInfo);
  void GetPositions(const KVSpread& pGrid, const SSpecialCols& pCols, CStringList& pPos, CBoolList& pMeas) const;
  void UpdatePositions(KVSpread& pGrid, int pPosCol, const CStringList& pPosID, CStringList* pHeld);
  // The rows follow pPos; new ones go after the last row pMeasuredCol marks.
  void SetPositions(KVSpread& pGrid, int pPosCol, int pMeasuredCol, const CStringList& pPos);

  KVSpread* mBatch;
  KVSpread* mStd;
  KVSpread* mSample;
  QLabel* mLblResInfo;
  QLabel* mLblStdInfo;
  QLabel* mLblSmpInfo;
  CSeparatorLine* mLinSep1;
  CSeparatorLine* mLinSep2;
  CSplitterBar* mImgSep;
  CTwipsPlaces mPlaces;

  int32_t mCalibMode = 0;
  bool mLocked = false;
  bool mResultView = false;
  bool mAllowEdit = true;
  int32_t mActiveTable = TableNone;
  // The fixed columns each table is reset to: batch, standards, samples.
  std::shared_ptr<CSetupDesc> mBatchFixed;
  std::shared_ptr<CSetupDesc> mStdFixed;
  std::shared_ptr<CSetupDesc> mSampleFixed;
  SSpecialCols mStdCols;
  SSpecialCols mSampleCols;
};
