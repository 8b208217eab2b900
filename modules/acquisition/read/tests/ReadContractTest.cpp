// The read module's contract with its host: instruments, pages and the
// members that do nothing for a module without a graph.
#include "ReadTestSupport.h"

#include "kvbase/CErrorService.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CStringList.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "platform/Desktop.h"
#include "platform/ProgIdRegistry.h"

// SetInstrument answers 0 for instrument number 2 but creates no proxy, so UpdateConfigDisplay
// fails. UsedInstType still names "ZOLK" for any index asked, here 5, and the module counts
// exactly one instrument.
TEST_F(ReadTest, OnlyTheFirstInstrumentIsTakenAndWithoutItTheConfigurationFails) {
  std::unique_ptr<UCRead> fresh(CAcqModuleBase::Make<UCRead>(nullptr));
  EXPECT_EQ(fresh->SetInstrument(2, mInfo), 0);
  EXPECT_EQ(fresh->Proxy(), nullptr);
  EXPECT_NE(fresh->UpdateConfigDisplay(), 0);
  EXPECT_EQ(fresh->UsedInstType(5), QStringLiteral("ZOLK"));
  EXPECT_EQ(fresh->NrUsedInstruments(), 1);
}

TEST_F(ReadTest, TheModuleAnswersByNameWithTheTableAsItsOnlyView) {
  CAutoObject& module = *mRead;
  // The host reaches the module by name through CAutoObject. The page list is 1-based and offers
  // only Setup and Online.
  const auto pages = module.Call(QStringLiteral("AvailPages")).ToObjectAs<CStringList>();
  ASSERT_EQ(pages->Count(), 2);
  EXPECT_EQ(pages->Item(1), QStringLiteral("1;Setup;Setup"));
  EXPECT_EQ(pages->Item(2), QStringLiteral("2;Online;Online"));

  mEvents.clear();
  // Displaying page 1 raises the spread selection first and the graph selection second. Only the
  // table becomes visible.
  module.Call(QStringLiteral("DisplayPage"), Args{Variant(int32_t(1)), Variant(false)});
  EXPECT_EQ(mEvents, (QStringList{QStringLiteral("SpreadSelected(72)"), QStringLiteral("GraphSelected(0)")}));
  EXPECT_TRUE(mRead->Spread()->isVisibleTo(mRead.get()));
  EXPECT_FALSE(mRead->Graph()->isVisibleTo(mRead.get()));

  // MeasureSetup has nothing to set up. It answers 0 and leaves the index it was given as it was:
  // 7 in, 7 out.
  int32_t setupIdx = 7;
  EXPECT_EQ(mRead->MeasureSetup(1, 1, SampleInfo(QStringLiteral("S1")), setupIdx), 0);
  EXPECT_EQ(setupIdx, 7);
  EXPECT_FALSE(mRead->CorrectionRequired(std::make_shared<CMethAcquis>(), std::make_shared<CAcqData>()));
  EXPECT_EQ(mRead->Terminate(), 0);
}

TEST_F(ReadTest, SelectedCurvesStayAsGivenAndOnlyTableCommandsReachTheTable) {
  auto method = Method();
  auto data = RunData(*method, {QStringLiteral("R1")}, {QStringLiteral("S1")});
  // One stored sample reading gives LoadAcqData a row, so the Copy command below has something to
  // put on the clipboard.
  StoreRead(*data, CAcqData::ResSample, 1, {5, 20, 0});
  ASSERT_EQ(mRead->LoadAcqData(data), 0);
  auto info = std::make_shared<CKeyedList>();
  auto curves = std::make_shared<CKeyedList>();
  info->Add(QStringLiteral("k"), Variant(QStringLiteral("kept")));
  // Without a graph there is nothing to select. The caller's info keeps its one key, and no curve
  // is added.
  mRead->GetSelectedCurves(info, curves);
  EXPECT_EQ(info->Count(), 1);
  EXPECT_EQ(curves->Count(), 0);

  // Copy reaches the table (its rows go to the clipboard), never a graph.
  CDesktop::SetClipboardText(QStringLiteral("untouched"));
  QString copy = QStringLiteral("Copy");
  mRead->HandleMenuCommand(QStringLiteral("Graph"), copy);
  EXPECT_EQ(CDesktop::ClipboardText(), QStringLiteral("untouched"));
  mRead->HandleMenuCommand(QStringLiteral("table"), copy);
  EXPECT_TRUE(CDesktop::ClipboardText().contains(QStringLiteral("Run.S1"))) << CDesktop::ClipboardText().toStdString();
}

TEST_F(ReadTest, TheControlLibraryMakesTheModuleByItsProgIDAndRegistersItsMessage) {
  // Asking for the number registers the message, so ErrorText finds the text without any run
  // having failed.
  EXPECT_EQ(CErrorService::ErrorText(UCRead::InvalidGFactorError()),
            QStringLiteral("GFactor could not be calculated: Ihh=0 or Ihv=0"));
  CAxControl* control = nullptr;
  // The registration in ZOLKRead.cpp makes the control under "ZOLKRead.UCRead". The caller owns
  // the control and deletes it.
  ASSERT_NO_THROW(control = CProgIdRegistry::Instance().CreateControl(QStringLiteral("ZOLKRead.UCRead"), nullptr));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->objectName(), QStringLiteral("UCRead"));
  delete control;
}
