// The acquisition run: standards then samples through sample preparation
// and the acquisition module, stop and abort, continuing a result, the
// crash copy and the automatic saving with its names.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "WorkbenchTestSupport.h"
#include "kvbase/AppClock.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CUser.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVSpread.h"
#include "services/CDBProxy.h"
#include "services/StoreEvents.h"
#include "workbench/CrashCopy.h"
#include "workbench/controls/UCResults.h"

namespace {

class WindowRunTest : public WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    mPreviousNow = CWallClock::SetSource([] { return QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)); });
  }
  void TearDown() override {
    CWallClock::SetSource(mPreviousNow);
    CDataServices::SetStopRequested(false);
    CAppServices::SetAbortRequested(false);
    WorkbenchTest::TearDown();
  }

  frmMain& StartRunWindow(int32_t pStandards, int32_t pSamples) {
    SetRecordEvents("True");
    frmMain& window = StartWindow();
    Module("Sampler").SetList(pStandards, pSamples);
    return window;
  }
  static void SetAppText(const QString& pKey, const QString& pValue) {
    ModAppFct::State().AppConfig->SetText(pKey, pValue);
  }
  // The run's calls from the sampler's initialisation on, without the
  // pages the modules show.
  static QStringList RunCalls(bool pWithArgs = false) {
    QStringList calls = CTestModule::TakeJournal(pWithArgs);
    calls.removeIf([](const QString& pCall) { return pCall.contains(".DisplayPage"); });
    const qsizetype start = calls.indexOf(QRegularExpression("^Sampler\\.InitalizeSampler.*"));
    return start < 0 ? calls : calls.mid(start);
  }
  static QStringList ResultFiles() {
    QStringList files = QDir(ModAppFct::ResultDirectory()).entryList(QDir::Files, QDir::Name);
    return files;
  }
  std::shared_ptr<CAcqData> SelectedData() const { return mWindow->SelectedResult()->AcqData(1); }
  QString CrashCopyPath() const {
    return CCrashCopy::PathFor(mProxy->Directory("Temporary"), CAppServices::WindowsUser());
  }
  // The acquisition module's setup value "Gain" as the user leaves it.
  static void SetGain(const QString& pValue) {
    Module("AcqA").EditMethod([pValue](CRecord& pMethod) {
      static_cast<CMethAcquis&>(pMethod).SetParamValueOf("Gain", 4, Variant(pValue));
    });
  }
  QStringList EventsFrom(const QString& pFirst) {
    const QStringList texts = EventTexts();
    const qsizetype start = texts.lastIndexOf(pFirst);
    return start < 0 ? texts : texts.mid(start);
  }

  CWallClock::Source mPreviousNow;
};

TEST_F(WindowRunTest, StandardsThenSamplesAreMeasuredIntoANewResultThatIsSaved) {
  frmMain& window = StartRunWindow(2, 2);
  CTestModule::TakeJournal();
  window.StartAcquisition();

  const QStringList item = {"Sampler.PerformStdPrep(1)", "Sampler.StdInfo(1)",
                            "AcqA.MeasureSample(CMethAcquis,1,1,CParamSet)", "Sampler.StdMeasured(1,True)",
                            "Sampler.ReleaseSample()"};
  EXPECT_EQ(RunCalls(true),
            (QStringList{"Sampler.InitalizeSampler()", "AcqA.InitMeasurement(CMethAcquis,CAcqData)",
                         "Sampler.SelectNextStd()", "Sampler.PerformStdPrep(1)", "Sampler.StdInfo(1)",
                         "AcqA.MeasureSample(CMethAcquis,1,1,CParamSet)", "Sampler.StdMeasured(1,True)",
                         "Sampler.ReleaseSample()", "Sampler.SelectNextStd()", "Sampler.PerformStdPrep(2)",
                         "Sampler.StdInfo(2)", "AcqA.MeasureSample(CMethAcquis,1,2,CParamSet)",
                         "Sampler.StdMeasured(2,True)", "Sampler.ReleaseSample()", "Sampler.SelectNextStd()",
                         "Sampler.SelectNextSample()", "Sampler.PerformSamplePrep(1)", "Sampler.SampleInfo(1)",
                         "AcqA.MeasureSample(CMethAcquis,3,1,CParamSet)", "Sampler.SampleMeasured(1,True)",
                         "Sampler.ReleaseSample()", "Sampler.SelectNextSample()", "Sampler.PerformSamplePrep(2)",
                         "Sampler.SampleInfo(2)", "AcqA.MeasureSample(CMethAcquis,3,2,CParamSet)",
                         "Sampler.SampleMeasured(2,True)", "Sampler.ReleaseSample()", "Sampler.SelectNextSample()",
                         "AcqA.ExitMeasurement(CMethAcquis)", "Sampler.ParkSampler()"}));

  ASSERT_EQ(window.ExpData()->Selected(), 1);
  const auto result = window.SelectedResult();
  EXPECT_EQ(SelectedData()->StdCount(), 2);
  EXPECT_EQ(SelectedData()->SampleCount(), 2);
  EXPECT_EQ(SelectedData()->RecordCount(), 4);
  EXPECT_EQ(result->Name(), "Result(14.05.09_13.12.2026)");
  EXPECT_EQ(result->Comment().left(8), "Created ");
  EXPECT_EQ(ResultFiles(), QStringList{"Result(14.05.09_13.12.2026).res"});
  EXPECT_EQ(window.AppState(), frmMain::StateReady);

  const QString base = QDir(ModAppFct::ResultDirectory()).filePath("Result(14.05.09_13.12.2026)");
  EXPECT_EQ(EventsFrom("Started acquisition New "),
            (QStringList{"Started acquisition New ", "Measured standard Std1", "Measured standard Std2",
                         "Measured sample Sample1", "Measured sample Sample2",
                         "Saved result Result(14.05.09_13.12.2026) (" + result->Identity() + ") => " + base + ".res",
                         "Finished acquisiton"}));
  // The result keeps the method it was measured with, not the window's.
  EXPECT_NE(result->Process(), window.WorkingProcess());
  EXPECT_EQ(window.StatusPanel(2)->text(), "");

  // Closing while the run goes is refused; the abort it asked for, which
  // no wait noticed here, does not outlive the run.
  Module("Sampler").SetList(1, 0);
  SetGain("Closing");
  CTestModule::SetScript("AcqA", "MeasureSample", [&window](CTestModule&, Args& pArgs) -> Variant {
    window.SelectedResult()->AcqData(1)->StoreValues(pArgs[2].ToLong(), 1, pArgs[1].ToLong(), CVector({1.0}), 0);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(CAppServices::AbortRequested());
    return Variant(int32_t(0));
  });
  const int beeps = mDesktop.Beeps();
  window.OnMainToolbar("Start", "");
  EXPECT_EQ(mDesktop.Beeps(), beeps + 1);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(CAppServices::AbortRequested());
  EXPECT_EQ(EventTexts().last(), "Finished acquisiton");
  CTestModule::SetScript("AcqA", "MeasureSample", nullptr);

  // A module that could not end its measurement (the instrument may stay
  // locked) says so in the status bar once the run is over.
  Module("Sampler").SetList(1, 0);
  CTestModule::SetAnswer("AcqA", "ExitMeasurement", Variant(int32_t(PlatformError::DeviceIO)));
  window.StartAcquisition();
  EXPECT_EQ(window.StatusPanel(2)->text(), CErrorService::ErrorText(PlatformError::DeviceIO));
  EXPECT_EQ(EventTexts().last(), "Finished acquisiton");
}

