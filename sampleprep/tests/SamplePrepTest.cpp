#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "SamplePrepTestSupport.h"
#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRights.h"
#include "kvbase/CStringList.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/TestClock.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "lumserver/IInstrumentServer.h"
#include "platform/ProgIdRegistry.h"
#include "platform/ScriptedUserPrompt.h"
#include "sampleprep/ModMain.h"
#include "sampleprep/SampleInfoFile.h"
#include "sampleprep/SamplePrepFct.h"
#include "sampleprep/SamplePrompts.h"
#include "sampleprep/UCSampleList.h"
#include "sampleprep/UCSamplePrep.h"
#include "sampleprep/holders/samplers/UCAutosampler.h"
#include "sampleprep/holders/samplers/UCCellChanger4R.h"
#include "sampleprep/holders/samplers/UCCellHolder.h"
#include "sampleprep/holders/samplers/UCPlateReader.h"
#include "sampleprep/holders/samplers/tests/SamplerTestSupport.h"

namespace {
const char* const kCellHolder = "CellHolder;Stirrer";
const char* const kPlateReader = "WPR";
const char* const kAutosampler = "Autosampler";

int32_t GraceStopNumber() { return SamplePrepFct::ErrNumber(SamplePrepFct::Msg::GraceStop); }
// "The measurement was stopped", as every stopped wait of a run says.
int32_t StopNumber() {
  int32_t handle = 0;
  CDataServices::StopError(handle);
  return CErrorService::ErrNumber(handle);
}

// The module's children come from this test's own classes, not from the
// control library, so the test sees them as the classes they are.
void RegisterSamplePrepControls() {
  CProgIdRegistry& registry = CProgIdRegistry::Instance();
  UCSampleList::Register(registry);
  registry.RegisterControl(UCCellHolder::kProgID, [](QWidget* p) -> CAxControl* { return new UCCellHolder(p); });
  registry.RegisterControl(UCPlateReader::kProgID, [](QWidget* p) -> CAxControl* { return new UCPlateReader(p); });
  registry.RegisterControl(UCCellChanger4R::kProgID,
                           [](QWidget* p) -> CAxControl* { return new UCCellChanger4R(p); });
  registry.RegisterControl(UCAutosampler::kProgID, [](QWidget* p) -> CAxControl* { return new UCAutosampler(p); });
}

// Every instrument object the test makes is one on the test's script.
class CScriptedInstruments {
 public:
  CScriptedInstruments() : Script(std::make_shared<ServerScript>()) {
    CInstrumentServerFactory::SetFactory([script = Script] { return std::make_unique<ScriptedServer>(script); });
  }
  ~CScriptedInstruments() {
    ModMain::ReleaseInstrumentProxy();
    CInstrumentServerFactory::SetFactory(nullptr);
  }
  std::shared_ptr<ServerScript> Script;
};

// The module as the workbench sets it up for an instrument with the given
// sample accessory, for a user who may create methods; its events are
// noted by name.
class SamplePrepModule : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSamplePrepControls();
    // The host clears what the last failure was about before each action.
    CErrorService::SetContext(QString());
  }
  void Make(const char* pSampleAcc, bool pMayCreate = true) {
    mModule = std::make_unique<UCSamplePrep>();
    mModule->resize(900, 650);
    mModule->SetEventSink([this](const QString& pName, Args& pArgs) {
      mEvents << (pArgs.empty() ? pName : pName + QLatin1Char('(') + pArgs[0].ToString() + QLatin1Char(')'));
    });
    auto rights = std::make_shared<CRights>();
    rights->SetRights(QStringLiteral("CProcess"), pMayCreate ? CRights::kAll : CRights::kLoad);
    mModule->Call(QStringLiteral("SetupModule"), Args{Variant(), KvArg(rights)});
    mModule->Call(QStringLiteral("SetExchangeDir"), Args{Variant(mExchange.path())});
    mInfo = std::make_shared<CInstInfo>();
    mInfo->SetProp(QStringLiteral("SampleAcc"), Variant(QString::fromLatin1(pSampleAcc)));
    ASSERT_EQ(mModule->Call(QStringLiteral("SetInstrument"), Args{Variant(int32_t(1)), KvArg(mInfo)}).ToLong(), 0);
    mModule->UpdateConfigDisplay();
    mEvents.clear();
  }
  static Variant KvArg(const std::shared_ptr<CAutoObject>& pObject) { return Variant(Variant::ObjectRef(pObject)); }
  UCSampleList& List() { return *mModule->List(); }
  // A method in the given modes, as the module stores it.
  std::shared_ptr<CMethAcquis> Method(const char* pCalib, const char* pStart) {
    auto method = std::make_shared<CMethAcquis>();
    if (pCalib) method->SetParamValueOf(QStringLiteral("CalibType"), 4, Variant(QString::fromLatin1(pCalib)));
    if (pStart) method->SetParamValueOf(QStringLiteral("StartOn"), 4, Variant(QString::fromLatin1(pStart)));
    return method;
  }
  void Load(const std::shared_ptr<CMethAcquis>& pMethod) {
    ASSERT_EQ(mModule->Call(QStringLiteral("LoadMethod"), Args{KvArg(pMethod)}).ToLong(), 0);
  }
  void WriteInfoFile(const QByteArray& pContent) {
    QFile file(SampleInfoFile::Path(mExchange.path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pContent);
  }
  // PerformSamplePrep by name: its answer and the sample number it leaves.
  std::pair<int32_t, int32_t> PrepareSample(int32_t pNr) {
    Args args{Variant(pNr)};
    const int32_t answer = mModule->Call(QStringLiteral("PerformSamplePrep"), args).ToLong();
    return {answer, args[0].ToLong()};
  }
  int32_t SelectNextSample() { return mModule->Call(QStringLiteral("SelectNextSample")).ToLong(); }

  CScriptedInstruments mInstruments;
  QTemporaryDir mExchange;
  std::shared_ptr<CInstInfo> mInfo;
  std::unique_ptr<UCSamplePrep> mModule;
  QStringList mEvents;
};

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

