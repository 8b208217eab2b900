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
#include "platform/testsupport/CaptionFit.h"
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

int32_t GraceStopNumber() { return SamplePrepFct::ErrNumber(SamplePrepFct::Msg::GraceStop); }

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

// The calibration and start-mode lists show their captions and every
// choice whole ("Sample Info File" among them).
TEST_F(SamplePrepModule, TheModeListsShowTheirChoicesWhole) {
  Make("{Autosampler}");
  mModule->show();
  for (const char* name : {"KVECalibType", "KVEStartOn"}) {
    auto* entry = mModule->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(CutCaptions(*entry), QStringList()) << name;
  }
}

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
  ASSERT_GE(status.Texts.size(), 2);
  EXPECT_TRUE(status.Texts.first().startsWith("Waiting for file: "));
  EXPECT_EQ(status.Texts.last(), "");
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
  EXPECT_EQ(PrepareSample(2), std::make_pair(0, -1)) << "declining a sample beyond the list ends the samples";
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
  EXPECT_EQ(status.Texts.first(), "Waiting for external contact...");
  EXPECT_EQ(status.Texts.last(), "");

  mInstruments.Script->Log.clear();
  mInstruments.Script->Polls = {"*Busy*", "*Busy*", "*Busy*", "Stopped:Wait ended"};
  mInstruments.Script->OnPoll = [] { CDataServices::SetStopRequested(true); };
  const int32_t answer = PrepareSample(1).first;
  EXPECT_NE(answer, 0);
  EXPECT_TRUE(mInstruments.Script->Log.contains("Stop")) << "a stop ends the wait through the emergency stop";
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