// The event log names a result by the identity its file holds, whichever
// event names it: the automatic save of a run as the load of that file
// with "Load Data", as the events tool prints them.
TEST_F(WindowRunTest, TheEventsNameAnAutomaticallySavedResultByTheIdentityInItsFile) {
  frmMain& window = StartRunWindow(1, 1);
  window.StartAcquisition();
  const QString name = window.SelectedResult()->Name();
  const QString base = QDir(ModAppFct::ResultDirectory()).filePath(name);
  std::shared_ptr<CRecord> file;
  ASSERT_NO_THROW(CRecordFile::Load(base + ".res", file));
  const QString identity = std::dynamic_pointer_cast<CResults>(file)->Identity();
  ASSERT_FALSE(identity.isEmpty());
  mPrompt.AnswerOpenFile(base + ".res");
  window.LoadResultFile();
  const QString loaded = window.SelectedResult()->Name();
  ASSERT_NE(loaded, name) << "a second result of the list";

  QStringList lines;
  QStringList failures;
  CStoreEvents(*mProxy).Read({}, [&lines](const CEventEntry& pEvent) { lines << CStoreEvents::Line(pEvent); },
                             failures);
  EXPECT_EQ(failures, QStringList());
  const QString by = "2026-12-13 14:05:09\t" + ModAppFct::State().CurrentUser->LoginName() + "\tKVAcquisition\t";
  const QStringList named = lines.filter(identity);
  EXPECT_EQ(named, (QStringList{by + "Saved result " + name + " (" + identity + ") => " + base + ".res",
                                by + "Loaded result " + loaded + " (" + identity + ") <= " + base + ".res"}))
      << qPrintable(lines.join('\n'));
}