TEST_F(SamplePrepModule, OnlyTheFirstInstrumentCounts) {
  Make(kCellHolder);
  const auto kept = mModule->InstInfo();
  auto other = std::make_shared<CInstInfo>();
  const auto proxy = ModMain::InstrumentProxy();
  EXPECT_EQ(mModule->Call(QStringLiteral("SetInstrument"), Args{Variant(int32_t(2)), KvArg(other)}).ToLong(), 0);
  EXPECT_EQ(mModule->InstInfo(), kept);
  EXPECT_EQ(ModMain::InstrumentProxy(), proxy) << "no new proxy for another index";
  EXPECT_EQ(mModule->Get(QStringLiteral("UsedInstType"), Args{Variant(int32_t(7))}).ToString(), "ZOLK");
  EXPECT_EQ(mModule->Get(QStringLiteral("NrUsedInstruments")).ToLong(), 1);

  CInstrumentServerFactory::SetFactory([]() -> std::unique_ptr<IInstrumentServer> {
    throw KvError(PlatformError::ServerUnavailable);
  });
  EXPECT_EQ(mModule->Call(QStringLiteral("SetInstrument"), Args{Variant(int32_t(1)), KvArg(other)}).ToLong(),
            PlatformError::ServerUnavailable);
  EXPECT_EQ(mModule->InstInfo(), other) << "the information is kept all the same";
  EXPECT_EQ(mModule->Call(QStringLiteral("Terminate")).ToLong(), 0);
  EXPECT_FALSE(ModMain::InstrumentProxy());
}

