#include <QRegularExpression>

#include "RunTestSupport.h"

// A validation run against the simulated instrument on the virtual clock:
// what it sends, what it judges, and how it ends.
namespace {

class RunProcedure : public ValidRunTest {};

// The simulated instrument, but one that delivers three points more after
// the last of each scan's and time drive's grid before it reports the end
// of the data, as an instrument that overruns its end may.
class COverrunServer : public CRecordingServer {
 public:
  using CRecordingServer::CRecordingServer;
  QString ExecCommand(const QString& pCmd, QString& pAnsw) override {
    const QString result = CRecordingServer::ExecCommand(pCmd, pAnsw);
    if (!pCmd.endsWith(QLatin1String(".Intensity")) || result != EndOfDataText()) {
      mOverrun = false;
      return result;
    }
    if (mOverrun) return result;
    mOverrun = true;
    pAnsw = QStringLiteral("1;2;3");
    return QString();
  }

 private:
  bool mOverrun = false;
};

TEST_F(RunProcedure, GoodWaterCellPassesWithTheWholeCommandSequenceAndLeavesLogRecordAndStamp) {
  frmMain& window = Window();
  const double before = window.InstInfo()->ValidationDate();
  const int events = EventTexts().size();
  CStatusRecorder status;
  CAppServices::BindStatusPanel(&status, 2);
  Run();
  CAppServices::BindStatusPanel(static_cast<IStatusSink*>(nullptr), 0);

  // The simulated water cell's Raman band on a QR6 lies at 397 nm; the
  // detector noise may move the highest point by one step.
  EXPECT_NEAR(window.RamanPeakWl(), 397.0, 0.5);
  const QString peak = CConvert::FormatDouble(window.RamanPeakWl(), "0.0");
  const QStringList expected = {
      "Get Lamp", "Set LumMode=Fluor", "Set Lamp=On", "Set ExCorr=On", "Set EmCutFilter=Clear",
      "Set ExFilter=Clear", "Set EmFilter=Clear", "Set Scan.HighResData=False",
      // Raman scan, then the excitation moved onto the Raman band for the
      // simulated cell.
      "Set ExSlit=10.0", "Set EmSlit=10.0", "Set Voltage=775", "SetM Wl=350.0;380.0", "Set Scan.Type=2",
      "Set Scan.Start=380.0", "Set Scan.End=420.0", "Set Scan.Interval=0.5", "Set Scan.Speed=120", "Enable Scan",
      "Set ExWl=397.0", "Run Scan",
      // Time drive at the peak just found.
      "Set ExWl=350.0", "Set EmWl=" + peak, "Set ExSlit=10.0", "Set EmSlit=10.0", "Set Voltage=775",
      "Set TD.Type=FixWave", "Set TD.Start=0.0", "Set TD.End=600.0", "Set TD.Interval=0.10", "Set TD.Resp=-10.0",
      "Enable TD", "Set ExWl=" + peak, "Run TD",
      // The two scatter scans, without a simulation step.
      "Set ExSlit=5.0", "Set EmSlit=5.0", "Set Voltage=775", "SetM Wl=350.0;330.0", "Set Scan.Type=2",
      "Set Scan.Start=330.0", "Set Scan.End=370.0", "Set Scan.Interval=0.5", "Set Scan.Speed=120", "Enable Scan",
      "Run Scan",
      "Set ExSlit=5.0", "Set EmSlit=5.0", "Set Voltage=775", "SetM Wl=550.0;530.0", "Set Scan.Type=2",
      "Set Scan.Start=530.0", "Set Scan.End=570.0", "Set Scan.Interval=0.5", "Set Scan.Speed=120", "Enable Scan",
      "Run Scan"};
  const QStringList all = *mCommands;
  EXPECT_EQ(TakeSetupCommands(), expected);
  // Every acquisition was read to its end, every second.
  EXPECT_EQ(all.count("Get Scan.Intensity"), 3 * 21 + 3);
  EXPECT_GE(all.count("Get TD.Intensity"), 600);

  EXPECT_EQ(Row(1), peak);
  EXPECT_EQ(Row(2), CConvert::FormatDouble(window.RamanPeakHeight(), "##0.0", CConvert::kDisplayForm));
  ASSERT_TRUE(Row(3).endsWith(":1"));
  EXPECT_GE(Row(3).chopped(2).toInt(), 500);
  EXPECT_EQ(Row(5), "350.0");
  EXPECT_EQ(Row(6), "550.0");
  EXPECT_EQ(States(), (QStringList{"Passed", "Passed", "Passed", "Passed"}));
  EXPECT_TRUE(window.Passed());
  EXPECT_FALSE(window.Running());

  // Stamped, shown and stored.
  const double stamp = window.InstInfo()->ValidationDate();
  EXPECT_NE(stamp, before);
  EXPECT_EQ(stamp, StoredValidationDate());
  EXPECT_EQ(Label("LblValidDate"), CConvert::FormatDate(stamp, "Short Date"));
  ASSERT_EQ(LogLines().size(), 1);
  EXPECT_TRUE(LogLines().first().endsWith("\tPassed\r\n"));
  EXPECT_EQ(RecordFiles().size(), 1);
  EXPECT_EQ(EventTexts().mid(events), (QStringList{"Started Validation", "Validation succeeded"}));
  EXPECT_EQ(status.Texts, (QStringList{"Starting Validation ..", "Running Raman Scan ..", "",
                                       "Running Timedrive at Raman Peak ..", "",
                                       "Running Rayleigh Scatter Scan at 350nm ...",
                                       "Running Rayleigh Scatter Scan at 550nm ...", "Finished Validation"}));
  EXPECT_FALSE(window.Proxy()->Locked());
  EXPECT_TRUE(window.Toolbar()->IsButtonEnabled("Start"));
  EXPECT_FALSE(window.Toolbar()->IsButtonEnabled("Stop"));
  EXPECT_TRUE(window.MenuAction("mnuRun")->isEnabled());
}

TEST_F(RunProcedure, LampWarmUpCountsDownOnlyWhenTheLampWasOff) {
  struct Case {
    const char* Name;
    bool LampOn;
    int Texts;
    int64_t Ms;
  };
  for (const Case& c : {Case{"lamp on", true, 0, 0}, Case{"lamp off", false, 30, 30000}}) {
    SCOPED_TRACE(c.Name);
    frmMain& window = Window();
    ASSERT_EQ(window.Proxy()->SendProperty("Lamp", c.LampOn ? "On" : "Off"), 0);
    ASSERT_EQ(window.PrepareInstrument(), 0);
    CStatusRecorder status;
    CAppServices::BindStatusPanel(&status, 2);
    const int64_t start = TestClock().NowMs();
    EXPECT_EQ(window.WaitLampWarmUp(), 0);
    EXPECT_EQ(TestClock().NowMs() - start, c.Ms);
    CAppServices::BindStatusPanel(static_cast<IStatusSink*>(nullptr), 0);
    ASSERT_EQ(status.Texts.size(), c.Texts);
    if (c.Texts > 0) {
      EXPECT_EQ(status.Texts.first(), "Waiting Lamp initialized 30 s");
      EXPECT_EQ(status.Texts[20], "Waiting Lamp initialized 10 s");
      EXPECT_EQ(status.Texts.last(), "Waiting Lamp initialized 01 s");
    }
    EndProgram();
  }
}

TEST_F(RunProcedure, EscDuringTheWarmUpEndsTheRunBeforeAnyScan) {
  frmMain& window = Window();
  ASSERT_EQ(window.Proxy()->SendProperty("Lamp", "Off"), 0);
  TakeCommands();
  RunWithDuring([this]() { PressEscAndConfirm(); }, 5000);
  EXPECT_FALSE(window.Passed());
  EXPECT_FALSE(TakeCommands().contains("Run Scan"));
  EXPECT_EQ(CAppServices::ErrorShown(), AbortText());
  EXPECT_TRUE(LogLines().isEmpty());
  EXPECT_TRUE(RecordFiles().isEmpty());
  EXPECT_FALSE(window.Proxy()->Locked());
}

TEST_F(RunProcedure, StopInTheSamplePromptEndsTheRunBeforeAnyScanCommand) {
  frmMain& window = Window();
  const double before = window.InstInfo()->ValidationDate();
  const int events = EventTexts().size();
  AnswerDialog<frmAddSample>([](frmAddSample& pDialog) {
    EXPECT_EQ(pDialog.SampleID(), "Sealed Water Cell");
    pDialog.OnStop();
  });
  window.RunValidation();

  const QStringList commands = TakeSetupCommands();
  EXPECT_EQ(commands.last(), "Set Scan.HighResData=False");
  EXPECT_FALSE(window.Passed());
  EXPECT_FALSE(window.Running());
  EXPECT_EQ(CAppServices::ErrorShown(), AbortText());
  EXPECT_EQ(EventTexts().mid(events), (QStringList{"Started Validation", "Validation failed: " + AbortText()}));
  EXPECT_TRUE(LogLines().isEmpty());
  EXPECT_TRUE(RecordFiles().isEmpty());
  EXPECT_EQ(window.InstInfo()->ValidationDate(), before);
  EXPECT_FALSE(window.Proxy()->Locked());
  EXPECT_TRUE(window.Toolbar()->IsButtonEnabled("Start"));
}

TEST_F(RunProcedure, EmissionOffsetFailsBothScatterRowsButTheRunGoesOnToLogAndRecord) {
  mSim.EmWlError = -4.5;
  mSim.Noise = 0.2;
  frmMain& window = Window();
  const double before = window.InstInfo()->ValidationDate();
  const int events = EventTexts().size();
  Run();

  EXPECT_EQ(Row(1), "401.5");
  EXPECT_EQ(States(), (QStringList{"Passed", "Passed", "Failed", "Failed"}));
  // Scatter 2 ran although scatter 1 had failed.
  EXPECT_TRUE(TakeSetupCommands().contains("Set Scan.Start=530.0"));
  EXPECT_EQ(Row(6), "554.5");
  EXPECT_FALSE(window.Passed());
  ASSERT_EQ(LogLines().size(), 1);
  EXPECT_TRUE(LogLines().first().endsWith("\tFailed\r\n"));
  EXPECT_EQ(RecordFiles().size(), 1);
  EXPECT_EQ(window.InstInfo()->ValidationDate(), before);
  EXPECT_EQ(StoredValidationDate(), before);
  EXPECT_EQ(EventTexts().mid(events), (QStringList{"Started Validation", "Validation failed"}));
  EXPECT_EQ(CAppServices::ErrorShown(), "");
}

TEST_F(RunProcedure, SignalToNoiseFollowsTheDetectorNoise) {
  struct Case {
    double Noise;
    bool Passes;
  };
  for (const Case& c : {Case{0.2, true}, Case{1, true}, Case{5, false}, Case{20, false}}) {
    SCOPED_TRACE(c.Noise);
    mSim.Noise = c.Noise;
    frmMain& window = Window();
    Run();
    ASSERT_TRUE(Row(3).endsWith(":1")) << Row(3).toStdString();
    EXPECT_EQ(Row(3).chopped(2).toInt() >= 500, c.Passes) << Row(3).toStdString();
    EXPECT_EQ(State(3), c.Passes ? "Passed" : "Failed");
    EXPECT_EQ(window.Passed(), c.Passes);
    // A noisy detector spoils only the S/N.
    EXPECT_EQ(State(1), "Passed");
    EXPECT_EQ(LogLines().size(), 1);
    QFile::remove(LogPath());
    EndProgram();
  }
}

TEST_F(RunProcedure, DriftOfTheLampShowsInTheDriftRow) {
  mSim.Drift = 50;
  mSim.Noise = 0.2;
  Window();
  Run();
  EXPECT_NEAR(Row(4).toDouble(), 50, 5);
  EXPECT_EQ(State(3), "Passed");
}

TEST_F(RunProcedure, OfflineInstrumentEndsTheRunWithItsMessage) {
  for (const bool fromStart : {true, false}) {
    SCOPED_TRACE(fromStart ? "offline from the start" : "gone offline after the start");
    mSim.Offline = fromStart;
    frmMain& window = Window();
    if (!fromStart) {
      ASSERT_EQ(window.Proxy()->SendProperty("Sim.Offline", "True"), 0);
    }
    CAppServices::ShowError(QString());
    window.RunValidation();
    EXPECT_EQ(CAppServices::ErrorShown(), "Instrument is offline");
    EXPECT_FALSE(window.Passed());
    EXPECT_FALSE(window.Running());
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_TRUE(RecordFiles().isEmpty());
    EXPECT_EQ(EventTexts().last(), "Validation failed: Instrument is offline");
    // Nothing was sent to an instrument that does not answer.
    EXPECT_FALSE(TakeCommands().contains("Set LumMode=Fluor"));
    EndProgram();
  }
}

// A user's stop never ends as a pass, wherever it comes: the measurement
// drains, then the run ends through its error path.
// A start that did not identify the instrument leaves nothing to run, also
// once the instrument answers: no run, no log, no record, no stamp under a
// serial "~"; a port change that reaches it makes it ready.
TEST_F(RunProcedure, AFailedStartLeavesNothingToRunUntilAnInitialisationSucceeds) {
  const int32_t transferError =
      CErrorService::ErrNumber(CErrorService::LookupError("CalibLost", "The calibration did not reach the instrument"));
  struct Case {
    const char* Name;
    bool Offline;
    int32_t InitializeError;
    const char* StartError;
  };
  const Case cases[] = {
      {"offline", true, 0, "Instrument is offline"},
      {"configuration not transferred", false, transferError, "The calibration did not reach the instrument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    mSim.Offline = c.Offline;
    *mInitializeError = c.InitializeError;
    frmMain& window = Window();
    EXPECT_EQ(StatusPanel(), c.StartError);
    EXPECT_EQ(EventTexts().last(), QString("Error starting validation: ") + c.StartError);
    EXPECT_FALSE(window.Identified());
    EXPECT_FALSE(window.Toolbar()->IsButtonEnabled("Start"));
    EXPECT_FALSE(window.MenuAction("mnuRun")->isEnabled());
    const double before = window.InstInfo()->ValidationDate();

    // The instrument answers now; the window still does not know which.
    *mInitializeError = 0;
    ASSERT_EQ(window.Proxy()->SendProperty("Sim.Offline", "False"), 0);
    window.Toolbar()->Click("Start");
    EXPECT_TRUE(TakeCommands().filter("LumMode").isEmpty()) << "a disabled Start runs nothing";
    window.RunValidation();
    EXPECT_EQ(CAppServices::ErrorShown(), "The instrument has not been identified");
    EXPECT_EQ(EventTexts().last(), "Validation failed: The instrument has not been identified");
    EXPECT_TRUE(TakeCommands().filter("LumMode").isEmpty());
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_TRUE(RecordFiles().isEmpty());
    EXPECT_EQ(window.InstInfo()->ValidationDate(), before);
    EXPECT_FALSE(window.Toolbar()->IsButtonEnabled("Start"));

    AnswerDialog<DlgComport>([](DlgComport& pDialog) { pDialog.OnOK(); });
    window.SetComPort();
    EXPECT_TRUE(window.Identified());
    EXPECT_EQ(window.InstInfo()->SerialNo(), "QR6-0001");
    EXPECT_TRUE(window.Toolbar()->IsButtonEnabled("Start"));
    EXPECT_TRUE(window.MenuAction("mnuRun")->isEnabled());
    EXPECT_EQ(StatusPanel(), "");
    EndProgram();
  }
}

TEST_F(RunProcedure, StopDuringAMeasurementEndsTheRunFailedWithNothingStamped) {
  struct Case {
    const char* Name;
    int Curve;       // the measurement it happens in
    int AfterPoints;
    int Row;         // the row that fails
    int How;         // 0 Stop button, 1 Esc confirmed, 2 the stop request alone
    QStringList States;
  };
  const Case cases[] = {
      {"stop button in the Raman scan", 1, 10, 1, 0, {"Failed", "", "", ""}},
      {"Esc in the time drive", 2, 100, 3, 1, {"Passed", "Failed", "", ""}},
      {"stop request in the time drive", 2, 100, 3, 2, {"Passed", "Failed", "", ""}},
      // Past the peak of scatter 2, with everything measured so far passed.
      {"stop button in scatter 2 past its peak", 4, 45, 6, 0, {"Passed", "Passed", "Passed", "Failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    frmMain& window = Window();
    const double before = window.InstInfo()->ValidationDate();
    ActWhen([this, c]() { return Measuring(c.Curve) && Points(c.Curve) >= c.AfterPoints; },
            [this, c]() {
              if (c.How == 0) PressStop();
              if (c.How == 1) PressEscAndConfirm();
              if (c.How == 2) CDataServices::SetStopRequested(true);
            });
    Run();
    const QStringList commands = TakeCommands();
    EXPECT_TRUE(commands.contains("<EmergencyStop>"));
    // The instrument was read until it answered, after the stop.
    EXPECT_GT(commands.lastIndexOf(QRegularExpression("Get .*Intensity")), commands.indexOf("<EmergencyStop>"));
    EXPECT_EQ(States(), c.States);
    EXPECT_FALSE(window.Passed());
    EXPECT_FALSE(window.Running());
    EXPECT_EQ(CAppServices::ErrorShown(), AbortText());
    EXPECT_EQ(EventTexts().last(), "Validation failed: " + AbortText());
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_TRUE(RecordFiles().isEmpty());
    EXPECT_EQ(window.InstInfo()->ValidationDate(), before);
    EXPECT_EQ(StoredValidationDate(), before);
    EXPECT_FALSE(window.Proxy()->Locked());
    EXPECT_TRUE(window.Toolbar()->IsButtonEnabled("Start"));
    EndProgram();
    CAppServices::SetAbortRequested(false);
    CDataServices::SetStopRequested(false);
  }
}

TEST_F(RunProcedure, AReadErrorOtherThanTheEndOfDataEndsTheRunWithThatRowFailed) {
  struct Case {
    const char* FailNext;
    QStringList States;
    const char* NotSent;  // the next test does not start
  };
  const Case cases[] = {
      {"Scan.Intensity:LumAccOffline", {"Failed", "", "", ""}, "Run TD"},
      {"TD.Intensity:LumAccOffline", {"Passed", "Failed", "", ""}, "Set Scan.Start=330.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FailNext);
    mSim.FailNext = c.FailNext;
    frmMain& window = Window();
    Run();
    EXPECT_EQ(States(), c.States);
    EXPECT_FALSE(TakeCommands().contains(c.NotSent));
    EXPECT_FALSE(window.Passed());
    EXPECT_TRUE(CAppServices::ErrorShown().startsWith(MessageText(InstrumentError("LumAccOffline"))))
        << CAppServices::ErrorShown().toStdString();
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_TRUE(RecordFiles().isEmpty());
    EXPECT_FALSE(window.Proxy()->Locked());
    EndProgram();
  }
}

TEST_F(RunProcedure, GivenTimeDriveWavelengthsAreUsedAndTheAxisStartsAtZero) {
  frmMain& window = Window();
  struct Case {
    double ExWl, EmWl;
    bool AroundPeak;
  };
  // Without wavelengths the drive sits on the peak, its axis 0.9 to 1.1 of
  // the maximum; a given one is used as given and the axis starts at 0.
  for (const Case& c : {Case{CConvert::NoValue(), CConvert::NoValue(), true}, Case{CConvert::NoValue(), 398, false}}) {
    window.Params().RamanTD.ExWl = c.ExWl;
    window.Params().RamanTD.EmWl = c.EmWl;
    double yMin = -1, yMax = -1;
    bool autoMax = true;
    QStringList statesDuring;
    ActWhen([this]() { return Measuring(2); },
            [&]() {
              statesDuring = States();
              yMin = window.Graph()->AxisMin(2);
              yMax = window.Graph()->AxisMax(2);
              autoMax = window.Graph()->AutoMax(2);
            });
    Run();
    const QStringList commands = TakeSetupCommands();
    EXPECT_TRUE(commands.contains("Set ExWl=350.0"));
    const double emWl = c.AroundPeak ? window.RamanPeakWl() : 398;
    EXPECT_TRUE(commands.contains("Set EmWl=" + CConvert::FormatDouble(emWl, "0.0")));
    EXPECT_EQ(window.Params().RamanTD.ExWlUsed, 350);
    EXPECT_EQ(window.Params().RamanTD.EmWlUsed, emWl);
    EXPECT_DOUBLE_EQ(yMin, c.AroundPeak ? 0.9 * window.RamanPeakMax() : 0);
    EXPECT_DOUBLE_EQ(yMax, 1.1 * window.RamanPeakMax());
    EXPECT_FALSE(autoMax);
    // One test after the other: the time drive is being checked, the
    // scatter scans have not begun.
    EXPECT_EQ(statesDuring, (QStringList{"Passed", "Checking ..", "", ""}));
  }
}

// Points delivered beyond a measurement's grid have no wavelength or time
// on its axis: the Raman and scatter scans and the time drive keep only
// the grid's, in the curves the run judges and stores.
TEST_F(RunProcedure, PointsBeyondTheGridAreNeitherJudgedNorStored) {
  StartProgram();
  const auto instrument = mInstrument;
  const auto log = mCommands;
  CInstrumentServerFactory::SetFactory([instrument, log]() -> std::unique_ptr<IInstrumentServer> {
    return std::make_unique<COverrunServer>(std::make_unique<CLumServerObject>(instrument), log);
  });
  frmMain& window = OpenWindow();
  Run();
  for (int curve = 1; curve <= 4; ++curve) {
    SCOPED_TRACE(curve);
    const auto result = window.ResultCurve(curve);
    ASSERT_GT(result->X()->Count(), 0);
    EXPECT_EQ(result->Y()->Count(), result->X()->Count());
    EXPECT_NE(result->Y()->Item(result->Y()->Count()), 3.0);
  }
  EXPECT_EQ(State(1), "Passed");
}

TEST_F(RunProcedure, ScanResultsAreResetBeforeEachScanSoAScanWithoutPointsFails) {
  frmMain& window = Window();
  Run();
  ASSERT_EQ(State(1), "Passed");
  // The next run's Raman scan delivers nothing: no earlier peak judges it.
  ASSERT_EQ(window.Proxy()->SendProperty("Sim.FailNext", "Scan.Intensity:LumEOD"), 0);
  Run();
  EXPECT_TRUE(CConvert::IsNoValue(window.RamanPeakWl()));
  EXPECT_TRUE(CConvert::IsNoValue(window.RamanPeakMax()));
  EXPECT_EQ(Row(1), CConvert::FormatDouble(CConvert::NoValue(), "##0.0", CConvert::kDisplayForm));
  EXPECT_EQ(State(1), "Failed");
  EXPECT_FALSE(window.Passed());
}

}  // namespace