TEST_F(WindowRunTest, StopAndAbort) {
  struct SCase {
    const char* Name;
    int32_t Standards;
    int32_t Samples;
    int32_t ResType;  // the measurement during which the user acts
    int32_t Item;
    bool Abort;
    bool FinishedAnyway;  // the module ends the aborted item well
    int32_t KeptStandards;
    int32_t KeptSamples;
    const char* LastCalls;  // the end of the run's calls
  };
  const SCase cases[] = {
      // The standard under way is finished; the stop shows once the third
      // standard has been chosen.
      // The released standard is not released again before the park.
      {"stop during standard 2 of 3", 3, 0, 1, 2, false, false, 2, 0,
       "Sampler.SelectNextStd Sampler.PerformStdPrep Sampler.StdInfo AcqA.MeasureSample Sampler.StdMeasured "
       "Sampler.ReleaseSample Sampler.SelectNextStd AcqA.ExitMeasurement Sampler.ParkSampler"},
      // Stopped during the last standard, the first sample is still
      // measured and released, once.
      {"stop during the last standard", 1, 2, 1, 1, false, false, 1, 1,
       "Sampler.SelectNextSample Sampler.PerformSamplePrep Sampler.SampleInfo AcqA.MeasureSample "
       "Sampler.SampleMeasured Sampler.ReleaseSample AcqA.ExitMeasurement Sampler.ParkSampler"},
      // An abort leaves the sampler where it is.
      {"abort during a sample", 0, 2, 3, 1, true, false, 0, 1,
       "Sampler.SelectNextSample Sampler.PerformSamplePrep Sampler.SampleInfo AcqA.MeasureSample "
       "AcqA.ExitMeasurement"},
      // A module that keeps the points of an aborted item: the run still
      // ends there, and no further standard or sample is asked for.
      {"abort during a standard the module finishes", 2, 1, 1, 1, true, true, 1, 0,
       "Sampler.SelectNextStd Sampler.PerformStdPrep Sampler.StdInfo AcqA.MeasureSample Sampler.StdMeasured "
       "Sampler.ReleaseSample Sampler.SelectNextStd AcqA.ExitMeasurement"},
      {"abort during a sample the module finishes", 0, 2, 3, 1, true, true, 0, 1,
       "Sampler.SelectNextSample Sampler.PerformSamplePrep Sampler.SampleInfo AcqA.MeasureSample "
       "Sampler.SampleMeasured Sampler.ReleaseSample Sampler.SelectNextSample AcqA.ExitMeasurement"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    frmMain& window = StartRunWindow(c.Standards, c.Samples);
    const qsizetype filesBefore = ResultFiles().size();
    const SCase* current = &c;
    CTestModule::SetScript("AcqA", "MeasureSample", [&window, current](CTestModule&, Args& pArgs) -> Variant {
      const auto data = pArgs[0].ToObjectAs<CMethAcquis>();
      const int32_t type = pArgs[1].ToLong();
      const int32_t item = pArgs[2].ToLong();
      // The point is stored whatever follows.
      window.SelectedResult()->AcqData(1)->StoreValues(item, 1, type, CVector({1.0}), 0);
      if (type == current->ResType && item == current->Item) {
        if (!current->Abort) {
          // The Stop button gets through while the run holds the window.
          window.OnMainToolbar("Stop", "");
        } else {
          CAppServices::SetAbortRequested(true);
          if (!current->FinishedAnyway) throw KvError(PlatformError::DeviceIO);
        }
      }
      return Variant(int32_t(0));
    });
    CTestModule::TakeJournal();
    window.OnMainToolbar("Start", "");

    const QStringList expectedEnd = QString::fromLatin1(c.LastCalls).split(' ');
    const QStringList calls = RunCalls();
    EXPECT_EQ(calls.mid(calls.size() - expectedEnd.size()), expectedEnd);
    ASSERT_EQ(window.ExpData()->Selected(), 1) << "the result stays in the list";
    EXPECT_EQ(SelectedData()->StdCount(), c.KeptStandards);
    EXPECT_EQ(SelectedData()->SampleCount(), c.KeptSamples);
    EXPECT_EQ(ResultFiles().size(), filesBefore + 1) << "saved although the run ended early";
    EXPECT_FALSE(CAppServices::AbortRequested());
    EXPECT_EQ(window.AppState(), frmMain::StateReady);
    const int32_t ended = !c.Abort ? CDataServices::StopErrorNumber()
                          : c.FinishedAnyway ? CAppServices::AbortErrorNumber()
                                             : int32_t(PlatformError::DeviceIO);
    const QString error = CErrorService::ErrorText(ended);
    EXPECT_EQ(window.StatusPanel(2)->text(), error);
    EXPECT_EQ(EventTexts().last(), "Stopped acquisiton: " + error);
  }
}

TEST_F(WindowRunTest, ARunContinuesTheSelectedResultOnlyWhenTheMethodIsTheSame) {
  frmMain& window = StartRunWindow(1, 0);
  SetGain("High");
  ModAppFct::State().UserConfig->Values()->SetValueOf("AutoClearResults", Variant(true));
  window.StartAcquisition();
  ASSERT_EQ(window.ExpData()->Selected(), 1);

  // Another letter case of a setup text is the same setup: appended.
  Module("Sampler").SetList(1, 0);
  SetGain("HIGH");
  CTestModule::TakeJournal();
  window.StartAcquisition();
  EXPECT_EQ(window.ExpData()->Grid()->NrRows(), 1);
  EXPECT_EQ(SelectedData()->StdCount(), 2);
  QStringList calls = CTestModule::TakeJournal();
  EXPECT_FALSE(calls.contains("Sampler.ResetSampleInfo"));
  EXPECT_FALSE(calls.contains("AcqA.ClearAcqData"));

  // Another value: a new result, the sample list reset, the display
  // cleared.
  Module("Sampler").SetList(1, 0);
  SetGain("Low");
  window.StartAcquisition();
  EXPECT_EQ(window.ExpData()->Grid()->NrRows(), 2);
  EXPECT_EQ(window.ExpData()->Selected(), 2);
  EXPECT_EQ(SelectedData()->StdCount(), 1);
  calls = CTestModule::TakeJournal();
  EXPECT_TRUE(calls.contains("Sampler.ResetSampleInfo"));
  EXPECT_TRUE(calls.contains("AcqA.ClearAcqData"));

  // A module that needs a correction never measures it into a continued
  // result: a new one, and the baseline before the standards.
  Module("Sampler").SetList(1, 0);
  CTestModule::SetAnswer("AcqA", "CorrectionRequired", Variant(true));
  CTestModule::TakeJournal();
  window.StartAcquisition();
  EXPECT_EQ(window.ExpData()->Grid()->NrRows(), 3);
  calls = RunCalls();
  // The sampler gives back what it brought for the correction before the
  // first standard.
  EXPECT_EQ(calls.mid(0, 6), (QStringList{"Sampler.InitalizeSampler", "AcqA.InitMeasurement",
                                           "Sampler.PerformCorrectionPrep", "AcqA.MeasureCorrection",
                                           "Sampler.ReleaseSample", "Sampler.SelectNextStd"}));
  EXPECT_TRUE(EventTexts().contains("Measured Baseline"));
}

TEST_F(WindowRunTest, AxisTablesOfAnotherShapeAreAnotherMethod) {
  const auto method = [](int32_t pSubAxes, double pFirst) {
    CMethAcquis m;
    m.SetParamValueOf("Mode", 4, Variant(QString("Scan")));
    m.SetAxisCount(1);
    m.SetSubAxisCount(1, pSubAxes);
    for (int32_t k = 1; k <= pSubAxes; ++k)
      m.SetAxisDef(1, k, CParamDef::Make(QString("Axis%1").arg(k), CParamDef::TypeNumber, QString(), QString(), 1,
                                          QString(), QString(), QString(), true, 0, 0));
    m.SetPointCount(1, 2);
    for (int32_t k = 1; k <= pSubAxes; ++k) {
      m.SetPointValue(1, k, 1, pFirst);
      m.SetPointValue(1, k, 2, 500);
    }
    return m;
  };
  EXPECT_TRUE(frmMain::AcqMethodsEqual(method(1, 300), method(1, 300)));
  EXPECT_FALSE(frmMain::AcqMethodsEqual(method(1, 300), method(1, 310)));
  EXPECT_FALSE(frmMain::AcqMethodsEqual(method(1, 300), method(2, 300)));
  EXPECT_FALSE(frmMain::AcqMethodsEqual(method(2, 300), method(1, 300)));
}

TEST_F(WindowRunTest, AFirstSampleThatIsNotThereAfterAllEndsTheRunNormally) {
  frmMain& window = StartRunWindow(0, 1);
  const QStringList filesBefore = ResultFiles();
  CTestModule::SetScript("Sampler", "PerformSamplePrep", [](CTestModule&, Args& pArgs) {
    pArgs[0] = Variant(int32_t(-1));
    return Variant(int32_t(0));
  });
  window.StartAcquisition();
  EXPECT_EQ(window.ExpData()->Grid()->NrRows(), 0) << "the empty result left the list";
  EXPECT_EQ(ResultFiles(), filesBefore);
  EXPECT_EQ(EventTexts().last(), "Finished acquisiton");
  EXPECT_FALSE(CTestModule::TakeJournal().contains("AcqA.MeasureSample"));
}

TEST_F(WindowRunTest, NothingLeftToMeasureSetsNothingUpAndSavesNothing) {
  struct SCase {
    const char* Meaning;
    int32_t Standards, Samples;
    bool MeasureFirst;  // a run measures the list, then Start is pressed again
  };
  const SCase cases[] = {{"an empty list", 0, 0, false}, {"every item measured", 1, 1, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Meaning);
    TearDown();
    SetUp();
    frmMain& window = StartRunWindow(c.Standards, c.Samples);
    if (c.MeasureFirst) window.StartAcquisition();
    const QStringList filesBefore = ResultFiles();
    const int rowsBefore = window.ExpData()->Grid()->NrRows();
    const QString nameBefore = rowsBefore > 0 ? window.SelectedResult()->Name() : QString();
    CTestModule::TakeJournal();
    window.OnMainToolbar("Start", "");

    const QStringList calls = CTestModule::TakeJournal();
    for (const char* step : {"Sampler.InitalizeSampler", "AcqA.InitMeasurement", "AcqA.ExitMeasurement",
                             "Sampler.ParkSampler"})
      EXPECT_FALSE(calls.contains(step)) << step;
    EXPECT_EQ(window.StatusPanel(2)->text(), "Nothing left to measure");
    EXPECT_EQ(ResultFiles(), filesBefore);
    EXPECT_EQ(window.ExpData()->Grid()->NrRows(), rowsBefore);
    if (rowsBefore > 0) {
      EXPECT_EQ(window.SelectedResult()->Name(), nameBefore);
    }
    EXPECT_EQ(window.AppState(), frmMain::StateReady);
  }
}

TEST_F(WindowRunTest, ARunThatEndsBeforeItsFirstItemKeepsTheSampleList) {
  // Where and how the run ends; the list has a standard and two samples,
  // or two samples only.
  enum class EHow { Fails, Esc, Stop };
  struct SCase {
    const char* Name;
    const char* Member;  // of the sampler, or "AcqA.<member>"
    EHow How;
    int32_t Standards;
  };
  const SCase cases[] = {
      {"a refused start (accessory offline)", "InitalizeSampler", EHow::Fails, 1},
      {"a failed set-up", "AcqA.InitMeasurement", EHow::Fails, 1},
      {"Esc at the remote-start wait", "PerformStdPrep", EHow::Esc, 1},
      {"Esc at the temperature wait", "InitalizeSampler", EHow::Esc, 1},
      {"Stop at the temperature wait", "InitalizeSampler", EHow::Stop, 1},
      {"Stop at the keyboard prompt", "PerformSamplePrep", EHow::Stop, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    frmMain& window = StartRunWindow(c.Standards, 2);
    const QStringList filesBefore = ResultFiles();
    const QString member = QString::fromLatin1(c.Member);
    const QString label = member.startsWith("AcqA.") ? "AcqA" : "Sampler";
    const QString name = member.mid(member.indexOf('.') + 1);
    const EHow how = c.How;
    CTestModule::SetScript(label, name, [&window, how](CTestModule&, Args&) -> Variant {
      if (how == EHow::Esc) CAppServices::SetAbortRequested(true);
      if (how == EHow::Stop) window.OnMainToolbar("Stop", "");
      return Variant(int32_t(PlatformError::DeviceIO));
    });
    CTestModule::TakeJournal();
    window.OnMainToolbar("Start", "");

    EXPECT_EQ(window.StatusPanel(2)->text(), CErrorService::ErrorText(PlatformError::DeviceIO));
    EXPECT_EQ(window.ExpData()->Grid()->NrRows(), 0) << "the empty result left the list";
    EXPECT_EQ(ResultFiles(), filesBefore);
    const QStringList calls = CTestModule::TakeJournal();
    EXPECT_FALSE(calls.contains("Sampler.RemoveSamples")) << "the list the user typed stays";
    EXPECT_TRUE(calls.contains("Sampler.LeaveResultView")) << "and is shown for editing again";

    // The user mends the cause and presses Start again: the list is
    // measured.
    CTestModule::SetScript(label, name, nullptr);
    window.OnMainToolbar("Start", "");
    ASSERT_EQ(window.ExpData()->Grid()->NrRows(), 1);
    EXPECT_EQ(SelectedData()->StdCount(), c.Standards);
    EXPECT_EQ(SelectedData()->SampleCount(), 2);
  }
}

TEST_F(WindowRunTest, AnItemWhosePreparationFailedIsGivenBackOnce) {
  frmMain& window = StartRunWindow(2, 0);
  CTestModule::SetScript("Sampler", "PerformStdPrep", [](CTestModule&, Args& pArgs) -> Variant {
    return Variant(int32_t(pArgs[0].ToLong() == 2 ? PlatformError::DeviceIO : 0));
  });
  CTestModule::TakeJournal();
  window.StartAcquisition();
  const QStringList calls = RunCalls();
  EXPECT_EQ(calls.mid(calls.lastIndexOf("Sampler.PerformStdPrep")),
            (QStringList{"Sampler.PerformStdPrep", "AcqA.ExitMeasurement", "Sampler.ReleaseSample",
                         "Sampler.ParkSampler"}));
}

TEST_F(WindowRunTest, ARunThatAddsNothingSavesNothing) {
  frmMain& window = StartRunWindow(1, 0);
  window.StartAcquisition();
  const QStringList filesBefore = ResultFiles();
  const QString name = window.SelectedResult()->Name();
  ASSERT_EQ(filesBefore.size(), 1);
  // Another standard for the same result, cancelled at its first prompt.
  Module("Sampler").SetList(1, 0);
  CTestModule::SetFailure("Sampler", "PerformStdPrep", PlatformError::DeviceIO);
  window.StartAcquisition();
  EXPECT_EQ(window.ExpData()->Grid()->NrRows(), 1);
  EXPECT_EQ(ResultFiles(), filesBefore);
  EXPECT_EQ(window.SelectedResult()->Name(), name);
  EXPECT_EQ(window.ExpData()->Grid()->Cell(1, 1).ToString(), name);
}

TEST_F(WindowRunTest, TheStatusBarShowsThisRunsMessagesOnly) {
  frmMain& window = StartRunWindow(1, 0);
  // A message of an earlier action is gone once the run starts, and so is
  // the command it named.
  CAppServices::ShowError("Type mismatch (BadTray, line 2)");
  CErrorService::SetContext("BadTray, line 2");
  QStringList shownDuringTheRun;
  CTestModule::SetScript("Sampler", "InitalizeSampler", [&](CTestModule&, Args&) {
    shownDuringTheRun << window.StatusPanel(2)->text() << CErrorService::Context();
    return Variant(int32_t(0));
  });
  window.StartAcquisition();
  EXPECT_EQ(shownDuringTheRun, (QStringList{"", ""}));
  CTestModule::SetScript("Sampler", "InitalizeSampler", nullptr);

  // The failure that ended the run is shown, with the command that failed,
  // not a failure of the clean-up after it.
  Module("Sampler").SetList(1, 0);
  SetGain("Another");
  CTestModule::SetScript("Sampler", "PerformStdPrep", [](CTestModule&, Args&) {
    CErrorService::SetContext("Run AS.Pump=100;5;Pump");
    return Variant(int32_t(PlatformError::DeviceIO));
  });
  CTestModule::SetScript("Sampler", "ParkSampler", [](CTestModule&, Args&) {
    CErrorService::SetContext("Park AS");
    return Variant(int32_t(PlatformError::DeviceIO));
  });
  window.StartAcquisition();
  CErrorService::SetContext(QString());
  const QString ended = CErrorService::ErrorText(PlatformError::DeviceIO) + " (Run AS.Pump=100;5;Pump)";
  EXPECT_EQ(window.StatusPanel(2)->text(), ended);
  EXPECT_EQ(EventTexts().last(), "Stopped acquisiton: " + ended);
}

TEST_F(WindowRunTest, TheResultNameFollowsTheMask) {
  struct SCase {
    const char* Mask;
    const char* Batch;
    const char* FirstSample;
    const char* Expected;
  };
  const SCase cases[] = {
      {"", "B7", "S1", "Result"},
      {"xyz", "B7", "S1", "Result"},
      {"tb", "B7", "S1", "B7_New "},
      {"B", "", "S1", "Result"},
      {"BS", "", "", "_"},
      {"ASTB", "B7", "S1", "B7_S1_New _tester (display)"},
      // Typed parts cannot lead out of the result folder.
      {"BS", "../../etc", "a\\b:c", "______etc_a_b_c"},
  };
  frmMain& window = StartRunWindow(0, 0);
  ModAppFct::State().CurrentUser->SetDisplayName("tester (display)");
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Mask);
    SetAppText("ResultNameMask", c.Mask);
    Module("Sampler").SetBatch(c.Batch, c.FirstSample);
    EXPECT_EQ(window.MakeResultName(), c.Expected);
  }
}