TEST_F(SamplePrepModule, TheSamplerFollowsTheAccessoryAndSetsTheSplitter) {
  Make(kPlateReader);
  ASSERT_TRUE(dynamic_cast<UCPlateReader*>(mModule->Sampler()));
  EXPECT_FALSE(mModule->Splitter()->isHidden());
  EXPECT_TRUE(mModule->FixedSplitter()->isHidden());
  EXPECT_EQ(mModule->Places().Top(mModule->Splitter()), 4000);
  EXPECT_EQ(mModule->Places().Top(mModule->List()), 4060);
  mInfo->SetProp(QStringLiteral("SampleAcc"), Variant(QStringLiteral("CellHolder;Sipper;Stirrer")));
  mModule->UpdateConfigDisplay();
  ASSERT_TRUE(dynamic_cast<UCCellHolder*>(mModule->Sampler()));
  EXPECT_TRUE(mModule->Splitter()->isHidden());
  EXPECT_FALSE(mModule->FixedSplitter()->isHidden());
  EXPECT_EQ(mModule->Places().Top(mModule->Splitter()), 1320) << "the cell holder with its sipper row";
  EXPECT_EQ(mModule->FixedSplitter()->Y(), 1350) << "the fixed line parts the sampler from the list";
  EXPECT_EQ(mModule->Places().Top(mModule->List()), 1380);
  EXPECT_LE(mModule->Places().Top(mModule->Sampler()) + mModule->Places().Height(mModule->Sampler()), 1320);
  for (KVEntry* entry : {mModule->CalibEntry(), mModule->StartEntry()}) {
    QWidget* shown = mModule->childAt(entry->geometry().center());
    EXPECT_TRUE(shown == entry || entry->isAncestorOf(shown)) << "the sampler made last does not cover the entries";
  }
  EXPECT_EQ(mModule->StartEntry()->ShownText(), "Keyboard Start") << "the configuration display clears the method";
  EXPECT_EQ(mModule->CalibEntry()->ShownText(), "None");
}

TEST_F(SamplePrepModule, TheSplitterKeepsItsDistanceFromBothEdges) {
  Make(kPlateReader);
  const int height = CTwipsPlaces::HeightOf(mModule.get());
  mModule->Splitter()->Press();
  mModule->Splitter()->Move(-90000);
  EXPECT_EQ(mModule->Places().Top(mModule->Splitter()), 1000);
  EXPECT_EQ(mModule->Places().Top(mModule->List()), 1060);
  mModule->Splitter()->Move(90000);
  EXPECT_EQ(mModule->Places().Top(mModule->Splitter()), height - 1000);
  mModule->Splitter()->Release();
}

// ---------------------------------------------------------------------------
// Method
// ---------------------------------------------------------------------------

TEST_F(SamplePrepModule, MethodKeysLoadByWordAndDefaultToBlankAndKeyboard) {
  Make(kCellHolder);
  struct Case {
    const char* Calib;
    const char* Start;
    int32_t CalibMode, StartMode;
    const char* CalibShown;
    const char* StartShown;
  } cases[] = {
      {nullptr, nullptr, 2, 1, "Blank", "Keyboard Start"},
      {"References", "File", 3, 3, "References", "Sample Info File"},
      {"none", "trigger", 1, 2, "None", "Remote Start"},
      {"Sometimes", "Never", 2, 1, "Blank", "Keyboard Start"},
  };
  for (const Case& c : cases) {
    Load(Method(c.Calib, c.Start));
    EXPECT_EQ(mModule->CalibMode(), c.CalibMode) << c.Calib;
    EXPECT_EQ(mModule->StartMode(), c.StartMode) << c.Start;
    EXPECT_EQ(mModule->CalibEntry()->ShownText(), c.CalibShown);
    EXPECT_EQ(mModule->StartEntry()->ShownText(), c.StartShown);
  }
  Load(Method(nullptr, nullptr));
  auto collected = std::make_shared<CMethAcquis>();
  EXPECT_EQ(mModule->Call(QStringLiteral("UpdateMethod"), Args{KvArg(collected)}).ToLong(), 0);
  EXPECT_EQ(collected->ParamValueOf(QStringLiteral("CalibType"), Variant()).ToString(), "Blank");
  EXPECT_EQ(collected->ParamValueOf(QStringLiteral("StartOn"), Variant()).ToString(), "Keyboard");

  mModule->Call(QStringLiteral("ClearMethod"));
  EXPECT_EQ(mModule->CalibEntry()->ShownText(), "None");
  EXPECT_EQ(mModule->StartEntry()->ShownText(), "Keyboard Start");
  EXPECT_EQ(mModule->StartMode(), 1) << "a new method keeps the start mode until it is collected";
  mModule->StartEntry()->UserChoose(2);
  EXPECT_EQ(mModule->StartMode(), 3);
  mModule->Call(QStringLiteral("UpdateMethod"), Args{KvArg(collected)});
  EXPECT_EQ(collected->ParamValueOf(QStringLiteral("StartOn"), Variant()).ToString(), "File");
}

