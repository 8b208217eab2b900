// The workbench with the suite's own sample preparation and the read module
// on the simulated instrument, as a lab runs them: a run that ends before
// its first item leaves the Samples tab as the user typed it, and says why
// it ended.
#include <QLabel>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/testsupport/TestClock.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "platform/ModalDialog.h"
#include "services/ModInst.h"
#include "workbench/controls/UCResults.h"
#include "workbench/testsupport/HostedModuleTest.h"

namespace {

class WindowSamplePrepRunTest : public HostedModuleTest {
 protected:
  void SetUp() override {
    HostedModuleTest::SetUp();
    SetUpHosting(QStringLiteral("ZOLKRead"), QStringLiteral("ZOLKRead.UCRead"),
                 QStringLiteral("ZOLKSamplePrep.UCSamplePrep"));
  }
  void TearDown() override {
    CModalDialog::SetRunner(mPreviousRunner);
    HostedModuleTest::TearDown();
  }

  // The instrument with the sample accessory pSampleAcc (the simulator's
  // and the workbench's configuration alike), and the window on it.
  void Open(const QString& pSampleAcc) {
    mInstrument->Initialize({{QStringLiteral("SampleAcc"), Variant(QLatin1Char('{') + pSampleAcc + QLatin1Char('}'))}});
    CAppServices::Wait(30);
    ASSERT_EQ(ModMain::Start(mKeys), StartupResult::Ready);
    mWindow = std::make_unique<frmMain>();
    ModAppFct::State().MainWindow = mWindow.get();
    mWindow->Load();
    ModInst::InstrumentRef(1)->SetProp(QStringLiteral("SampleAcc"), Variant(pSampleAcc));
    mWindow->OnInstConfigChanged();
    // The sampler of the configuration before goes once the events run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // What the user types on the Samples tab: no standards, the samples with
  // their ids and positions (rows typed for a run, not kept by the method:
  // not required), and the method's accessory values pAcc.
  void TypeSamples(const QList<QStringList>& pRows, const QString& pStartOn,
                   const QList<std::pair<QString, Variant>>& pAcc = {}) {
    const auto method = std::dynamic_pointer_cast<CMethAcquis>(mWindow->WorkingProcess()->Entry(1)->Method());
    ASSERT_TRUE(method);
    method->SetParamValueOf(QStringLiteral("CalibType"), 4, Variant(QStringLiteral("None")));
    method->SetParamValueOf(QStringLiteral("StartOn"), 4, Variant(pStartOn));
    CGenericList& table = *method->SampleTable();
    table.Clear();
    for (const char* id : {"SampleID", "SamplePos", "Required"})
      table.AddColumn(CParamDef::Make(QLatin1String(id), 4, QLatin1String(id), QString(), 1, QString(), QString(),
                                      QString(), true, 0, CParamDef::FlagEditable));
    table.SetRowCount(static_cast<int32_t>(pRows.size()));
    for (int32_t r = 1; r <= pRows.size(); ++r) {
      table.SetValue(1, r, Variant(pRows[r - 1][0]));
      table.SetValue(2, r, Variant(pRows[r - 1].value(1)));
      table.SetValue(3, r, Variant(QStringLiteral("False")));
    }
    for (const auto& [key, value] : pAcc) method->AccParams()->SetValueOf(key, value);
    ASSERT_EQ(mWindow->SamplePrep().LoadMethod(method), 0);
  }
  // The samples the Samples tab shows: "id@position" each.
  QStringList Samples() const {
    const ISamplePrepModule samplePrep = mWindow->SamplePrep();
    QStringList rows;
    const int32_t count = samplePrep.Call(QStringLiteral("NrSamples")).ToLong();
    KVSpread* grid = SampleGrid();
    for (int32_t r = 1; r <= count; ++r)
      rows << samplePrep.SampleID(r) + QLatin1Char('@') + (grid ? grid->Cell(2, r).ToString() : QString());
    return rows;
  }
  KVSpread* SampleGrid() const {
    QWidget* module = mWindow->SamplePrep().Extender()->Control();
    return module ? module->findChild<KVSpread*>(QStringLiteral("KVSSample")) : nullptr;
  }
  // Every sample prompt answered with pKey (Return starts, Esc stops).
  void AnswerPrompts(int pKey) {
    mPreviousRunner = CModalDialog::SetRunner([pKey](QDialog& pDialog) {
      QKeyEvent key(QEvent::KeyPress, pKey, Qt::NoModifier);
      QApplication::sendEvent(&pDialog, &key);
    });
  }
  static QString StopText() { return CErrorService::ErrorText(CDataServices::StopErrorNumber()); }

  CModalDialog::Runner mPreviousRunner;
};

TEST_F(WindowSamplePrepRunTest, APlateTypedForARefusedStartIsThereForTheNextStart) {
  Open(QStringLiteral("WPR"));
  ASSERT_NE(SampleGrid(), nullptr);
  TypeSamples({{"P1", "A1"}, {"P2", "A2"}, {"P3", "B5"}}, QStringLiteral("Keyboard"));
  const QStringList typed = Samples();
  ASSERT_EQ(typed, (QStringList{"P1@A1", "P2@A2", "P3@B5"}));
  ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("AccOffline=WPR")}), QString());

  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  const QString refused = mWindow->StatusPanel(2)->text();
  EXPECT_TRUE(refused.startsWith("Accessory does not respond") && refused.endsWith("(Reset WPR)"))
      << qPrintable(refused);
  EXPECT_EQ(mWindow->ExpData()->Grid()->NrRows(), 0);
  EXPECT_EQ(Samples(), typed);

  // The plate reader answers again: Start measures the plate.
  ASSERT_EQ(mInstrument->ApplyEnvironment({QStringLiteral("AccOffline=")}), QString());
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  ASSERT_NE(mWindow->SelectedResult(), nullptr);
  EXPECT_EQ(mWindow->SelectedResult()->AcqData(1)->SampleCount(), 3);
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), "");
}

