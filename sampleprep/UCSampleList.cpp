// The sample list's surface: its grids and their fixed columns, the
// calibration modes and their layout, the menu codes and the active table,
// the views, and the members by name.
#include "UCSampleList.h"

#include <functional>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QTableView>

#include "SamplePrepFct.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CStringList.h"
#include "kvbase/KvMemberTable.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "platform/Desktop.h"
#include "platform/ProgIdRegistry.h"

namespace {
// Design places, twips.
constexpr int kGridLeft = 1080;
// Heights in twips that SetCalibMode gives the standards grid and its caption: 550 for the single
// blank row, 2595 for a references list.
constexpr int kBlankGridHeight = 550;
constexpr int kRefGridHeight = 2595;
// Menu codes of the grids (bits of the table toolbar: 8 Copy, 16 Paste,
// 32 fill down, 64 no button, 128 the column commands).
constexpr int32_t kBatchCodeLocked = 24;
// The edit codes add bit 64 and the column commands (128) to the locked ones: batch 24 = 8+16
// becomes 216, rows 56 = 8+16+32 becomes 248. The batch codes never carry fill down.
constexpr int32_t kBatchCodeEdit = 216;
constexpr int32_t kRowsCodeLocked = 56;
constexpr int32_t kRowsCodeEdit = 248;
// These two bits are the ones SetPopupCodes clears per mode and lock, and the ones CommandBit
// answers for Paste and FillDown.
constexpr int32_t kPasteBit = 16;
constexpr int32_t kFillDownBit = 32;

// The entry kind of a check box.
constexpr int32_t kCheckBoxKind = 3;

// Boolean columns get entry kind 3, a check box; every other type gets kind 1. The width is stored
// in the definition, and AddColumn is given it again for the grid column.
CParamDefRef FixedColumn(const QString& pID, int32_t pType, const QString& pCaption, int32_t pWidth,
                         const QString& pRange = QString()) {
  return CParamDef::Make(pID, pType, pCaption, QString(), pType == CParamDef::TypeBoolean ? kCheckBoxKind : 1,
                         QString(), pRange, QString(), true, pWidth, 0);
}

}  // namespace

// The name under which Register files the factory, and by which sample preparation creates the
// list.
const QString UCSampleList::kProgID = QStringLiteral("ZOLKSamplePrep.UCSampleList");

void UCSampleList::Register(CProgIdRegistry& pRegistry) {
  // Each creation through the registry builds a fresh list under the parent it is given.
  pRegistry.RegisterControl(kProgID, [](QWidget* pParent) -> CAxControl* { return new UCSampleList(pParent); });
}

UCSampleList::UCSampleList(QWidget* pParent)
    : CKVControl(pParent),
      mBatch(new KVSpread(this)),
      mStd(new KVSpread(this)),
      mSample(new KVSpread(this)),
      mLblResInfo(new QLabel(this)),
      mLblStdInfo(new QLabel(this)),
      mLblSmpInfo(new QLabel(this)),
      mLinSep1(new CSeparatorLine(QStringLiteral("LinSep"), 3, ActiveCaptionColour(), this)),
      mLinSep2(new CSeparatorLine(QStringLiteral("LinSep"), 3, ActiveCaptionColour(), this)),
      mImgSep(new CSplitterBar(QStringLiteral("ImgSep"), this)),
      mBatchFixed(std::make_shared<CSetupDesc>()),
      mStdFixed(std::make_shared<CSetupDesc>()),
      mSampleFixed(std::make_shared<CSetupDesc>()) {
  setObjectName(QStringLiteral("UCSampleList"));
  // The order matters. BuildSurface places and wires the grids before any column exists.
  // BuildFixedColumns must precede TakeFixedColumns, which copies whatever columns the grids hold
  // at that moment into the three reset descriptions.
  BuildSurface();
  BuildFixedColumns();
  TakeFixedColumns();
  BuildPredefinedColumns();
  // The batch grid holds the single batch row.
  mBatch->SetNrRows(1);
  DefineMembers();
  mActiveTable = TableNone;
  // ClearMethod runs last, once the members, the fixed columns, the reset descriptions and the
  // places all exist.
  ClearMethod();
}

UCSampleList::~UCSampleList() = default;