TEST_F(SamplePrepModule, TheBlankModeTakesTheSamplersBlankPosition) {
  Make(kPlateReader);
  Load(Method("References", nullptr));
  mModule->Call(QStringLiteral("SetCalibMode"), Args{Variant(int32_t(2))});
  EXPECT_EQ(List().NrStds(), 1);
  EXPECT_EQ(List().StdPosID(1), mModule->Sampler()->Get(QStringLiteral("BlankPosID")).ToString());
  EXPECT_NE(List().StdPosID(1), "~");
  EXPECT_EQ(mModule->CalibMode(), 3) << "the remembered mode stays until the method is collected";
}

TEST_F(SamplePrepModule, SamplerEventsCarryThePositionsToTheList) {
  Make(kPlateReader);
  Load(Method("None", nullptr));
  CStringList positions(QStringList{"A1", "B2"});
  CBoolList measured;
  measured.Add(false);
  measured.Add(false);
  bool moved = false;
  dynamic_cast<UCPlateReader&>(*mModule->Sampler()).SetSamplePositions(positions, measured, moved);
  mModule->Sampler()->RaiseEvent(QStringLiteral("samplesCHANGED"));
  ASSERT_EQ(List().NrSamples(), 2);
  EXPECT_EQ(List().SamplePosID(1), "A1");
  EXPECT_EQ(List().SamplePosID(2), "B2");
  mEvents.clear();
  List().SelectTable(UCSampleList::TableSample);
  EXPECT_EQ(mEvents, QStringList{"SpreadSelected(248)"}) << "the list's selection goes to the host";
}

// ---------------------------------------------------------------------------
// Results
// ---------------------------------------------------------------------------

TEST_F(SamplePrepModule, DeletingExcludedSamplesMarksTheResultChangedOnce) {
  Make(kCellHolder);
  auto data = std::make_shared<CAcqData>();
  EXPECT_EQ(mModule->Call(QStringLiteral("LoadSampleInfo"), Args{KvArg(data)}).ToLong(), 0);
  EXPECT_FALSE(mModule->DelExcludedButton()->isHidden()) << "the result view offers the deletion";
  EXPECT_TRUE(mModule->ImportButton()->isHidden());
  mModule->DelExcludedButton()->Click();
  EXPECT_EQ(mEvents, QStringList{"DeleteExcludedSamples"});
  for (bool expected : {true, false}) {
    Args args{KvArg(data), Variant(false)};
    EXPECT_EQ(mModule->Call(QStringLiteral("UpdateResultSampleInfo"), args).ToLong(), 0);
    EXPECT_EQ(args[1].ToBool(), expected);
  }
  mModule->Call(QStringLiteral("RemoveSamples"));
  EXPECT_TRUE(mModule->DelExcludedButton()->isHidden());
  EXPECT_FALSE(mModule->ImportButton()->isHidden());
}

