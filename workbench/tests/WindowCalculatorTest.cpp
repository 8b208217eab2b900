// The calculator hand-off: the curves selected on the acquisition or the
// calculation tab reach the calculator as "<result>.<ID>", each after its
// item's information; whatever fails is shown and the window goes on.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "WorkbenchTestSupport.h"
#include "kvbase/CCurve.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CParamSet.h"
#include "platform/LocalService.h"
#include "quillet/CQuilletCalc.h"
#include "quillet/QuilletHandOff.h"
#include "quillet/testsupport/QuilletTestSupport.h"
#include "workbench/controls/UCResults.h"

namespace {

// The hint status panel 2 shows after a sending that carried no curve. The tests compare against
// it both for tabs that ask no module and for a module that selects nothing.
const QString kNoCurveSelected =
    "No curve selected: click on a curve in the result graph to select it, Ctrl+click to add more";

// Each test drives the real window through its Actions menu. mCalculator stands where the
// calculator is reached: it counts starts and links, records the bytes of every sending, and can
// be made to fail.
class WindowCalculatorTest : public WorkbenchTest {
 protected:
  // The pair a module hands out for one item: its information (the sample
  // id) and its curve.
  static CParamSetRef ItemInfo(const QString& pSampleID) {
    // Built as a shared CParamSet so it can travel inside a Variant object reference, which is how
    // the module scripts below hand it out.
    auto info = std::make_shared<CParamSet>();
    info->Add(CAppServices::NewParamDef(QStringLiteral("SampleID"), 4, QString(), QString(), 1, QString(), QString(),
                                        QString(), true, 0, 0),
              Variant(pSampleID));
    return info;
  }
  // Three points each: the hand-off reports this count as Points (checked as 3), and the
  // calculator program's dump ends each line with it.
  static CCurveRef ItemCurve(const QString& pID) {
    auto curve = std::make_shared<CCurve>();
    curve->SetID(pID);
    curve->X()->SetValues({1, 2, 3});
    curve->Y()->SetValues({10, 20, 30});
    return curve;
  }
  // A module's GetSelectedCurves that adds these pairs; pFresh makes new
  // curves on every call, as the acquisition modules do, else it hands out
  // the same (kept) curves each time.
  static CTestModule::Script Selecting(const QStringList& pIDs, bool pFresh,
                                       std::vector<CCurveRef>* pKept = nullptr) {
    // The kept curves sit behind a shared pointer so that every call of the returned script
    // reaches the same objects. pKept gets the same curve references, so a test can look at the
    // module's own curves after the window has handled them.
    auto kept = std::make_shared<std::vector<CCurveRef>>();
    for (const QString& id : pIDs) kept->push_back(ItemCurve(id));
    if (pKept) *pKept = *kept;
    return [pIDs, pFresh, kept](CTestModule&, Args& pArgs) -> Variant {
      const auto info = ArgAt(pArgs, 0).ToObjectAs<CKeyedList>();
      const auto curves = ArgAt(pArgs, 1).ToObjectAs<CKeyedList>();
      // Keys run "1", "2", … in the order of pIDs, and each key is the same in both lists, so
      // information i pairs with curve i. The information carries "Sample <ID>" and the curve the
      // bare <ID>; sending S1 under result Run7 therefore reads "Sample S1|Run7.S1".
      for (qsizetype i = 0; i < pIDs.size(); ++i) {
        const QString key = QString::number(i + 1);
        info->Add(key, Variant(Variant::ObjectRef(ItemInfo(QStringLiteral("Sample ") + pIDs[i]))));
        const CCurveRef curve = pFresh ? ItemCurve(pIDs[i]) : kept->at(static_cast<size_t>(i));
        curves->Add(key, Variant(Variant::ObjectRef(curve)));
      }
      // An empty Variant means success; the failing script below returns an error number instead,
      // which the window shows.
      return Variant();
    };
  }
  // The full window with the result Run7 selected, its status and error
  // panel cleared.
  frmMain& StartWithRun7() {
    // Run7 is added under the window's working process and selected at index 1. Clearing panel 2
    // afterwards makes later checks of "" or of the hint refer only to this test's commands.
    frmMain& window = StartFullWindow();
    window.ExpData()->AddResult(Result(QStringLiteral("Run7"), window.WorkingProcess()));
    window.ExpData()->SelectResult(1);
    window.StatusPanel(2)->clear();
    return window;
  }
  // What one hand-off carried: "SampleID|CurveID" per pair.
  static QStringList Pairs(const QByteArray& pBytes) {
    QStringList pairs;
    for (const auto& item : QuilletHandOff::Read(pBytes)) pairs << item.SampleID + QLatin1Char('|') + item.CurveID;
    return pairs;
  }
  // Entries 0 and 1 of the Actions menu. Either may be null, which the first test checks before it
  // dereferences them.
  QAction* StartEntry() const { return mWindow->MenuEntry("mnuActions", 0); }
  QAction* SendEntry() const { return mWindow->MenuEntry("mnuActions", 1); }