void UCSampleList::BuildSurface() {
  // Every place below is in twips and kept in mPlaces. LayOut and DragSeparator later change these
  // places, not pixel geometry.
  SetBackColour(this, kSamplePrepBackColour);
  setFont(DesignFont(9));
  // Both separators share the name LinSep; the index property tells them apart.
  mLinSep1->setProperty(CLocalizer::kIndexProperty, QStringLiteral("1"));
  mLinSep2->setProperty(CLocalizer::kIndexProperty, QStringLiteral("2"));
  struct SLabel {
    QLabel* Label;
    const char* Name;
    const char* Caption;
    QRect Place;
  };
  // Each caption sits left of its grid at the same top: 15, 720 and 3450 twips, with the grids at
  // 0, 690 and 3450.
  for (const SLabel& l : {SLabel{mLblResInfo, "LblResInfo", "Result Info", QRect(90, 15, 945, 555)},
                          SLabel{mLblStdInfo, "LblStdInfo", "Standard Info", QRect(90, 720, 945, 2565)},
                          SLabel{mLblSmpInfo, "LblSmpInfo", "Sample Info", QRect(90, 3450, 975, 2895)}}) {
    l.Label->setObjectName(QString::fromLatin1(l.Name));
    l.Label->setText(QString::fromLatin1(l.Caption));
    l.Label->setFont(DesignFont(9, true));
    l.Label->setWordWrap(true);
    l.Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // eventFilter relies on this filter to turn a click on a caption into focus on its grid.
    l.Label->installEventFilter(this);
    mPlaces.Set(l.Label, l.Place);
  }
  struct SGrid {
    KVSpread* Grid;
    const char* Name;
    QRect Place;
    int32_t Table;
  };
  // All three grids start at kGridLeft, 1080 twips. LayOut measures the grid width from the
  // standards grid's left.
  for (const SGrid& g : {SGrid{mBatch, "KVSBatch", QRect(kGridLeft, 0, 6345, 540), TableBatch},
                         SGrid{mStd, "KVSStd", QRect(kGridLeft, 690, 6345, kRefGridHeight), TableStd},
                         SGrid{mSample, "KVSSample", QRect(kGridLeft, 3450, 6315, 2925), TableSample}}) {
    g.Grid->setObjectName(QString::fromLatin1(g.Name));
    g.Grid->SetPopupEnabled(false);
    g.Grid->SetSelectionMode(KVSpread::Selection::Columns);
    g.Grid->SetRowCaptionsVisible(false);
    g.Grid->Model().SetValidateCells(true);
    g.Grid->setFont(DesignFont(9));
    SetBackColour(g.Grid, kSamplePrepBackColour);
    mPlaces.Set(g.Grid, g.Place);
    // ConnectGrid ties each grid's focus to its table number, so focusing a grid makes that table
    // the active one.
    ConnectGrid(g.Grid, g.Table);
  }
  // These are the edit codes; SetPopupCodes reduces them later by lock, rights and calibration
  // mode.
  mBatch->SetPopupCode(kBatchCodeEdit);
  mStd->SetPopupCode(kRowsCodeEdit);
  mSample->SetPopupCode(kRowsCodeEdit);
  // The design places are the first separator at top 600, the second at 3360 and the splitter bar
  // at 3330. SetCalibMode moves all three to fit the mode.
  mLinSep1->PlaceAt(mPlaces, 0, 7965, 600);
  mLinSep2->PlaceAt(mPlaces, 0, 7965, 3360);
  mPlaces.Set(mImgSep, 0, 3330, 12375, 60);
  // A drag of the splitter arrives as an offset in twips, which DragSeparator clamps and applies.
  connect(mImgSep, &CSplitterBar::Moved, this, &UCSampleList::DragSeparator);
  // The design size of 7965 by 6570 twips is converted to pixels.
  resize(CTwips::ToPixelsX(7965), CTwips::ToPixelsY(6570));
}