TEST_F(WindowRunTest, AutomaticSavingNeverReplacesAFileAndStaysInTheResultFolder) {
  frmMain& window = StartRunWindow(1, 0);
  SetAppText("AutoSaveBinary", "True");
  window.StartAcquisition();
  // The same name in the same second: a second file beside the first.
  Module("Sampler").SetList(1, 0);
  SetGain("Other");
  window.StartAcquisition();
  EXPECT_EQ(ResultFiles(), (QStringList{"Result(14.05.09_13.12.2026).res", "Result(14.05.09_13.12.2026)_2.res"}));
  EXPECT_EQ(window.SelectedResult()->Name(), "Result(14.05.09_13.12.2026)_2");

  // A hostile batch name still saves inside the folder.
  SetAppText("ResultNameMask", "B");
  Module("Sampler").SetBatch("../../outside", "");
  Module("Sampler").SetList(1, 0);
  SetGain("Third");
  window.StartAcquisition();
  EXPECT_TRUE(ResultFiles().contains("______outside(14.05.09_13.12.2026).res"));
  EXPECT_FALSE(QFile::exists(QDir(ModAppFct::ResultDirectory()).filePath("../../outside(14.05.09_13.12.2026).res")));

  // Text only: the text copy is written beside the others, no record, and
  // the result keeps its name.
  SetAppText("AutoSaveBinary", "False");
  SetAppText("AutoSaveAscii", "True");
  SetAppText("ResultNameMask", "");
  Module("Sampler").SetList(1, 0);
  SetGain("Fourth");
  QStringList expected = ResultFiles();
  window.StartAcquisition();
  expected << "Result(14.05.09_13.12.2026)_3.txt";
  expected.sort();
  EXPECT_EQ(ResultFiles(), expected);
  EXPECT_EQ(window.SelectedResult()->Name(), "Result");
}

