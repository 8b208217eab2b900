// The read module's result table and the page around it.
#include "ReadTestSupport.h"

#include <QFrame>

#include "kvbase/CDataServices.h"
#include "kvbase/COnlineResult.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "platform/Desktop.h"

namespace {

// Collects the table's column IDs in display order. Columns are numbered from 1 through NrCols
// inclusive, so the loop starts at 1 and stops at NrCols.
QStringList ColumnIDs(const KVSpread& pTable) {
  QStringList ids;
  for (int col = 1; col <= pTable.NrCols(); ++col) ids << pTable.ColDef(col)->ID();
  return ids;
}

}  // namespace

// A change of read mode swaps the column set and drops every row. The three rows set here are gone
// after Polarization is chosen. Anisotropy differs from Polarization only in its second column.
// ClearMethod brings back the default three columns, and the third of them, "Temp", is shown with
// format "0.0".
TEST_F(ReadTest, EachReadModeHasItsColumnsAndAChangeOfModeEmptiesTheTable) {
  KVSpread& table = *mRead->Spread();
  EXPECT_EQ(ColumnIDs(table), (QStringList{"SampleID", "Int", "Temp"}));
  table.SetNrRows(3);
  ChooseMode(UCRead::ModePolarization);
  EXPECT_EQ(table.NrRows(), 0);
  EXPECT_EQ(ColumnIDs(table), (QStringList{"SampleID", "Polar", "Ivv", "Ivh", "Temp"}));
  ChooseMode(UCRead::ModeAnisotropy);
  EXPECT_EQ(ColumnIDs(table), (QStringList{"SampleID", "Anis", "Ivv", "Ivh", "Temp"}));
  mRead->ClearMethod();
  EXPECT_EQ(ColumnIDs(table), (QStringList{"SampleID", "Int", "Temp"}));
  EXPECT_EQ(table.ColDef(3)->Format(), QStringLiteral("0.0"));

  // The method's online table has the table's columns.
  ChooseMode(UCRead::ModePolarization);
  // Method() runs UpdateMethod on a new method. Its first online result therefore lists the
  // Polarization columns as one braced, semicolon-separated string.
  auto method = Method();
  const auto online = std::dynamic_pointer_cast<COnlineTable>(method->OnlineResult(1));
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(online->Selector()->Items(), QStringLiteral("{SampleID;Polar;Ivv;Ivh;Temp}"));
}

// Five records are stored in the order sample 2, standard 1, sample 1, standard 2, sample 3. Rows
// follow that storing order, not item number. Each name is the run name, a dot, then the sample
// ID. Row 1 is sample 2: its values 12 and 22 land in columns 2 and 3, and its third value, -1,
// gets no column.
TEST_F(ReadTest, StoredDataAreShownARowPerRecordInRecordOrder) {
  auto method = Method();
  auto data = RunData(*method, {"R1", "R2"}, {"S1", "S2", "S3"}, QStringLiteral("Batch1"));
  StoreRead(*data, CAcqData::ResSample, 2, {12, 22, -1});
  StoreRead(*data, CAcqData::ResStandard, 1, {11, 21, 0});
  StoreRead(*data, CAcqData::ResSample, 1, {13, 23, 0});
  StoreRead(*data, CAcqData::ResStandard, 2, {14, 24, 0});
  StoreRead(*data, CAcqData::ResSample, 3, {15, 25, 0});
  ASSERT_EQ(mRead->LoadAcqData(data), 0);
  KVSpread& table = *mRead->Spread();
  ASSERT_EQ(table.NrRows(), 5);
  QStringList names;
  for (int r = 1; r <= 5; ++r) names << table.Cell(1, r).ToString();
  EXPECT_EQ(names, (QStringList{"Batch1.S2", "Batch1.R1", "Batch1.S1", "Batch1.R2", "Batch1.S3"}));
  EXPECT_EQ(table.Cell(2, 1).ToDouble(), 12);
  EXPECT_EQ(table.Cell(3, 1).ToDouble(), 22);
  EXPECT_EQ(table.NrCols(), 3);  // the event flag is not shown

  // Clearing empties only the table, not the data. The data still holds 5 records, so loading it
  // again gives back the same 5 rows.
  mRead->ClearAcqData();
  EXPECT_EQ(table.NrRows(), 0);
  EXPECT_EQ(data->RecordCount(), 5);
  ASSERT_EQ(mRead->LoadAcqData(data), 0);
  EXPECT_EQ(table.NrRows(), 5);
}

// Without the edit right, both panels and both detail buttons are hidden and the setup area is 0
// high. The table then takes the page's whole height, converted from pixels to twips and rounded.
TEST_F(ReadTest, WithoutTheEditRightTheTableFillsThePage) {
  mRead->SetupModule(UserConfig(false), Rights(false));
  mRead->DisplayPage(1, false);
  EXPECT_FALSE(mRead->PnlSetup()->isVisibleTo(mRead.get()));
  EXPECT_FALSE(mRead->PnlInst()->isVisibleTo(mRead.get()));
  EXPECT_FALSE(mRead->ShowDetailsButton()->isVisibleTo(mRead.get()));
  EXPECT_FALSE(mRead->HideDetailsButton()->isVisibleTo(mRead.get()));
  EXPECT_EQ(mRead->SetupAreaHeight(), 0);
  EXPECT_EQ(mRead->TwipsRect(mRead->Spread()).height(),
            static_cast<int>(std::lround(CTwips::FromPixelsY(mRead->height()))));
}

// The setup area is 1440 + 30 = 1470 twips, and showing details adds 3585, for 5055 in all. The
// table's height is the page height minus 5055. The setup panel starts 15 twips below the table's
// bottom.
TEST_F(ReadTest, DetailsMoveThePanelsAndTheInstrumentPanelSpansThePage) {
  mRead->DisplayPage(1, false);
  EXPECT_EQ(mRead->SetupAreaHeight(), 1440 + 30);
  mRead->ShowDetails();
  EXPECT_EQ(mRead->SetupAreaHeight(), 1440 + 30 + 3585);
  const int h = static_cast<int>(std::lround(CTwips::FromPixelsY(mRead->height())));
  const int w = static_cast<int>(std::lround(CTwips::FromPixelsX(mRead->width()))) + 15;
  EXPECT_EQ(mRead->TwipsRect(mRead->Spread()).height(), h - 1440 - 30 - 3585);
  EXPECT_EQ(mRead->TwipsRect(mRead->PnlSetup()).top(), h - 1440 - 30 - 3585 + 15);
  mRead->show();  // a hidden control gets its resize only when shown
  mRead->resize(900, 700);
  const int w2 = static_cast<int>(std::lround(CTwips::FromPixelsX(mRead->width()))) + 15;
  EXPECT_NE(w, w2);
  // The instrument panel spans the page: its width is the page width in twips plus 15, minus 30.
  // It follows the page on resize, so w2 rather than w is used.
  EXPECT_EQ(mRead->TwipsRect(mRead->PanelControl()).width(), w2 - 30);

  // Hiding details and displaying the page locked hides the instrument panel and disables the
  // setup panel. The setup area returns to 1470.
  mRead->HideDetails();
  mRead->DisplayPage(1, true);
  EXPECT_FALSE(mRead->PnlInst()->isVisibleTo(mRead.get()));
  EXPECT_FALSE(mRead->PnlSetup()->isEnabled());
  EXPECT_EQ(mRead->SetupAreaHeight(), 1440 + 30);
}