void UCSampleList::BuildFixedColumns() {
  const QString star = QStringLiteral("*");
  // The order of these AddColumn calls yields the numbers in SSpecialCols. For samples they are
  // Measured 1, Pos 2, ID 3, Required 4, Excluded 5. For standards, Conc takes column 4 as
  // Expected.
  mSample->AddColumn(FixedColumn(CDataServices::MeasuredKey(), CParamDef::TypeBoolean, QStringLiteral("Measured"), 900), 900);
  mSample->AddColumn(FixedColumn(CDataServices::PositionKey(), CParamDef::TypeText, QStringLiteral("Pos"), 600), 600);
  // Only the two identifier columns pass a range, the star.
  mSample->AddColumn(
      FixedColumn(CDataServices::SampleIDKey(), CParamDef::TypeText, QStringLiteral("Sample ID"), 3000, star), 3000);
  mSample->AddColumn(FixedColumn(CDataServices::RequiredKey(), CParamDef::TypeBoolean, QStringLiteral("Required"), 900),
                     900);
  mSample->AddColumn(FixedColumn(CDataServices::ExcludedKey(), CParamDef::TypeBoolean, QStringLiteral("Exclude"), 900),
                     900);
  mStd->AddColumn(FixedColumn(CDataServices::MeasuredKey(), CParamDef::TypeBoolean, QStringLiteral("Measured"), 900), 900);
  mStd->AddColumn(FixedColumn(CDataServices::PositionKey(), CParamDef::TypeText, QStringLiteral("Pos"), 600), 600);
  mStd->AddColumn(
      FixedColumn(CDataServices::SampleIDKey(), CParamDef::TypeText, QStringLiteral("Standard ID"), 3000, star), 3000);
  mStd->AddColumn(FixedColumn(CDataServices::ConcKey(), CParamDef::TypeNumber, QStringLiteral("Conc"), 900), 900);
  mStd->AddColumn(FixedColumn(CDataServices::ExcludedKey(), CParamDef::TypeBoolean, QStringLiteral("Exclude"), 900), 900);
  // The batch grid has one fixed column, the batch name, whose key is the literal BatchID rather
  // than a CDataServices key.
  mBatch->AddColumn(FixedColumn(QStringLiteral("BatchID"), CParamDef::TypeText, QStringLiteral("Batch Name"), 2000),
                    2000);
}

void UCSampleList::TakeFixedColumns() {
  // Each description is cleared, then refilled from columns 1 to NrCols. It therefore holds every
  // column the grid has at the time of the call, not only those BuildFixedColumns added.
  for (auto [grid, fixed] : {std::pair{mBatch, mBatchFixed}, std::pair{mStd, mStdFixed}, std::pair{mSample, mSampleFixed}}) {
    fixed->Clear();
    for (int c = 1; c <= grid->NrCols(); ++c) fixed->Add(grid->ColDef(c));
  }
}

void UCSampleList::BuildPredefinedColumns() {
  auto predefined = [](const QString& pID, int32_t pType, const char* pCaption, const QString& pFormat,
                       const QString& pRange) {
    // Captions are localized when the definition is built. A later language change does not reach
    // them unless these definitions are built again.
    return CAppServices::NewParamDef(pID, pType, CLocalizer::GetText(QString::fromLatin1(pCaption)), QString(), 1,
                                     pFormat, pRange, QString(), true, 0, 0);
  };
  // Each grid's predefined list is cleared before it is filled, so a second call does not
  // duplicate the entries.
  mBatch->ClearPredefinedCols();
  mBatch->AddPredefinedCol(predefined(QStringLiteral("BatchInfo"), CParamDef::TypeText, "Comment", QString(), QString()));
  mStd->ClearPredefinedCols();
  mStd->AddPredefinedCol(
      predefined(CDataServices::CommentKey(), CParamDef::TypeText, "Comment", QString(), QString()));
  mSample->ClearPredefinedCols();
  mSample->AddPredefinedCol(
      predefined(CDataServices::CommentKey(), CParamDef::TypeText, "Comment", QString(), QString()));
  // Dilution alone carries a format, 0.00, and a range, >0.
  mSample->AddPredefinedCol(predefined(CDataServices::DilutionKey(), CParamDef::TypeNumber, "Dilution",
                                       QStringLiteral("0.00"), QStringLiteral(">0")));
}

void UCSampleList::ConnectGrid(KVSpread* pGrid, int32_t pTable) {
  // Focus runs SelectTable inside SamplePrepFct::Trapped, as do the request and cell handlers
  // below.
  connect(pGrid, &KVSpread::FocusReceived, this, [this, pTable] { SamplePrepFct::Trapped([&] { SelectTable(pTable); }); });
  connect(pGrid, &KVSpread::Request, this, [pGrid] { SamplePrepFct::Trapped([&] { pGrid->AnswerRequest(); }); });
  // Asked from the grid's own menu: no host hears the answer, the list
  // shows it.
  connect(pGrid, &KVSpread::SaveRequested, this, [this, pGrid] {
    // A nonzero answer from SaveGridAsText is turned into its error text and shown. A cancelled
    // save answers 0 and shows nothing.
    if (const int32_t error = SaveGridAsText(*pGrid)) CAppServices::ShowError(CErrorService::ErrorText(error));
  });
  // Only the samples grid reacts to cell changes.
  if (pTable == TableSample) {
    connect(pGrid, &KVSpread::CellChanged, this, [this](int pCol, int pRow) {
      SamplePrepFct::Trapped([&] {
        // A change in the Required column of a data row goes to MarkRequiredSample. Rows count
        // from 1, so row 0 is skipped.
        if (pRow > 0 && pCol == mSampleCols.Required) MarkRequiredSample(pRow);
      });
    });
  }
}