// The automatic save and the crash copy write into folders of the store: a
// link planted there under the name they would write is never written
// through; the save takes the next free name, the crash copy is not made.
TEST_F(WindowRunTest, LinksPlantedInTheStoreAreNeverWrittenThrough) {
  frmMain& window = StartRunWindow(1, 0);
  SetAppText("AutoSaveBinary", "True");
  SetAppText("AutoSaveAscii", "True");
  const QString outside = mDir.filePath("outside.txt");
  QFile file(outside);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not the store's");
  file.close();
  const QDir results(ModAppFct::ResultDirectory());
  const QString crashFile = CrashCopyPath();
  ASSERT_TRUE(QFile::link(outside, crashFile));
  ASSERT_TRUE(QFile::link(outside, results.filePath("Result(14.05.09_13.12.2026).res")));
  ASSERT_TRUE(QFile::link(outside, results.filePath("Result(14.05.09_13.12.2026)_2.txt")));
  ASSERT_TRUE(QFile::link(mDir.filePath("nowhere.res"), results.filePath("Result(14.05.09_13.12.2026)_3.res")));
  CTestModule::SetScript("AcqA", "MeasureSample", [&window](CTestModule& pModule, Args& pArgs) -> Variant {
    window.SelectedResult()->AcqData(1)->StoreValues(pArgs[2].ToLong(), 1, pArgs[1].ToLong(), CVector({1.0}), 0);
    pModule.RaiseEvent("NewDataAvail");
    return Variant(int32_t(0));
  });
  window.StartAcquisition();

  QFile read(outside);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  EXPECT_EQ(read.readAll(), "not the store's");
  EXPECT_FALSE(QFileInfo::exists(mDir.filePath("nowhere.res")));
  for (const QString& link : {crashFile, results.filePath("Result(14.05.09_13.12.2026).res"),
                              results.filePath("Result(14.05.09_13.12.2026)_2.txt"),
                              results.filePath("Result(14.05.09_13.12.2026)_3.res")})
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << qPrintable(link);
  EXPECT_EQ(window.SelectedResult()->Name(), "Result(14.05.09_13.12.2026)_4");
  EXPECT_TRUE(QFileInfo(results.filePath("Result(14.05.09_13.12.2026)_4.res")).isFile());
  EXPECT_TRUE(QFileInfo(results.filePath("Result(14.05.09_13.12.2026)_4.txt")).isFile());
  EXPECT_EQ(window.StatusPanel(2)->text(), "");
}

// A batch name or sample id is cut, by whole characters, to what a file
// name holds with the stamp, the counter and the extension; format
// characters that would show the name as another are left out.
TEST_F(WindowRunTest, LongOrDisguisedNamesStillSave) {
  const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // 4 bytes in a file name
  const struct {
    const char* Meaning;
    QString Batch;
    QString Start;  // what the file name starts with
  } cases[] = {
      {"261 bytes", QString(261, QLatin1Char('B')), QString(200, QLatin1Char('B'))},
      {"two-byte characters", QString(200, QChar(0xB5)), QString(100, QChar(0xB5))},
      {"four-byte characters", QString(80, QLatin1Char('x')) + clef.repeated(60), QString(80, QLatin1Char('x')) + clef},
      {"a right-to-left override", QString::fromUtf8("invoice\xE2\x80\xAEgpj.exe"), "invoicegpj.exe("},
  };
  frmMain& window = StartRunWindow(0, 0);
  SetAppText("AutoSaveBinary", "True");
  SetAppText("ResultNameMask", "B");
  int gain = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QStringList before = ResultFiles();
    Module("Sampler").SetBatch(c.Batch, "");
    Module("Sampler").SetList(1, 0);
    SetGain(QString::number(++gain));
    window.StartAcquisition();
    EXPECT_EQ(window.StatusPanel(2)->text(), "");
    QStringList added = ResultFiles();
    for (const QString& name : before) added.removeOne(name);
    ASSERT_EQ(added.size(), 1);
    const QString saved = added.first();
    EXPECT_TRUE(saved.startsWith(c.Start)) << qPrintable(saved);
    EXPECT_TRUE(saved.endsWith("(14.05.09_13.12.2026).res")) << qPrintable(saved);
    EXPECT_LE(QFile::encodeName(saved).size(), 255);
    EXPECT_FALSE(saved.contains(QChar(0x202E)));
    EXPECT_EQ(window.SelectedResult()->Name() + ".res", saved);
  }
}