TEST_F(WindowSamplePrepRunTest, EscAtTheTemperatureWaitKeepsTheSamplesAndSaysThePeltierStaysSet) {
  Open(QStringLiteral("CellHolder;Peltier"));
  TypeSamples({}, QStringLiteral("Keyboard"), {{QStringLiteral("TempSet"), Variant(37.0)}});
  KVEntry* count = mWindow->SamplePrep().Extender()->Control()->findChild<KVEntry*>(QStringLiteral("KVENrSamples"));
  ASSERT_NE(count, nullptr);
  count->UserEdit(QStringLiteral("2"));
  const QStringList typed = Samples();
  ASSERT_EQ(typed, (QStringList{"@1", "@2"}));
  // The user confirms Esc while the cell warms up.
  TestClock().Schedule(3000, [] { CAppServices::SetAbortRequested(true); });
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), StopText() + " (Peltier still set to 37.0 °C)");
  EXPECT_EQ(mWindow->ExpData()->Grid()->NrRows(), 0);
  EXPECT_EQ(Samples(), typed);
  EXPECT_EQ(count->Value().ToLong(), 2) << "No. Samples stays as the user set it";
}

TEST_F(WindowSamplePrepRunTest, EscInThePromptForTheNextSampleSaysTheMeasurementWasStopped) {
  // The operator inserts each sample by hand: no sample listed, each one
  // prompted for, and Esc at the first.
  Open(QStringLiteral("CellHolder"));
  TypeSamples({}, QStringLiteral("Keyboard"));
  AnswerPrompts(Qt::Key_Escape);
  mWindow->OnMainToolbar(QStringLiteral("Start"), QString());
  EXPECT_EQ(mWindow->StatusPanel(2)->text(), StopText());
  EXPECT_EQ(mWindow->ExpData()->Grid()->NrRows(), 0);
}

}  // namespace