TEST_F(SamplePrepModule, OnlyUsersWhoMayCreateMethodsDeleteRawData) {
  Make(kCellHolder, false);
  EXPECT_TRUE(mModule->CalibEntry()->isHidden());
  EXPECT_TRUE(mModule->StartEntry()->isHidden());
  mModule->Call(QStringLiteral("InitalizeSampler"));
  EXPECT_TRUE(mModule->DelExcludedButton()->isHidden());
  EXPECT_TRUE(mModule->ImportButton()->isHidden());
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

TEST_F(SamplePrepModule, ASampleBeyondTheListNeedsAFileOrAnOperator) {
  struct Case {
    const char* Accessory;
    const char* Start;
    int32_t Next;
  } cases[] = {
      {kCellHolder, "File", 3},   {kPlateReader, "File", 3},     {kCellHolder, "Keyboard", 3},
      {kPlateReader, "Keyboard", -1}, {kCellHolder, "Trigger", -1},
  };
  for (const Case& c : cases) {
    Make(c.Accessory);
    auto method = Method("None", c.Start);
    FillTable(*method->SampleTable(), {"SampleID", "Required"}, {{"A", "True"}, {"B", "True"}});
    Load(method);
    ASSERT_EQ(List().NrSamples(), 2);
    EXPECT_EQ(SelectNextSample(), 1);
    List().SetSampleMeasured(1, true);
    List().SetSampleMeasured(2, true);
    EXPECT_EQ(SelectNextSample(), c.Next) << c.Accessory << " " << c.Start;
  }
  Make(kCellHolder);
  EXPECT_EQ(mModule->StartMode(), 0);
  EXPECT_EQ(SelectNextSample(), -1) << "before any method, no start mode goes past the list";
}

TEST_F(SamplePrepModule, TheFileGivesEachSampleItsRecordAndEndsTheSamples) {
  Make(kCellHolder);
  Load(Method("None", "File"));
  WriteInfoFile("[Samples]\r\nSample ID\r\nFirst\r\nSecond\r\n");
  CStatusTexts status;
  const int64_t start = TestClock().NowMs();
  int32_t next = SelectNextSample();
  ASSERT_EQ(next, 1);
  EXPECT_EQ(PrepareSample(next), std::make_pair(0, 1));
  EXPECT_EQ(TestClock().NowMs() - start, 1000) << "even a file that is there costs one second";
  EXPECT_EQ(List().SampleID(1), "First");
  EXPECT_EQ(List().SamplePosID(1), "1") << "the sample beyond the list got a position";
  EXPECT_EQ(dynamic_cast<UCCellHolder&>(*mModule->Sampler()).NrSamples(), 1);
  // The wait's text goes with the wait; the sample then comes in under its
  // own name.
  ASSERT_EQ(status.Texts.size(), 3);
  EXPECT_TRUE(status.Texts.first().startsWith("Waiting for file: "));
  EXPECT_EQ(status.Texts.mid(1), (QStringList{"", "Prepare sample: First"}));
  List().SetSampleMeasured(1, true);
  EXPECT_EQ(PrepareSample(SelectNextSample()), std::make_pair(0, 2));
  EXPECT_EQ(List().SampleID(2), "Second");
  EXPECT_FALSE(QFile::exists(SampleInfoFile::Path(mExchange.path())));

  // A file that comes later is waited for; its section without a record
  // ends the samples, listed ones or not.
  TestClock().Schedule(5000, [this] { WriteInfoFile("[Samples]\r\nSample ID\r\n[EOF]\r\n"); });
  EXPECT_EQ(PrepareSample(3), std::make_pair(0, -1));
  EXPECT_EQ(List().NrSamples(), 2) << "no record: nothing is added";
}

TEST_F(SamplePrepModule, AStandardWithoutARecordKeepsItsListedInformation) {
  Make(kPlateReader);
  auto method = Method("References", "File");
  FillTable(*method->StdTable(), {"SampleID", "SamplePos"}, {{"Std1", "A1"}});
  Load(method);
  WriteInfoFile("[Standards]\r\nStandard ID\r\n[Samples]\r\nSample ID\r\nS1\r\n");
  EXPECT_EQ(mModule->Call(QStringLiteral("PerformStdPrep"), Args{Variant(int32_t(1))}).ToLong(), 0);
  EXPECT_EQ(List().StdID(1), "Std1");
  EXPECT_TRUE(QFile::exists(SampleInfoFile::Path(mExchange.path()))) << "the sample's record stays";
}

TEST_F(SamplePrepModule, StopEndsTheFileWaitWithinASecond) {
  Make(kCellHolder);
  Load(Method("None", "File"));
  CDataServices::SetStopRequested(true);
  const int64_t start = TestClock().NowMs();
  const auto [answer, number] = PrepareSample(1);
  EXPECT_EQ(answer, SamplePrepFct::ErrNumber(SamplePrepFct::Msg::Stop));
  EXPECT_EQ(CErrorService::ErrorText(answer), "User stop requested");
  EXPECT_EQ(number, 1);
  EXPECT_EQ(TestClock().NowMs() - start, 1000);
}

TEST_F(SamplePrepModule, TheOperatorPromptFillsTheItemOrStops) {
  Make(kCellHolder);
  auto method = Method("None", "Keyboard");
  FillTable(*method->SampleTable(), {"SampleID", "Required"}, {{"A", "True"}});
  Load(method);
  bool start = false;
  CDialogScript prompts([&start](QDialog& pDialog) {
    auto& prompt = dynamic_cast<DlgAddSample&>(pDialog);
    prompt.Grid()->SetCell(1, 1, Variant("Typed"));
    prompt.HandleKey(start ? Qt::Key_Return : Qt::Key_Escape);
  });
  EXPECT_EQ(PrepareSample(1), std::make_pair(GraceStopNumber(), 1)) << "a listed sample the operator stops";
  // Declining a sample beyond the list ends the run as the Stop button
  // does, and says so.
  EXPECT_EQ(PrepareSample(2).first, StopNumber());
  start = true;
  EXPECT_EQ(PrepareSample(1), std::make_pair(0, 1));
  EXPECT_EQ(List().SampleID(1), "Typed");
  EXPECT_EQ(prompts.Shown, 3);
}

TEST_F(SamplePrepModule, TheRemoteStartWaitsForTheContactThroughTheInstrument) {
  Make(kCellHolder);
  Load(Method("None", "Trigger"));
  CStatusTexts status;
  mInstruments.Script->Polls = {"*Busy*", "*Busy*", ""};
  EXPECT_EQ(PrepareSample(1).first, 0);
  EXPECT_TRUE(mInstruments.Script->Log.contains("Start Wait Trigger"));
  ASSERT_GE(status.Texts.size(), 2);
  EXPECT_EQ(status.Texts.mid(0, 2), (QStringList{"Waiting for external contact...", ""}));

  // The Stop button ends the wait through one emergency stop; the run
  // reports the measurement stopped, not the instrument's answer to it.
  mInstruments.Script->Log.clear();
  mInstruments.Script->Polls = {"*Busy*", "*Busy*", "*Busy*", "Stopped:Wait ended"};
  mInstruments.Script->OnPoll = [] { CDataServices::SetStopRequested(true); };
  const int32_t answer = PrepareSample(1).first;
  CDataServices::SetStopRequested(false);
  EXPECT_EQ(answer, StopNumber());
  EXPECT_EQ(CErrorService::ErrorText(answer), CErrorService::ErrorText(StopNumber())) << "no command named";
  EXPECT_EQ(mInstruments.Script->Count("Stop"), 1);
  EXPECT_FALSE(mInstruments.Script->Log.contains("Start Set AS.Up"));
}

TEST_F(SamplePrepModule, AnItemIsReleasedOnceAndOnlyWhenTheSamplerTookIt) {
  Make(kAutosampler);
  auto method = Method("None", "Trigger");
  FillTable(*method->SampleTable(), {"SampleID", "SamplePos", "Required"}, {{"A", "1", "True"}, {"B", "2", "True"}});
  method->AccParams()->SetValueOf(QStringLiteral("PurgeTime"), Variant(2.0));
  method->AccParams()->SetValueOf(QStringLiteral("RinseTime"), Variant(3.0));
  Load(method);
  const auto releases = [this] {
    int count = 0;
    for (const QString& entry : mInstruments.Script->Log) count += entry.endsWith(QLatin1String(";Purge")) ? 1 : 0;
    return count;
  };
  const auto release = [this] { return mModule->Call(QStringLiteral("ReleaseSample")).ToLong(); };
  ASSERT_EQ(mModule->Call(QStringLiteral("InitalizeSampler")).ToLong(), 0);
  ASSERT_EQ(PrepareSample(1), std::make_pair(0, 1));
  EXPECT_EQ(release(), 0);
  EXPECT_EQ(releases(), 1);
  mInstruments.Script->Log.clear();
  EXPECT_EQ(release(), 0) << "the run's clean-up after the item's own release";
  EXPECT_TRUE(mInstruments.Script->Log.isEmpty()) << "no second return and rinse";

  // A wait the Stop button ended took nothing: nothing to give back.
  mInstruments.Script->Polls = {"*Busy*", "Stopped:Wait ended"};
  mInstruments.Script->OnPoll = [] { CDataServices::SetStopRequested(true); };
  EXPECT_EQ(PrepareSample(2).first, StopNumber());
  CDataServices::SetStopRequested(false);
  mInstruments.Script->OnPoll = nullptr;
  mInstruments.Script->Log.clear();
  EXPECT_EQ(release(), 0);
  EXPECT_TRUE(mInstruments.Script->Log.isEmpty());

  // A sampler that fails half-way may hold the item: it is given back.
  mInstruments.Script->Start[QStringLiteral("Run AS.Pump=100;5;Pump")] = QStringLiteral("AccOffline:AS");
  EXPECT_NE(PrepareSample(2).first, 0);
  EXPECT_EQ(release(), 0);
  EXPECT_EQ(releases(), 1);
}

TEST_F(SamplePrepModule, TheStatusBarNamesTheItemTheSamplerBrings) {
  Make(kPlateReader);
  auto method = Method("References", "Trigger");
  FillTable(*method->StdTable(), {"SampleID", "SamplePos"}, {{"Std1", "A1"}});
  FillTable(*method->SampleTable(), {"SampleID", "SamplePos", "Required"}, {{"S1", "B1", "True"}, {"S2", "B2", "True"}});
  Load(method);
  CStatusTexts status;
  EXPECT_EQ(mModule->Call(QStringLiteral("PerformStdPrep"), Args{Variant(int32_t(1))}).ToLong(), 0);
  EXPECT_EQ(PrepareSample(2), std::make_pair(0, 2));
  // Each wait for the contact is shown while it lasts; the plate then moves
  // under the item's name, not the name of the item measured before.
  EXPECT_EQ(status.Texts, (QStringList{"Waiting for external contact...", "", "Prepare standard: Std1",
                                       "Waiting for external contact...", "", "Prepare sample: S2"}));
}

TEST_F(SamplePrepModule, LeavingTheResultViewKeepsEveryRow) {
  Make(kPlateReader);
  auto method = Method("None", "Keyboard");
  FillTable(*method->SampleTable(), {"SampleID", "SamplePos", "Required"},
            {{"P1", "A1", "True"}, {"P2", "A2", "True"}, {"P3", "C7", "False"}});
  Load(method);
  const auto rows = [this] {
    QStringList texts;
    for (int32_t r = 1; r <= List().NrSamples(); ++r) texts << List().SampleID(r) + QLatin1Char('@') + List().SamplePosID(r);
    return texts;
  };
  const QStringList typed = rows();
  ASSERT_EQ(typed, (QStringList{"P1@A1", "P2@A2", "P3@C7"}));
  ASSERT_EQ(mModule->Call(QStringLiteral("InitalizeSampler")).ToLong(), 0);
  ASSERT_TRUE(mModule->ResultView());
  ASSERT_TRUE(List().ResultView());

  mModule->Call(QStringLiteral("LeaveResultView"));
  EXPECT_FALSE(mModule->ResultView());
  EXPECT_FALSE(List().ResultView());
  EXPECT_FALSE(mModule->ImportButton()->isHidden());
  EXPECT_FALSE(mModule->ExportButton()->isHidden());
  EXPECT_TRUE(mModule->DelExcludedButton()->isHidden());
  EXPECT_EQ(rows(), typed) << "ids, positions and the row not required all stay";
  CStringList positions;
  dynamic_cast<UCPlateReader&>(*mModule->Sampler()).GetSamplePositions(positions);
  EXPECT_EQ(positions.ToStringList(), (QStringList{"A1", "A2", "C7"})) << "the plate keeps its wells";
}

TEST_F(SamplePrepModule, ARunOnATrayOtherThanTheCalibratedOneSaysSoAtItsStart) {
  struct Case {
    const char* Meaning;
    const char* Accessory;
    const char* Key;
    QString Configured;  // the configuration's holder
    QString Method;      // the method's holder, "" for none
    const char* Told;    // nullptr: nothing
  };
  const QString builtInTray = UCAutosampler::DefaultTrayDefinition();
  const QString ownTray = QStringLiteral("Calibrated\n2:-1:-1\nrinse:9:13:5:145:False\n1:6:43:15:140:True\n");
  const QString ownPlate = QStringLiteral("MyPlate\n1:1:1\nA1:14:11:3:-1:True\n");
  const Case cases[] = {
      {"the method's tray is the calibrated one", kAutosampler, "ASTrayDef", ownTray, ownTray, nullptr},
      {"the method brings another tray", kAutosampler, "ASTrayDef", ownTray, builtInTray,
       "The run uses the method's tray, not the calibrated one: TrayG63 / Calibrated"},
      {"the method brings none: the built-in tray", kAutosampler, "ASTrayDef", ownTray, QString(),
       "The run uses the method's tray, not the calibrated one: TrayG63 / Calibrated"},
      {"nothing calibrated", kAutosampler, "ASTrayDef", QString(), builtInTray, nullptr},
      {"the plate reader's plate", kPlateReader, "WPRPlateDef", ownPlate, QString(),
       "The run uses the method's plate, not the calibrated one: ZQ96 / MyPlate"},
      {"a tray means nothing to the plate reader", kPlateReader, "ASTrayDef", ownTray, QString(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Meaning);
    CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); });
    Make(c.Accessory);
    mInfo->SetProp(QString::fromLatin1(c.Key), Variant(c.Configured));
    auto method = Method("None", "Keyboard");
    if (!c.Method.isEmpty()) method->AccParams()->SetValueOf(QString::fromLatin1(c.Key), Variant(c.Method));
    Load(method);
    EXPECT_TRUE(prompt.MessageTexts().isEmpty()) << "loading a method asks nothing";
    if (c.Told) prompt.AnswerMessageBox(MsgAnswer::OK);
    EXPECT_EQ(mModule->Call(QStringLiteral("InitalizeSampler")).ToLong(), 0);
    EXPECT_EQ(prompt.MessageTexts(), c.Told ? QStringList{QString::fromLatin1(c.Told)} : QStringList());
  }
}