// The crash copy holds the result as it is after every batch of new data,
// and a batch only adds to the file what it brought: the bytes written
// before stay as they are, whatever the result holds already. A run that
// continues the result starts the copy anew.
TEST_F(WindowRunTest, NewDataDuringTheRunIsAppendedToTheCrashFile) {
  frmMain& window = StartRunWindow(2, 2);
  const QString crashFile = CrashCopyPath();
  struct SCopy {
    QByteArray File;
    QByteArray Result;  // the selected result's bytes when the copy was read
  };
  std::vector<SCopy> copies;
  // Three batches of two points each, the item measured after the first.
  CTestModule::SetScript("AcqA", "MeasureSample", [&](CTestModule& pModule, Args& pArgs) -> Variant {
    const auto data = window.SelectedResult()->AcqData(1);
    const int32_t resType = pArgs[1].ToLong();
    const int32_t item = pArgs[2].ToLong();
    for (int32_t batch = 0; batch < 3; ++batch) {
      for (int32_t point = 1; point <= 2; ++point)
        data->StoreValues(item, batch * 2 + point, resType, CVector({item * 10.0 + batch}), 0);
      if (batch == 0) data->SetMeasured(resType, item, true);
      pModule.RaiseEvent("NewDataAvail");
      QFile file(crashFile);
      if (!file.open(QIODevice::ReadOnly)) throw KvError(PlatformError::FileNotFound);
      copies.push_back({file.readAll(), CRecordFile::Bytes(*window.SelectedResult())});
    }
    return Variant(int32_t(0));
  });
  const auto checkCopies = [&] {
    for (size_t i = 0; i < copies.size(); ++i) {
      SCOPED_TRACE("batch " + std::to_string(i + 1));
      std::shared_ptr<CRecord> copy;
      CRecordFile::FromBytes(copies[i].File, copy);
      EXPECT_EQ(CRecordFile::Bytes(*copy), copies[i].Result);
      if (i > 0) {
        EXPECT_TRUE(copies[i].File.startsWith(copies[i - 1].File));
      }
    }
  };
  window.StartAcquisition();
  ASSERT_EQ(copies.size(), 12u);
  checkCopies();
  EXPECT_EQ(SelectedData()->RecordCount(), 24);

  // The same method continues the result: the copy is written whole first.
  copies.clear();
  Module("Sampler").SetList(1, 0);
  window.StartAcquisition();
  ASSERT_EQ(copies.size(), 3u);
  checkCopies();
  EXPECT_EQ(SelectedData()->StdCount(), 3);
  std::shared_ptr<CRecord> first;
  CRecordFile::FromBytes(copies.front().File, first);
  EXPECT_EQ(std::static_pointer_cast<CResults>(first)->AcqData(1)->RecordCount(), 26);
}

// An earlier item of the result may change while the run goes on: its
// information rewritten, its points measured again. The copy holds the
// result as it is after every batch all the same.
TEST_F(WindowRunTest, TheCrashCopyFollowsChangesToItemsItHoldsAlready) {
  const struct {
    const char* Meaning;
    std::function<void(CAcqData&)> Change;
  } changes[] = {
      {"the information of the first standard changed",
       [](CAcqData& pData) {
         CParamSet info;
         info.SetValueOf(CDataServices::SampleIDKey(), Variant(QStringLiteral("Std1 diluted")));
         pData.SetStdInfo(1, info);
       }},
      {"a point of the first standard measured again",
       [](CAcqData& pData) { pData.StoreValues(1, 1, 1, CVector({99.0}), 0); }},
  };
  frmMain& window = StartRunWindow(2, 0);
  const QString crashFile = CrashCopyPath();
  for (const auto& c : changes) {
    SCOPED_TRACE(c.Meaning);
    Module("Sampler").SetList(2, 0);
    SetGain(QString::fromLatin1(c.Meaning));
    int batches = 0;
    // Two batches per standard; the second standard's first one comes
    // after the change.
    CTestModule::SetScript("AcqA", "MeasureSample", [&](CTestModule& pModule, Args& pArgs) -> Variant {
      const auto data = window.SelectedResult()->AcqData(1);
      const int32_t item = pArgs[2].ToLong();
      for (int32_t batch = 1; batch <= 2; ++batch) {
        if (item == 2 && batch == 1) c.Change(*data);
        data->StoreValues(item, batch, pArgs[1].ToLong(), CVector({item * 10.0 + batch}), 0);
        pModule.RaiseEvent("NewDataAvail");
        std::shared_ptr<CRecord> copy;
        EXPECT_EQ(CDataServices::LoadRecordFile(crashFile, copy), 0);
        EXPECT_EQ(copy ? CRecordFile::Bytes(*copy) : QByteArray(), CRecordFile::Bytes(*window.SelectedResult()))
            << "item " << item << ", batch " << batch;
        ++batches;
      }
      return Variant(int32_t(0));
    });
    window.StartAcquisition();
    EXPECT_EQ(batches, 4);
  }
}

// A crash copy that cannot be written leaves the run as it was: it goes
// on and ends well, and the event log says once a run that the copy was
// not written, with the file that failed and, where there is one, the
// system's reason.
TEST_F(WindowRunTest, ACrashCopyThatCannotBeWrittenIsLoggedOnceARunAndTheRunGoesOn) {
  frmMain& window = StartRunWindow(2, 0);
  const QString copy = CrashCopyPath();
  const QString folder = QFileInfo(copy).absolutePath();
  const struct {
    const char* Meaning;
    std::function<void()> Block;
    std::function<void()> Unblock;
    QString Named;  // what the error text names after the message
  } blocks[] = {
      {"a folder in the copy's place", [&] { ASSERT_TRUE(QDir().mkpath(copy)); },
       [&] { ASSERT_TRUE(QDir(copy).removeRecursively()); }, copy + ": " + QString::fromLocal8Bit(std::strerror(EISDIR))},
      {"the temporary folder is a file",
       [&] {
         ASSERT_TRUE(QDir(folder).removeRecursively());
         QFile file(folder);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       },
       [&] {
         ASSERT_TRUE(QFile::remove(folder));
         ASSERT_TRUE(QDir().mkpath(folder));
       },
       copy + ": " + folder + ": " + QString::fromLocal8Bit(std::strerror(ENOTDIR))},
      {"a link in the copy's place",
       [&] {
         QFile::remove(copy);
         ASSERT_TRUE(QFile::link(mDir.filePath("elsewhere.res"), copy));
       },
       [&] { ASSERT_TRUE(QFile::remove(copy)); }, copy + ": a symbolic link in the place of the file"},
  };
  int batches = 0;
  CTestModule::SetScript("AcqA", "MeasureSample", [&](CTestModule& pModule, Args& pArgs) -> Variant {
    const auto data = window.SelectedResult()->AcqData(1);
    for (int32_t batch = 1; batch <= 2; ++batch) {
      data->StoreValues(pArgs[2].ToLong(), batch, pArgs[1].ToLong(), CVector({batch * 1.0}), 0);
      pModule.RaiseEvent("NewDataAvail");
      ++batches;
    }
    return Variant(int32_t(0));
  });
  // The crash copy's entries of a run's events, the copy blocked or not.
  const auto run = [&] {
    Module("Sampler").SetList(2, 0);
    batches = 0;
    window.StartAcquisition();
    EXPECT_EQ(CAppServices::ErrorShown(), QString());
    EXPECT_EQ(batches, 4);
    const QStringList events = EventsFrom("Started acquisition " + window.SelectedResult()->Process()->Name());
    EXPECT_EQ(events.value(events.size() - 1), "Finished acquisiton");
    return events.filter("crash copy");
  };
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.Meaning);
    b.Block();
    for (int i = 0; i < 2; ++i) {
      const QStringList failures = run();
      ASSERT_EQ(failures.size(), 1);
      EXPECT_TRUE(failures[0].startsWith("Error saving crash copy => " + copy + ": ")) << qPrintable(failures[0]);
      EXPECT_TRUE(failures[0].endsWith(" (" + b.Named + ")")) << qPrintable(failures[0]);
    }
    b.Unblock();
    EXPECT_EQ(run(), QStringList());
  }
}