// TableNone, or any number other than the three tables, gives nullptr. Callers that use the result
// unchecked must pass one of the three tables.
KVSpread* UCSampleList::Grid(int32_t pTable) const {
  switch (pTable) {
    case TableBatch: return mBatch;
    case TableStd: return mStd;
    case TableSample: return mSample;
    default: return nullptr;
  }
}

QLabel* UCSampleList::LabelOf(int32_t pTable) const {
  switch (pTable) {
    // The batch table's caption is the Result Info label.
    case TableBatch: return mLblResInfo;
    case TableStd: return mLblStdInfo;
    case TableSample: return mLblSmpInfo;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Rights, views and the calibration mode
// ---------------------------------------------------------------------------

int32_t UCSampleList::SetupRights(bool pAllowUserEdit) {
  // The right takes effect only at the next SetPopupCodes, from Display or SetCalibMode.
  // SetCalibMode also reads it for the standards' Excluded column. The answer is always 0.
  mAllowEdit = pAllowUserEdit;
  return 0;
}

void UCSampleList::Display(bool pLocked) {
  mLocked = pLocked;
  // The codes are recomputed first so that the reselection raises SpreadSelected with the code
  // that now applies.
  SetPopupCodes();
  SelectTable(mActiveTable);
}

int32_t UCSampleList::SetResultView(bool pShow) {
  mResultView = pShow;
  // In result view the standards and samples show their Excluded columns, and the samples'
  // Required column is locked. SetCalibMode later narrows the standards' Excluded visibility
  // further.
  mStd->SetColVisible(mStdCols.Excluded, pShow);
  mSample->SetColLocked(mSampleCols.Required, pShow);
  mSample->SetColVisible(mSampleCols.Excluded, pShow);
  return 0;
}

int32_t UCSampleList::SetCalibMode(int32_t pMode) {
  SamplePrepFct::Trapped([&] {
    mStd->SetNrRows(0);
    // mCalibMode is set both inside the trap and again after it. The mode is therefore stored even
    // when clearing the rows fails and the trap cuts the block short.
    mCalibMode = pMode;
  });
  mCalibMode = pMode;
  const bool blank = pMode == CalibBlank;
  const bool references = pMode == CalibReferences;
  // A blank calibration is one locked row: ID Blank, expected 0, caption Blank ID, grid height
  // 550. References restore height 2595 and the caption Standard ID. Any other mode leaves height
  // and caption alone.
  if (blank) {
    SamplePrepFct::Trapped([&] { mPlaces.SetHeight(mStd, kBlankGridHeight); });
    SamplePrepFct::Trapped([&] {
      mStd->SetNrRows(1);
      mStd->Model().SetColCaption(mStdCols.ID, CLocalizer::GetText(QStringLiteral("Blank ID")));
      mStd->SetCell(mStdCols.ID, 1, Variant(QStringLiteral("Blank")));
      mStd->SetCell(mStdCols.Expected, 1, Variant(0.0));
    });
  } else if (references) {
    SamplePrepFct::Trapped([&] {
      mPlaces.SetHeight(mStd, kRefGridHeight);
      mStd->Model().SetColCaption(mStdCols.ID, CLocalizer::GetText(QStringLiteral("Standard ID")));
    });
  }
  // The standards caption always takes the grid's current height, whichever branch ran.
  SamplePrepFct::Trapped([&] { mPlaces.SetHeight(mLblStdInfo, mPlaces.Height(mStd)); });
  SamplePrepFct::Trapped([&] { mStd->SetColLocked(mStdCols.ID, blank); });
  SamplePrepFct::Trapped([&] { mStd->SetColLocked(mStdCols.Expected, blank); });
  SamplePrepFct::Trapped([&] { mStd->SetColVisible(mStdCols.Expected, references); });
  // The Excluded column needs references, the edit right and the result view together, so this
  // overrides what SetResultView set.
  SamplePrepFct::Trapped([&] { mStd->SetColVisible(mStdCols.Excluded, references && mAllowEdit && mResultView); });
  // Any mode other than CalibNone shows the standards grid and caption, including the 0 mCalibMode
  // starts with.
  const bool standards = pMode != CalibNone;
  mStd->setVisible(standards);
  mLblStdInfo->setVisible(standards);
  // The second line separates the blank row from the samples. The draggable bar appears only with
  // references.
  mLinSep2->setVisible(blank);
  mImgSep->setVisible(references);
  const QRect batch = mPlaces.Get(mBatch);
  // The first line goes 60 twips below the batch grid, 0 + 540 + 60 = 600. A widget that has no
  // width yet uses the design width 7965.
  mLinSep1->PlaceAt(mPlaces, 0, width() > 0 ? CTwipsPlaces::WidthOf(this) : 7965, batch.top() + batch.height() + 60);
  const QRect std = mPlaces.Get(mStd);
  // With the design places the samples start at 600 + 90 = 690 without standards. With a blank,
  // 690 + 550 + 60 = 1300 for the line and 1390 for the samples. With references, 690 + 2595 + 60
  // = 3345 for the bar and 3435 for the samples.
  int samplesTop = mLinSep1->Y() + 90;
  if (blank) {
    mLinSep2->PlaceAt(mPlaces, 0, CTwipsPlaces::WidthOf(this), std.top() + std.height() + 60);
    samplesTop = mLinSep2->Y() + 90;
  } else if (references) {
    mPlaces.SetTop(mImgSep, std.top() + std.height() + 60);
    samplesTop = mPlaces.Top(mImgSep) + 90;
  }
  mPlaces.SetTop(mSample, samplesTop);
  mPlaces.SetTop(mLblSmpInfo, samplesTop);
  // LayOut recomputes the widths and stretches the samples grid down from its new top.
  LayOut();
  SetPopupCodes();
  // The reselection tells the host the active table's code, which the mode may have changed.
  SamplePrepFct::Trapped([&] { SelectTable(mActiveTable); });
  return 0;
}

void UCSampleList::SetPopupCodes() {
  // Missing edit rights lock the menus just as a locked page does: the locked codes drop bit 64
  // and the column commands.
  const bool locked = mLocked || !mAllowEdit;
  mBatch->SetPopupCode(locked ? kBatchCodeLocked : kBatchCodeEdit);
  mStd->SetPopupCode(locked ? kRowsCodeLocked : kRowsCodeEdit);
  mSample->SetPopupCode(locked ? kRowsCodeLocked : kRowsCodeEdit);
  // A blank has one row, so fill down is removed from the standards. Locked and blank gives 56 &
  // ~32 = 24; the paste rule below then leaves 8.
  if (mCalibMode == CalibBlank) mStd->SetPopupCode(mStd->PopupCode() & ~kFillDownBit);
  // A locked page (a run) takes no paste either: a paste adds rows, which
  // the run would measure as items nobody prepared.
  if (mLocked)
    for (KVSpread* grid : {mBatch, mStd, mSample}) grid->SetPopupCode(grid->PopupCode() & ~kPasteBit);
}

int32_t UCSampleList::CommandBit(const QString& pCommand) {
  static const std::pair<const char*, int32_t> kBits[] = {
      {"Copy", 8},   {"Paste", kPasteBit}, {"FillDown", kFillDownBit}, {"FillDownInc", kFillDownBit},
      {"AddCol", 128}, {"EditCol", 128},   {"DelCol", 128},
  };
  // Only the text before the first equals sign counts, trimmed and compared without case. For
  // example, " paste = 3" matches Paste and answers 16. Unknown names answer 0.
  const QString command = pCommand.section(QLatin1Char('='), 0, 0).trimmed();
  for (const auto& [name, bit] : kBits)
    if (command.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return bit;
  return 0;
}

void UCSampleList::SelectTable(int32_t pTable) {
  // The table is stored before the event is raised, so a handler that reads ActiveTable already
  // sees the new value.
  mActiveTable = pTable;
  for (int32_t table : {TableBatch, TableStd, TableSample}) {
    QFont font = LabelOf(table)->font();
    // The active table is shown by its italic caption; every other caption is set upright.
    font.setItalic(table == pTable);
    LabelOf(table)->setFont(font);
    // Every grid except the active one gets SelectColumn(0).
    if (table != pTable) Grid(table)->SelectColumn(0);
  }
  const KVSpread* grid = Grid(pTable);
  // The event carries the active grid's current menu code, or 0 when no table is active.
  RaiseEvent(QStringLiteral("SpreadSelected"), Args{Variant(int32_t(grid ? grid->PopupCode() : 0))});
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

void UCSampleList::resizeEvent(QResizeEvent* pEvent) {
  // The base handles the resize first, so the twips sizes LayOut reads are the new ones.
  CKVControl::resizeEvent(pEvent);
  LayOut();
}

void UCSampleList::LayOut() {
  // The separators keep their tops and only span the new width.
  const int width = CTwipsPlaces::WidthOf(this);
  const int height = CTwipsPlaces::HeightOf(this);
  SamplePrepFct::Trapped([&] { mLinSep1->PlaceAt(mPlaces, 0, width, mLinSep1->Y()); });
  SamplePrepFct::Trapped([&] { mLinSep2->PlaceAt(mPlaces, 0, width, mLinSep2->Y()); });
  mPlaces.SetWidth(mImgSep, width);
  // Grid width is the widget width less the standards grid's left and a 60-twip margin. For
  // example, 7965 − 1080 − 60 = 6825. It is clamped at 0 for a narrow widget.
  const int gridWidth = std::max(0, width - mPlaces.Left(mStd) - 60);
  for (KVSpread* grid : {mBatch, mStd, mSample}) mPlaces.SetWidth(grid, gridWidth);
  // Only the samples grid grows with the height, down to 60 twips above the bottom. Its caption
  // follows its height.
  mPlaces.SetHeight(mSample, std::max(0, height - mPlaces.Top(mSample) - 60));
  mPlaces.SetHeight(mLblSmpInfo, mPlaces.Height(mSample));
}

void UCSampleList::DragSeparator(int pOffsetTwips) {
  SamplePrepFct::Trapped([&] {
    const int height = CTwipsPlaces::HeightOf(this);
    // The bar's new top is kept at least 1000 twips from either edge. Below a height of 2000 the
    // upper limit wins, giving height − 1000.
    const int top = std::min(height - 1000, std::max(1000, mPlaces.Top(mImgSep) + pOffsetTwips));
    mPlaces.SetTop(mImgSep, top);
    // Worked example: height 6570, bar at 3330, offset +200 gives top 3530. The standards height
    // becomes 3530 − 690 − 45 = 2795. The samples start at 3620 and get 6570 − 3620 − 90 = 2860.
    const int stdHeight = std::max(0, top - mPlaces.Top(mStd) - 45);
    mPlaces.SetHeight(mStd, stdHeight);
    mPlaces.SetHeight(mLblStdInfo, stdHeight);
    const int samplesTop = top + 90;
    mPlaces.SetTop(mSample, samplesTop);
    mPlaces.SetHeight(mSample, std::max(0, height - samplesTop - 90));
    mPlaces.Set(mLblSmpInfo, QRect(mPlaces.Left(mLblSmpInfo), samplesTop, mPlaces.Width(mLblSmpInfo),
                                   mPlaces.Height(mSample)));
  });
}

bool UCSampleList::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pEvent->type() == QEvent::MouseButtonPress) {
    // A click on a caption puts the focus on the grid beside it.
    for (int32_t table : {TableBatch, TableStd, TableSample}) {
      // The press is consumed once the grid's view has the focus. Its FocusReceived then makes the
      // table active.
      if (pWatched == LabelOf(table)) {
        Grid(table)->View()->setFocus(Qt::MouseFocusReason);
        return true;
      }
    }
  }
  // All other events, and presses outside the three captions, go to the base filter.
  return CKVControl::eventFilter(pWatched, pEvent);
}

void UCSampleList::LocalizeControl() {
  bool found = false;
  SamplePrepFct::Trapped([&] { found = CLocalizer::LocalizeControl(this, QStringLiteral("UCSampleList")); });
  // When the localizer finds nothing for the control, the reset descriptions are left as they are.
  if (!found) return;
  SamplePrepFct::Trapped([&] {
    // Retaking the columns carries the localized captions into the reset descriptions.
    TakeFixedColumns();
    // The caption and unit of the expected concentration belong to a
    // method's column structure, so a change of them rewrites a result.
    const int32_t expected = mStdFixed->IndexOf(CDataServices::ConcKey());
    // IndexOf answers a position from 1, so only a found Conc column is made editable.
    if (expected > 0) mStdFixed->Item(expected)->SetEditable(true);
  });
}

void UCSampleList::ReleaseChildExtenders() {
  for (QObject* child : children()) {
    // Only children that are automation objects are asked.
    auto* object = dynamic_cast<CAutoObject*>(child);
    if (!object) continue;
    try {
      // Only KvError from the call is caught. Any other exception leaves the loop and reaches the
      // caller.
      object->Call(QStringLiteral("ReleaseExtender"));
    } catch (const KvError&) {
      // A child without the member has nothing to release.
    }
  }
}

// ---------------------------------------------------------------------------
// Members by name
// ---------------------------------------------------------------------------

void UCSampleList::DefineMembers() {
  // The helpers used below: status wraps a method's numeric answer, row reads argument 0 as the
  // row number of an indexed property, and obj wraps a returned object.
  auto status = [](int32_t pStatus) { return Variant(pStatus); };
  auto row = [](const Args& a) { return KvLongArg(a, 0); };
  auto obj = [](const std::shared_ptr<CAutoObject>& pObject) { return KvObjectArg(pObject); };
  // Methods with a numeric answer return it as their value. Void methods answer an empty Variant.
  DefineMethod("SetupRights", [=, this](Args& a) { return status(SetupRights(ArgAt(a, 0).ToBool())); });
  DefineMethod("Display", [this](Args& a) {
    Display(ArgAt(a, 0).ToBool());
    return Variant();
  });
  DefineMethod("SetCalibMode", [=, this](Args& a) { return status(SetCalibMode(KvLongArg(a, 0))); });
  DefineMethod("LocalizeControl", [this](Args&) {
    LocalizeControl();
    return Variant();
  });
  DefineMethod("ClearMethod", [=, this](Args&) { return status(ClearMethod()); });
  DefineMethod("DisplayMethod", [=, this](Args& a) { return status(DisplayMethod(KvInObjectArg<CMethAcquis>(a, 0))); });
  DefineMethod("UpdateMethod", [=, this](Args& a) { return status(UpdateMethod(KvInObjectArg<CMethAcquis>(a, 0))); });
  DefineMethod("SetResultView", [=, this](Args& a) { return status(SetResultView(ArgAt(a, 0).ToBool())); });
  DefineMethod("DisplayResult", [=, this](Args& a) { return status(DisplayResult(KvInObjectArg<CAcqData>(a, 0))); });
  DefineMethod("UpdateResult", [=, this](Args& a) {
    // Two arguments are needed, because the changed flag is written back into the second. A null
    // first object reaches UpdateResult as nullptr.
    RequireArgs(a, 2);
    bool changed = false;
    const int32_t answer = UpdateResult(a[0].ToObjectAs<CAcqData>().get(), changed);
    a[1] = Variant(changed);
    return status(answer);
  });
  DefineMethod("AddSample", [=, this](Args&) { return status(AddSample()); });
  DefineMethod("RemoveSamples", [=, this](Args&) { return status(RemoveSamples()); });
  DefineProperty("NrStds", [this](Args&) { return Variant(NrStds()); });
  DefineProperty("NextStd", [this](Args&) { return Variant(NextStd()); });
  DefineProperty(
      "StdMeasured", [=, this](Args& a) { return Variant(StdMeasured(row(a))); },
      [=, this](Args& a, const Variant& v) { SetStdMeasured(row(a), v.ToBool()); });
  DefineProperty("StdPosID", [=, this](Args& a) { return Variant(StdPosID(row(a))); });
  DefineProperty("StdID", [=, this](Args& a) { return Variant(StdID(row(a))); });
  DefineProperty(
      "StdInfo", [=, this](Args& a) { return obj(StdInfo(row(a))); },
      [=, this](Args& a, const Variant& v) {
        const auto info = v.ToObjectAs<CParamSet>();
        // A value that holds no parameter set goes to CErrorService::Check with ObjectRequired.
        if (!info) CErrorService::Check(PlatformError::ObjectRequired);
        SetStdInfo(row(a), *info);
      });
  DefineProperty("UsedStdIDs", [=, this](Args&) { return obj(UsedStdIDs()); });
  DefineProperty("NrSamples", [this](Args&) { return Variant(NrSamples()); });
  DefineProperty("NextSample", [this](Args&) { return Variant(NextSample()); });
  DefineProperty(
      "SampleMeasured", [=, this](Args& a) { return Variant(SampleMeasured(row(a))); },
      [=, this](Args& a, const Variant& v) { SetSampleMeasured(row(a), v.ToBool()); });
  DefineProperty("SamplePosID", [=, this](Args& a) { return Variant(SamplePosID(row(a))); });
  DefineProperty("SampleID", [=, this](Args& a) { return Variant(SampleID(row(a))); });
  DefineProperty(
      "SampleInfo", [=, this](Args& a) { return obj(SampleInfo(row(a))); },
      [=, this](Args& a, const Variant& v) {
        const auto info = v.ToObjectAs<CParamSet>();
        // Same check as the standards' setter: a value that holds no parameter set goes to
        // CErrorService::Check with ObjectRequired.
        if (!info) CErrorService::Check(PlatformError::ObjectRequired);
        SetSampleInfo(row(a), *info);
      });
  DefineProperty("SampleItemInfo", [=, this](Args& a) { return obj(SampleItemInfo(row(a))); });
  DefineProperty("UsedSampleIDs", [=, this](Args&) { return obj(UsedSampleIDs()); });
  DefineMethod("ClearSamplesMeasured", [=, this](Args&) { return status(ClearSamplesMeasured()); });
  DefineMethod("SetDefaultBatchName", [this](Args&) {
    SetDefaultBatchName();
    return Variant();
  });
  DefineProperty("BatchName", [this](Args&) { return Variant(BatchName()); });
  DefineProperty("SampleName", [this](Args&) { return Variant(SampleName()); });
  DefineProperty("SamplePos", [=, this](Args& a) { return Variant(SamplePos(row(a))); });
  DefineMethod("SetBlankPosition", [this](Args& a) {
    SetBlankPosition(KvTextArg(a, 0));
    return Variant();
  });
  DefineMethod("GetBlankPosition", [this](Args& a) {
    // The position is handed back through argument 0, not as the call's value, so one argument is
    // required.
    RequireArgs(a, 1);
    a[0] = Variant(GetBlankPosition());
    return Variant();
  });
  DefineMethod("SetStdPositions", [this](Args& a) {
    SetStdPositions(KvInObjectArg<CStringList>(a, 0));
    return Variant();
  });
  DefineMethod("UpdateStdPositions", [this](Args& a) {
    // The second argument is optional; when given, it receives the positions the rows hold
    // afterwards.
    UpdateStdPositions(KvInObjectArg<CStringList>(a, 0), a.size() > 1 ? &KvOutObjectArg<CStringList>(a, 1) : nullptr);
    return Variant();
  });
  DefineMethod("GetStdPositions", [this](Args& a) {
    GetStdPositions(KvInObjectArg<CStringList>(a, 0), KvInObjectArg<CBoolList>(a, 1));
    return Variant();
  });
  DefineMethod("SetSamplePositions", [this](Args& a) {
    SetSamplePositions(KvInObjectArg<CStringList>(a, 0));
    return Variant();
  });
  DefineMethod("UpdateSamplePositions", [this](Args& a) {
    // As with the standards, an optional second argument receives the positions every sample row
    // then holds.
    UpdateSamplePositions(KvInObjectArg<CStringList>(a, 0), a.size() > 1 ? &KvOutObjectArg<CStringList>(a, 1) : nullptr);
    return Variant();
  });
  DefineMethod("GetSamplePositions", [this](Args& a) {
    GetSamplePositions(KvInObjectArg<CStringList>(a, 0), KvInObjectArg<CBoolList>(a, 1));
    return Variant();
  });
  DefineMethod("HandleMenuCommand", [=, this](Args& a) { return status(HandleMenuCommand(KvTextArg(a, 0), KvTextArg(a, 1))); });
  DefineMethod("Validate", [=, this](Args& a) { return status(Validate(ArgAt(a, 0).ToBool())); });
  DefineMethod("ImportGenericList", [this](Args& a) {
    const int32_t error = ImportGenericList(KvInObjectArg<CGenericList>(a, 0));
    // Success answers an empty Variant, not 0; only a failure number is returned.
    return error == 0 ? Variant() : Variant(error);
  });
  DefineMethod("ExportGenericList", [this](Args& a) {
    ExportGenericList(KvInObjectArg<CGenericList>(a, 0));
    return Variant();
  });
  // What an import found goes to the caller's optional second argument.
  auto findings = [](Args& a) { return a.size() > 1 ? &KvOutObjectArg<CStringList>(a, 1) : nullptr; };
  DefineMethod("ImportStandardList", [=, this](Args& a) {
    return status(ImportStandardList(KvInObjectArg<CGenericList>(a, 0), findings(a)));
  });
  DefineMethod("ExportStandardList", [this](Args& a) {
    ExportStandardList(KvInObjectArg<CGenericList>(a, 0));
    return Variant();
  });
  DefineMethod("ImportSampleList", [=, this](Args& a) {
    return status(ImportSampleList(KvInObjectArg<CGenericList>(a, 0), findings(a)));
  });
  DefineMethod("ExportSampleList", [this](Args& a) {
    ExportSampleList(KvInObjectArg<CGenericList>(a, 0));
    return Variant();
  });
  DefineMethod("ReleaseExtender", [this](Args&) {
    // A ReleaseExtender call on the list is passed on to its children.
    ReleaseChildExtenders();
    return Variant();
  });
}