TEST_F(SamplePrepModule, TheBaselinePromptComesBeforeThePosition) {
  Make(kCellHolder);
  bool start = false;
  CDialogScript prompts([&start](QDialog& pDialog) { dynamic_cast<CSamplePrompt&>(pDialog).HandleKey(start ? Qt::Key_Return : Qt::Key_Space); });
  EXPECT_EQ(mModule->Call(QStringLiteral("PerformCorrectionPrep")).ToLong(), GraceStopNumber());
  start = true;
  EXPECT_EQ(ErrorOf([&] { mModule->Call(QStringLiteral("PerformCorrectionPrep")); }), PlatformError::MemberNotFound)
      << "no sampler names a baseline position";
  EXPECT_EQ(prompts.Shown, 2);
}

TEST_F(SamplePrepModule, ReleasedChildrenAnswerNoMore) {
  Make(kCellHolder);
  mModule->Call(QStringLiteral("ReleaseExtender"));
  EXPECT_FALSE(mModule->List());
  EXPECT_FALSE(mModule->Sampler());
  EXPECT_EQ(ErrorOf([&] { mModule->Get(QStringLiteral("NrSamples")); }), PlatformError::ObjectVariableNotSet);
  EXPECT_EQ(mModule->Call(QStringLiteral("PerformStdPrep"), Args{Variant(int32_t(1))}).ToLong(),
            PlatformError::ObjectVariableNotSet)
      << "a status member answers the failure";
}
}  // namespace