TEST_F(WindowRunTest, SaveDataWritesByTheConfirmedExtensionAndRefusesAnUnknownOne) {
  frmMain& window = StartRunWindow(1, 0);
  window.StartAcquisition();
  const QString dir = ModAppFct::ResultDirectory();
  // The typed extension decides: a record, then a text export that renames
  // the result although no record was written.
  mPrompt.AnswerSaveFile(dir + "/Kept.res");
  window.ExportResult();
  EXPECT_TRUE(QFile::exists(dir + "/Kept.res"));
  EXPECT_EQ(EventTexts().last(), "Saved result Kept (" + window.SelectedResult()->Identity() + ") => " + dir + "/Kept.res");
  mPrompt.AnswerSaveFile(dir + "/AsText.txt");
  window.ExportResult();
  EXPECT_TRUE(QFile::exists(dir + "/AsText.txt"));
  EXPECT_EQ(window.SelectedResult()->Name(), "AsText");
  // The data carry the result's name, for the spectrum files and the
  // export event.
  EXPECT_EQ(SelectedData()->Name(), "AsText");

  // An extension no writer knows: nothing written, the name kept, no success.
  mPrompt.AnswerSaveFile(dir + "/Other.xyz");
  window.ExportResult();
  EXPECT_FALSE(QFile::exists(dir + "/Other.xyz"));
  EXPECT_EQ(window.SelectedResult()->Name(), "AsText");
  EXPECT_TRUE(EventTexts().last().startsWith("Error saving result AsText => " + dir + "/Other.xyz"));

  // The saved record loads back as a new, selected row with its method.
  mPrompt.AnswerOpenFile(dir + "/Kept.res");
  window.LoadResultFile();
  EXPECT_EQ(EventTexts().last().left(19), "Loaded result Kept ");
  EXPECT_TRUE(window.SelectedResult()->Name().startsWith("Kept"));
  EXPECT_EQ(SelectedData()->Name(), window.SelectedResult()->Name());

  // Under a record name in the result table.
  mPrompt.AnswerSaveFile(mProxy->Directory("Results") + "/Stored.res");
  window.SaveResultToDatabase();
  EXPECT_EQ(window.SelectedResult()->Name(), "Stored");
  EXPECT_EQ(EventTexts().last(), "Saved result Stored (" + window.SelectedResult()->Identity() + ") => Stored");
}

// A server that fails mid-run: every later command fails as well, and the
// message names the command that ended the run, not the last clean-up step.
TEST_F(WindowRunTest, TheFailureThatEndedTheRunIsTheOneNamed) {
  frmMain& window = StartRunWindow(1, 0);
  const auto failWith = [](const char* pCommand) {
    return [pCommand](CTestModule&, Args&) -> Variant {
      CErrorService::SetContext(QString::fromLatin1(pCommand));
      return Variant(PlatformError::ServerUnavailable);
    };
  };
  CTestModule::SetScript("AcqA", "MeasureSample", failWith("Get Int"));
  CTestModule::SetScript("AcqA", "ExitMeasurement", failWith("Set Lamp=Off"));
  CTestModule::SetScript("Sampler", "ReleaseSample", failWith("Release"));
  CTestModule::SetScript("Sampler", "ParkSampler", failWith("Park"));
  window.StartAcquisition();
  const QString shown = window.StatusPanel(2)->text();
  CErrorService::SetContext(QString());
  EXPECT_EQ(shown, CErrorService::ErrorText(PlatformError::ServerUnavailable) + " (Get Int)");

  // So does a baseline whose measurement failed.
  ModAppFct::State().AppConfig->SetText("KeyF2", "Baseline:Method:Baseline");
  CTestModule::SetScript("AcqA", "MeasureCorrection", failWith("Get Base"));
  window.ExecuteFunctionKey(2);
  const QString baseline = window.StatusPanel(2)->text();
  CErrorService::SetContext(QString());
  EXPECT_EQ(baseline, CErrorService::ErrorText(PlatformError::ServerUnavailable) + " (Get Base)");
}

TEST_F(WindowRunTest, WithoutResultDataNoSaveDialogOpens) {
  frmMain& window = StartRunWindow(0, 0);
  const struct {
    const char* Meaning;
    int32_t Select;
  } cases[] = {{"nothing selected", 0}, {"an empty result selected", 1}};
  window.ExpData()->AddResult(Result("Empty", Method("M", {})));
  for (const auto& c : cases) {
    for (void (frmMain::*command)() : {&frmMain::ExportResult, &frmMain::SaveResultToDatabase}) {
      SCOPED_TRACE(c.Meaning);
      window.ExpData()->SetSelected(c.Select);
      window.StatusPanel(2)->clear();
      (window.*command)();
      EXPECT_EQ(window.StatusPanel(2)->text(), "No result data available");
      EXPECT_TRUE(mPrompt.Asked().isEmpty());
    }
  }
}

TEST_F(WindowRunTest, ARefusedWriteKeepsTheResultsNameAndIsRecorded) {
  frmMain& window = StartRunWindow(1, 0);
  window.StartAcquisition();
  const QString name = window.SelectedResult()->Name();
  auto reader = std::make_shared<CUser>(User("reader", {}));
  reader->Rights()->SetRights("CResults", CAppServices::ParseRights("Load"));
  ModAppFct::Store().Login(reader);
  const QString path = ModAppFct::ResultDirectory() + "/Refused.res";
  mPrompt.AnswerSaveFile(path);
  window.ExportResult();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(window.SelectedResult()->Name(), name);
  EXPECT_EQ(window.ExpData()->Grid()->Cell(1, 1).ToString(), name);
  const QString refused = "User has no permission to write record (" + path + ")";
  EXPECT_EQ(window.StatusPanel(2)->text(), refused);
  EXPECT_EQ(EventTexts().last(), "Error saving result " + name + " => " + path + ": " + refused);
}