  CRecordingCalculator mCalculator;
};

// Start only starts the calculator: one start is counted and nothing is sent.
TEST_F(WindowCalculatorTest, TheActionsMenuOffersBothCommandsWithTheirKeys) {
  StartWithRun7();
  ASSERT_TRUE(StartEntry() && SendEntry());
  EXPECT_EQ(StartEntry()->text(), "Start Quillet Calculator");
  EXPECT_EQ(StartEntry()->shortcut(), QKeySequence("Ctrl+F"));
  EXPECT_EQ(SendEntry()->text(), "Send Curves to Quillet Calculator");
  EXPECT_EQ(SendEntry()->shortcut(), QKeySequence("Ctrl+S"));
  StartEntry()->trigger();
  EXPECT_EQ(mCalculator.Starts(), 1);
  EXPECT_TRUE(mCalculator.Sent().empty());
}

// Only the acquisition and the calculation tab ask their module; every
// other tab, or one whose module is missing, hands over the count 0, and
// the user learns how a curve is selected.
TEST_F(WindowCalculatorTest, WithoutAModuleToAskOnlyTheCountZeroIsSent) {
  frmMain& window = StartWithRun7();
  CTestModule::SetScript("AcqA", "GetSelectedCurves", Selecting({"S1"}, true));
  CTestModule::SetScript("Calc", "GetSelectedCurves", Selecting({"S1"}, true));
  // Three tabs that ask no module, then two tabs whose module is unloaded below: 3 + 2 = 5
  // sendings in all.
  for (const char* tab : {"TabSamples", "TabReport", "TabManual"}) {
    SCOPED_TRACE(tab);
    window.ShowTab(tab);
    // Empties the journal, so the check after the trigger sees only the calls of this one sending.
    CTestModule::TakeJournal();
    SendEntry()->trigger();
    EXPECT_FALSE(CTestModule::TakeJournal().join(' ').contains("GetSelectedCurves"));
  }
  window.ShowTab("TabSetup");
  window.UnloadAcqModule();
  SendEntry()->trigger();
  window.ShowTab("TabCalc");
  window.UnloadCalcModule();
  SendEntry()->trigger();

  ASSERT_EQ(mCalculator.Sent().size(), 5u);
  // A hand-off of no pairs is just the count: a single long 0. All five sendings must equal it
  // byte for byte.
  CDataBuffer zero;
  zero.WriteLong(0);
  for (const QByteArray& sent : mCalculator.Sent()) EXPECT_EQ(sent, zero.GetBytes());
  EXPECT_EQ(window.StatusPanel(2)->text(), kNoCurveSelected);
}

// The acquisition module makes new curves for every call; a calculation
// module may hand out the curves it keeps. Either way the calculator gets
// "Run7.<ID>" on every sending, and the module's curves keep their names.
TEST_F(WindowCalculatorTest, SelectedCurvesArriveNamedForTheResultEachAfterItsInformation) {
  frmMain& window = StartWithRun7();
  std::vector<CCurveRef> kept;
  CTestModule::SetScript("AcqA", "GetSelectedCurves", Selecting({"Std1", "S1", "S2"}, true));
  // The calculation tab's script hands out the same kept curves on each call. Sending twice per
  // tab makes the second pass meet curves that already went through one hand-off.
  CTestModule::SetScript("Calc", "GetSelectedCurves", Selecting({"Std1", "S1", "S2"}, false, &kept));
  const QStringList expected = {"Sample Std1|Run7.Std1", "Sample S1|Run7.S1", "Sample S2|Run7.S2"};
  for (const char* tab : {"TabSetup", "TabCalc"}) {
    SCOPED_TRACE(tab);
    window.ShowTab(tab);
    SendEntry()->trigger();
    SendEntry()->trigger();
  }
  // Two tabs times two sendings.
  ASSERT_EQ(mCalculator.Sent().size(), 4u);
  for (const QByteArray& sent : mCalculator.Sent()) EXPECT_EQ(Pairs(sent), expected);
  EXPECT_EQ(kept.at(1)->ID(), "S1");
  // The third item (index 2, S2) carries the three points ItemCurve gives every curve.
  EXPECT_EQ(QuilletHandOff::Read(mCalculator.Sent()[0]).at(2).Points, 3);
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
}

// A failure before the sending is shown and sends nothing.
TEST_F(WindowCalculatorTest, ACurveThatCannotBeHandedOverIsShownAndNothingIsSent) {
  // Error is the message expected both in panel 2 and at the end of the event log. ResultSelected
  // decides whether Run7 stays selected before the sending.
  struct Case {
    const char* Name;
    CTestModule::Script Script;
    bool ResultSelected;
    int32_t Error;
  };
  // Adds two pairs, then removes the second information, leaving one information for two curves.
  // The expected error is SubscriptOutOfRange.
  const auto curveWithoutInfo = [](CTestModule& pModule, Args& pArgs) -> Variant {
    Selecting({"Std1", "S1"}, true)(pModule, pArgs);
    ArgAt(pArgs, 0).ToObjectAs<CKeyedList>()->Remove(2);
    return Variant();
  };
  // The curve list gets a string where a curve belongs, so the expected error is TypeMismatch.
  const auto notACurve = [](CTestModule&, Args& pArgs) -> Variant {
    ArgAt(pArgs, 0).ToObjectAs<CKeyedList>()->Add("1", Variant(Variant::ObjectRef(ItemInfo("S1"))));
    ArgAt(pArgs, 1).ToObjectAs<CKeyedList>()->Add("1", Variant(QStringLiteral("S1")));
    return Variant();
  };
  // Here the module itself answers with an error number, which the window must show as it stands.
  const auto failing = [](CTestModule&, Args&) -> Variant { return Variant(int32_t(PlatformError::InvalidCall)); };
  const Case cases[] = {
      {"fewer informations than curves", curveWithoutInfo, true, PlatformError::SubscriptOutOfRange},
      {"curves while no result is selected", Selecting({"S1"}, true), false, PlatformError::ObjectVariableNotSet},
      {"an entry that is no curve", notACurve, true, PlatformError::TypeMismatch},
      {"the module fails", failing, true, PlatformError::InvalidCall},
  };
  // Event recording is on before the window starts, so each failure also reaches EventTexts.
  SetRecordEvents(QStringLiteral("True"));
  frmMain& window = StartWithRun7();
  window.ShowTab("TabCalc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CTestModule::SetScript("Calc", "GetSelectedCurves", c.Script);
    // Index 0 leaves no result selected. With curves to send, this must fail with
    // ObjectVariableNotSet.
    window.ExpData()->SelectResult(c.ResultSelected ? 1 : 0);
    SendEntry()->trigger();
    EXPECT_EQ(window.StatusPanel(2)->text(), MessageText(c.Error));
    EXPECT_EQ(EventTexts().value(EventTexts().size() - 1),
              QStringLiteral("Error in Calculator command Send Curves: ") + MessageText(c.Error));
    EXPECT_TRUE(mCalculator.Sent().empty());
    // No link was made: each failure comes before the calculator is reached.
    EXPECT_EQ(mCalculator.Links(), 0);
  }
  // No curves need no result.
  CTestModule::SetScript("Calc", "GetSelectedCurves", Selecting({}, true));
  SendEntry()->trigger();
  // The empty selection still sends, as the count 0, and shows the hint.
  EXPECT_EQ(mCalculator.Sent().size(), 1u);
  EXPECT_EQ(window.StatusPanel(2)->text(), kNoCurveSelected);
}

TEST_F(WindowCalculatorTest, ACalculatorThatCannotBeReachedIsShownAndTheWindowGoesOn) {
  SetRecordEvents(QStringLiteral("True"));
  frmMain& window = StartWithRun7();
  window.ShowTab("TabSetup");
  CTestModule::SetScript("AcqA", "GetSelectedCurves", Selecting({"S1"}, true));
  // Two errors times the two menu entries: four triggers, each checked on its own.
  for (const int32_t error : {QuilletError::NotFound(), QuilletError::NotAvailable()}) {
    SCOPED_TRACE(error);
    mCalculator.FailWith(error);
    for (QAction* entry : {StartEntry(), SendEntry()}) {
      window.StatusPanel(2)->clear();
      entry->trigger();
      EXPECT_EQ(window.StatusPanel(2)->text(), CErrorService::ErrorText(error));
      EXPECT_EQ(EventTexts().value(EventTexts().size() - 1),
                QStringLiteral("Error in Calculator command ") + (entry == StartEntry() ? "Start" : "Send Curves") +
                    QStringLiteral(": ") + CErrorService::ErrorText(error));
      // After each failure the window is back in its ready state.
      EXPECT_EQ(window.AppState(), frmMain::StateReady);
    }
  }
  EXPECT_EQ(CErrorService::ErrorText(QuilletError::NotFound()), "The calculator program was not found");
  // FailWith(0) stops the failing. This sending is the only one recorded, since the failed ones
  // recorded none.
  mCalculator.FailWith(0);
  SendEntry()->trigger();
  ASSERT_EQ(mCalculator.Sent().size(), 1u);
  EXPECT_EQ(Pairs(mCalculator.Sent()[0]), QStringList({"Sample S1|Run7.S1"}));
}

// A sending that succeeds takes back what an earlier sending left in the
// status bar, and only that: another command's failure stays.
TEST_F(WindowCalculatorTest, CurvesSentTakeBackTheEarlierSendingsHintOrFailure) {
  frmMain& window = StartWithRun7();
  window.ShowTab("TabSetup");
  // Earlier leaves something in panel 2. Left is what must remain there after a sending that
  // succeeds: nothing for a sending's own hint or failure, the text itself for another command's
  // failure.
  const struct {
    const char* Meaning;
    std::function<void()> Earlier;
    QString Left;
  } cases[] = {
      {"no curve selected", [] { CTestModule::SetScript("AcqA", "GetSelectedCurves", Selecting({}, true)); },
       QString()},
      {"the calculator not reached", [this] { mCalculator.FailWith(QuilletError::NotAvailable()); }, QString()},
      {"another command's failure",
       [] { CAppServices::ShowError(CErrorService::ErrorText(PlatformError::ServerUnavailable)); },
       CErrorService::ErrorText(PlatformError::ServerUnavailable)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    c.Earlier();
    SendEntry()->trigger();
    // Guards the case: panel 2 must hold something before the succeeding sending.
    EXPECT_NE(window.StatusPanel(2)->text(), QString());
    // Calculator and script are reset on each pass, since the earlier cases change them.
    mCalculator.FailWith(0);
    CTestModule::SetScript("AcqA", "GetSelectedCurves", Selecting({"S1"}, true));
    SendEntry()->trigger();
    EXPECT_EQ(window.StatusPanel(2)->text(), c.Left);
    EXPECT_EQ(Pairs(mCalculator.Sent().back()), QStringList({"Sample S1|Run7.S1"}));
  }
}

// The calculator program itself takes what the window hands over.
class WindowQuilletTest : public WindowCalculatorTest {
 protected:
  // The recording calculator is set aside here with an empty factory. The window starts the
  // program named by TAVRIX_QUILLET, and the program writes what it receives to the dump file read
  // in the test.
  void SetUp() override {
    WindowCalculatorTest::SetUp();
    ASSERT_TRUE(mQuilletDir.isValid());
    CCalculatorLinkFactory::SetFactory({});
    // The process id makes the name differ between test processes running at once.
    qputenv("TAVRIX_QUILLET_NAME", QByteArray("tavrix-wbquillet-") +
                                       QByteArray::number(QCoreApplication::applicationPid()));
    qputenv("TAVRIX_QUILLET", QUILLET_PROGRAM);
    qputenv("TAVRIX_QUILLET_DUMP", mQuilletDir.filePath(QStringLiteral("dump.txt")).toUtf8());
  }
  void TearDown() override {
    // kill with signal 0 only checks that the started process still exists; only then is it
    // killed. The server name is removed so a later test can use it again.
    const qint64 pid = CQuilletCalc::StartedPid();
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    LocalService::RemoveServer(CQuilletCalc::SocketName());
    for (const char* name : {"TAVRIX_QUILLET_NAME", "TAVRIX_QUILLET", "TAVRIX_QUILLET_DUMP"}) qunsetenv(name);
    WindowCalculatorTest::TearDown();
  }
  QTemporaryDir mQuilletDir;
};

TEST_F(WindowQuilletTest, TheCalculatorProgramListsTheCurvesHandedOver) {
  frmMain& window = StartWithRun7();
  window.ShowTab("TabSetup");
  CTestModule::SetScript("AcqA", "GetSelectedCurves", Selecting({"Std1", "S1"}, true));
  // Start comes first so the program is running before the curves are sent.
  StartEntry()->trigger();
  ASSERT_GT(CQuilletCalc::StartedPid(), 0);
  SendEntry()->trigger();
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
  QFile dump(mQuilletDir.filePath(QStringLiteral("dump.txt")));
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  // One CRLF-ended line per pair: the sample id, two empty fields, the curve named for the result,
  // and the point count, all separated by tabs.
  EXPECT_EQ(dump.readAll(), QByteArray("Sample Std1\t\t\tRun7.Std1\t3\r\nSample S1\t\t\tRun7.S1\t3\r\n"));
}

}  // namespace