// A member of the Analyst group may write new results but replace none, not
// even one another member saved: "Save Data" onto an existing result is
// refused in the file dialog, which shows why and stays open, and the
// refusal is recorded as a failed save is.
TEST_F(WindowRunTest, ASaveRefusedForWantOfTheRightIsRecorded) {
  auto users = std::make_shared<CUserInfo>();
  users->SetLoginMode(2);
  users->AddUser(User("bob", {"Analyst"}));
  users->SetPassword(1, "pw");
  SaveUserList(users);
  mDialog.mAnswer = "bob";
  frmMain& window = StartRunWindow(1, 0);
  ASSERT_EQ(ModAppFct::State().CurrentUser->LoginName(), "bob");
  window.StartAcquisition();
  const QString other = ModAppFct::ResultDirectory() + "/Anns.res";
  ASSERT_EQ(mProxy->ExportRecord(other, Result("Anns", Method("M", {AcqMethod("TestAcqA", "M")}))), 0);
  const QByteArray before = ReadAll(other);
  mPrompt.AnswerSaveFile(other);
  window.MenuEntry("mnuFile", 6)->trigger();
  const QString refusal = "User has no permission to modify record (" + other + ")";
  EXPECT_EQ(mPrompt.Asked().last().Refusals, QStringList{refusal});
  EXPECT_EQ(ReadAll(other), before);
  EXPECT_EQ(EventTexts().last(), "Refused saving over " + other + ": " + refusal);
}

// The events of an automatic save name its files as they are on disk, for
// the user to type into the load dialog: the record and the text copy.
TEST_F(WindowRunTest, TheAutomaticSavesEventsNameItsFilesOnDisk) {
  frmMain& window = StartRunWindow(1, 0);
  SetAppText("AutoSaveBinary", "True");
  SetAppText("AutoSaveAscii", "True");
  window.StartAcquisition();
  const auto result = window.SelectedResult();
  const QString base = QDir(ModAppFct::ResultDirectory()).filePath(result->Name());
  const QStringList saves = EventTexts().filter(" => ");
  EXPECT_EQ(saves, (QStringList{"Saved result " + result->Name() + " (" + result->Identity() + ") => " + base + ".res",
                                "Exported " + result->Name() + " => " + base + ".txt"}));
  for (const QString& event : saves)
    EXPECT_TRUE(QFileInfo(event.section(" => ", -1)).isFile()) << qPrintable(event);
}

// A run ends the measurement it began, also when the module refuses its
// set-up, and only that one: a baseline before it ended its own.
TEST_F(WindowRunTest, ARunEndsTheMeasurementItBeganAndNoOther) {
  frmMain& window = StartRunWindow(1, 0);
  ModAppFct::State().AppConfig->SetText("KeyF2", "Baseline:Method:Baseline");
  window.ExecuteFunctionKey(2);
  const auto exits = [] { return CTestModule::TakeJournal().count("AcqA.ExitMeasurement"); };
  exits();
  CTestModule::SetAnswer("Sampler", "Validate", Variant(int32_t(PlatformError::DeviceIO)));
  window.StartAcquisition();
  EXPECT_EQ(exits(), 0) << "refused before the measurement began";
  CTestModule::SetAnswer("Sampler", "Validate", Variant(int32_t(0)));
  CTestModule::SetScript("AcqA", "InitMeasurement",
                         [](CTestModule&, Args&) -> Variant { return Variant(int32_t(PlatformError::DeviceIO)); });
  window.StartAcquisition();
  EXPECT_EQ(window.StatusPanel(2)->text(), CErrorService::ErrorText(PlatformError::DeviceIO));
  EXPECT_EQ(exits(), 1) << "a refused set-up";
}

// A failed automatic save stays in front of the user whether the run ended
// well or was stopped, and the result keeps the name it had: no file has
// the name the save would have given it.
TEST_F(WindowRunTest, AFailedAutomaticSaveStaysShownAndTheResultStaysUnsaved) {
  const struct {
    const char* Meaning;
    bool Stop;
    const char* Ended;
  } cases[] = {{"a run that ended well", false, "Finished acquisiton"},
               {"a stopped run", true, "Stopped acquisiton: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    TearDown();
    SetUp();
    frmMain& window = StartRunWindow(2, 0);
    SetAppText("AutoSaveBinary", "True");
    auto reader = std::make_shared<CUser>(User("reader", {}));
    reader->Rights()->SetRights("CResults", CAppServices::ParseRights("Load"));
    ModAppFct::Store().Login(reader);
    if (c.Stop) {
      CTestModule::SetScript("AcqA", "MeasureSample", [&window](CTestModule&, Args& pArgs) -> Variant {
        window.SelectedResult()->AcqData(1)->StoreValues(pArgs[2].ToLong(), 1, pArgs[1].ToLong(), CVector({1.0}), 0);
        window.OnMainToolbar("Stop", "");
        return Variant(int32_t(0));
      });
    }
    const QStringList before = ResultFiles();
    window.OnMainToolbar("Start", "");
    ASSERT_NE(window.SelectedResult(), nullptr);
    const QString shown = window.StatusPanel(2)->text();
    EXPECT_TRUE(shown.startsWith("User has no permission to write record (")) << qPrintable(shown);
    EXPECT_EQ(ResultFiles(), before);
    const QString name = window.SelectedResult()->Name();
    EXPECT_FALSE(name.contains("(14.05.09_13.12.2026)")) << qPrintable(name);
    EXPECT_EQ(window.ExpData()->Grid()->Cell(1, 1).ToString(), name);
    EXPECT_TRUE(EventTexts().last().startsWith(QLatin1String(c.Ended))) << qPrintable(EventTexts().last());
  }
}

TEST_F(WindowRunTest, AResultLoadedUnderATakenNameGetsAFreeOneAndItsMethod) {
  frmMain& window = StartRunWindow(1, 0);
  window.StartAcquisition();
  const QString path = ModAppFct::ResultDirectory() + "/Twice.res";
  mPrompt.AnswerSaveFile(path);
  window.ExportResult();
  for (const char* expected : {"Twice1", "Twice2"}) {
    mPrompt.AnswerOpenFile(path);
    window.LoadResultFile();
    const auto loaded = window.SelectedResult();
    EXPECT_EQ(loaded->Name(), expected);
    EXPECT_EQ(window.ExpData()->Selected(), window.ExpData()->Grid()->NrRows());
    std::shared_ptr<CDataBuffer> stored, working, own;
    window.StoredProcess()->SaveToBuffer(stored, false);
    window.WorkingProcess()->SaveToBuffer(working, false);
    loaded->Process()->SaveToBuffer(own, false);
    EXPECT_EQ(stored->GetBytes(), working->GetBytes());
    EXPECT_EQ(stored->GetBytes(), own->GetBytes());
    EXPECT_NE(window.StoredProcess(), loaded->Process());
  }
}

}  // namespace
