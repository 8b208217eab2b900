#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QSet>
#include <QTemporaryDir>

#include "SamplePrepTestSupport.h"
#include "instrument/CZOLKProxy.h"
#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRights.h"
#include "kvbase/CStringList.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/ScopedEnv.h"
#include "kvbase/testsupport/TestClock.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "lumserver/CLumClient.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/LumProtocol.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/IInstrumentServer.h"
#include "lumserver/testsupport/RecordingServer.h"
#include "lumserver/testsupport/ServerProcess.h"
#include "platform/ProgIdRegistry.h"
#include "platform/ScriptedUserPrompt.h"
#include "platform/testsupport/CaptionFit.h"
#include "sampleprep/ModMain.h"
#include "sampleprep/SampleInfoFile.h"
#include "sampleprep/SamplePrepFct.h"
#include "sampleprep/SamplePrompts.h"
#include "sampleprep/UCSampleList.h"
#include "sampleprep/UCSamplePrep.h"
#include "holders/UCHolder.h"
#include "sampleprep/samplers/UCAutosampler.h"
#include "sampleprep/samplers/UCCellChanger4R.h"
#include "sampleprep/samplers/UCCellHolder.h"
#include "sampleprep/samplers/UCPlateReader.h"
#include "sampleprep/samplers/tests/SamplerTestSupport.h"
#include "services/ImportInfo.h"

namespace {
const char* const kCellHolder = "CellHolder;Stirrer";
const char* const kPlateReader = "WPR";
const char* const kAutosampler = "Autosampler";

int32_t GraceStopNumber() { return SamplePrepFct::ErrNumber(SamplePrepFct::Msg::GraceStop); }
// "The measurement was stopped", as every stopped wait of a run says.
int32_t StopNumber() { return CDataServices::StopErrorNumber(); }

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
  // The samples of a run as the workbench goes through them: each item
  // measured ("id@place" of the list, read when it is measured) and the
  // answer that ended the run.
  struct SRun {
    int32_t Answer = 0;
    QStringList Measured;
  };
  SRun RunSamples() {
    SRun run;
    const auto status = [this](const char* pMember) { return mModule->Call(QString::fromLatin1(pMember)).ToLong(); };
    run.Answer = status("InitalizeSampler");
    while (run.Answer == 0) {
      int32_t n = SelectNextSample();
      if (n < 1) break;
      std::tie(run.Answer, n) = PrepareSample(n);
      if (run.Answer != 0 || n < 1) break;
      const auto info = mModule->Get(QStringLiteral("SampleInfo"), Args{Variant(n)}).ToObjectAs<CParamSet>();
      run.Measured << info->ValueOf(QStringLiteral("SampleID")).ToString() + QLatin1Char('@') +
                          info->ValueOf(QStringLiteral("SamplePos")).ToString();
      mModule->Let(QStringLiteral("SampleMeasured"), Variant(true), Args{Variant(n)});
      run.Answer = status("ReleaseSample");
    }
    if (run.Answer != 0) status("ReleaseSample");
    status("ParkSampler");
    return run;
  }
  QByteArray InfoFileContent() const {
    QFile file(SampleInfoFile::Path(mExchange.path()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<gone>");
  }
  // A number column of the method's table, with its range and the values
  // of the rows there are.
  static void AddNumberColumn(CGenericList& pTable, const char* pID, const char* pRange,
                              const QList<double>& pValues) {
    auto def = SpDef(QString::fromLatin1(pID), CParamDef::TypeNumber, QString::fromLatin1(pID));
    def->SetRange(QString::fromLatin1(pRange));
    const int32_t col = pTable.AddColumn(def);
    for (int32_t r = 1; r <= pValues.size(); ++r) pTable.SetValue(col, r, Variant(pValues[r - 1]));
  }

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

// Every entry a sampler shows, with its caption, lies whole inside the sampler's part of the
// tab and beside the module's buttons: at the module's design size and at
// the width the workbench's Samples tab has in the workbench's design size
// (14490 twips wide, four fifths of it left of the result list); with each
// accessory, and with the cell holder's sipper row alone or below the
// stirrer and temperature fields.
TEST_F(SamplePrepModule, EverySamplersEntriesShowBesideTheButtons) {
  for (const int width : {12720, 11500})
  for (const char* accessory : {"CellHolder;Sipper", "CellHolder;Stirrer;Peltier;Sipper", "CellHolder;Stirrer",
                                kPlateReader, "CellChanger4", kAutosampler}) {
    SCOPED_TRACE(accessory + QStringLiteral(" at %1 twips").arg(width).toStdString());
    Make(accessory);
    mModule->resize(CTwips::ToPixelsX(width), CTwips::ToPixelsY(9570));
    mModule->show();
    QWidget* sampler = mModule->Sampler();
    ASSERT_NE(sampler, nullptr);
    QStringList hidden;
    for (const KVEntry* entry : sampler->findChildren<KVEntry*>()) {
      if (!entry->isVisibleTo(mModule.get())) continue;
      for (const QString& cut : CutCaptions(*entry)) hidden << QStringLiteral("cut caption ") + cut;
      const QRect place(entry->mapTo(mModule.get(), QPoint(0, 0)), entry->size());
      if (!sampler->geometry().contains(place)) hidden << entry->objectName() + QStringLiteral(" cut by the sampler");
      for (const KVButton* button : mModule->findChildren<KVButton*>(Qt::FindDirectChildrenOnly))
        if (button->isVisibleTo(mModule.get()) && button->geometry().intersects(place))
          hidden << entry->objectName() + QStringLiteral(" under ") + button->objectName();
    }
    EXPECT_EQ(hidden, QStringList());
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

// The run's first step on the instrument, the sampler's initialisation,
// reaches the lumserver program again once it has ended: the program's own
// server is started anew. An instrument no program has initialised there
// is brought up with the module's configuration before the sampler
// commands it, as on the first server.
TEST_F(SamplePrepModule, TheSamplersInitialisationReachesAServerStartedAnew) {
  CScopedEnv env;
  env.Set("TAVRIX_LUMSERVER_NAME", QByteArray("tavrix-preptest-") + QByteArray::number(QCoreApplication::applicationPid()));
  env.Set("TAVRIX_LUMSERVER_GRACE_MS", "0");
  // The instrument is up before the first look at its status.
  env.Set("LUMSIM_TIME_SCALE", "0.000001");
  CInstrumentServerFactory::SetFactory(nullptr);
  Make(kAutosampler);
  const auto initialise = [this] { return mModule->Call(QStringLiteral("InitalizeSampler")).ToLong(); };
  // The sample accessory the server's instrument was initialised with.
  const auto configured = [] {
    CZOLKProxy look;
    CInstInfo info;
    EXPECT_EQ(look.GetInstInfo(info), 0);
    return info.Prop(QStringLiteral("SampleAcc")).ToString();
  };
  EXPECT_EQ(initialise(), 0);
  EXPECT_EQ(configured(), kAutosampler);
  const qint64 first = CLumClient::StartedServerPid();
  ASSERT_TRUE(ServerProcess::Kill(first));

  EXPECT_EQ(initialise(), 0);
  EXPECT_EQ(configured(), kAutosampler);
  const qint64 second = CLumClient::StartedServerPid();
  EXPECT_NE(second, first);
  mModule.reset();
  ModMain::ReleaseInstrumentProxy();
  if (second > 0) ::kill(static_cast<pid_t>(second), SIGKILL);
  QLocalServer::removeServer(LumProtocol::SocketName());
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

// Row r of a list is item r of the result measured from it: a position
// chosen on the plate between two measured ones makes a row after them, so
// that no measured item is given the new row's information.
TEST_F(SamplePrepModule, APositionChosenAmongMeasuredOnesGoesAfterThem) {
  Make(kPlateReader);
  Load(Method("References", nullptr));
  auto& plate = dynamic_cast<UCPlateReader&>(*mModule->Sampler());
  for (const bool samples : {false, true}) {
    SCOPED_TRACE(samples ? "samples" : "standards");
    const QString event = samples ? QStringLiteral("SamplesChanged") : QStringLiteral("StdsChanged");
    const QString measured = samples ? QStringLiteral("SampleMeasured") : QStringLiteral("StdMeasured");
    const auto place = [&](const QStringList& pPositions) {
      CBoolList flags;
      for (qsizetype i = 0; i < pPositions.size(); ++i) flags.Add(false);
      bool moved = false;
      if (samples)
        plate.SetSamplePositions(CStringList(pPositions), flags, moved);
      else
        plate.SetStdPositions(CStringList(pPositions), flags, moved);
      mModule->Sampler()->RaiseEvent(event);
    };
    const auto rows = [&] {
      QStringList texts;
      const int32_t count = samples ? List().NrSamples() : List().NrStds();
      for (int32_t r = 1; r <= count; ++r) {
        const bool ticked = samples ? List().SampleMeasured(r) : List().StdMeasured(r);
        texts << (samples ? List().SamplePosID(r) : List().StdPosID(r)) + (ticked ? QStringLiteral("*") : QString());
      }
      return texts;
    };
    place({"C1", "C3"});
    // The run ticks what it measured.
    for (int32_t r = 1; r <= 2; ++r) mModule->Let(measured, Variant(true), Args{Variant(r)});
    ASSERT_EQ(rows(), (QStringList{"C1*", "C3*"}));
    place({"C2"});
    EXPECT_EQ(rows(), (QStringList{"C1*", "C3*", "C2"}));
  }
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
  mModule->DelExcludedButton()->Click();
  EXPECT_TRUE(mEvents.isEmpty()) << "the right is checked when the command runs";
}

TEST_F(SamplePrepModule, TheButtonsStartNothingWhileThePageIsLockedOrACommandWaits) {
  Make(kCellHolder);
  auto data = std::make_shared<CAcqData>();
  mModule->Call(QStringLiteral("LoadSampleInfo"), Args{KvArg(data)});
  mModule->Call(QStringLiteral("DisplayPage"), Args{Variant(int32_t(1)), Variant(true)});
  for (KVButton* button : {mModule->DelExcludedButton(), mModule->ImportButton(), mModule->ExportButton()})
    EXPECT_FALSE(button->isEnabled()) << "a run locks the page";
  mModule->DelExcludedButton()->Click();
  mModule->Call(QStringLiteral("DisplayPage"), Args{Variant(int32_t(1)), Variant(false)});
  mEvents.clear();
  {
    const CBusyGuard busy;
    mModule->DelExcludedButton()->Click();
  }
  EXPECT_TRUE(mEvents.isEmpty());
  mModule->DelExcludedButton()->Click();
  EXPECT_EQ(mEvents, QStringList{"DeleteExcludedSamples"});
}

// ---------------------------------------------------------------------------
// Sample information exchange
// ---------------------------------------------------------------------------

// The samples list through the exchange text and back, as "Save Sample
// Info" writes it and "Load Sample Info" reads it.
std::shared_ptr<CGenericList> ThroughTheExchangeText(const CGenericList& pList) {
  return ImportInfo::LinesToTable(*ImportInfo::TableToLines(pList));
}

TEST_F(SamplePrepModule, ASavedListComesBackOnItsPositionsAndWhatTheSamplerLacksIsReported) {
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  Make(kPlateReader);
  auto method = Method("None", nullptr);
  FillTable(*method->SampleTable(), {"SampleID", "SamplePos", "Required"},
            {{"S1", "B2", "True"}, {"S2", "A1", "True"}, {"S3", "C5", "True"}});
  Load(method);
  ASSERT_EQ(List().SamplePosID(1), "B2");
  CGenericList saved;
  List().ExportSampleList(saved);
  mModule->Call(QStringLiteral("RemoveSamples"));
  Load(Method("None", nullptr));
  ASSERT_EQ(List().NrSamples(), 0);

  mModule->Call(QStringLiteral("ImportSampleList"), Args{KvArg(ThroughTheExchangeText(saved))});
  ASSERT_EQ(List().NrSamples(), 3);
  EXPECT_EQ((QStringList{List().SamplePosID(1), List().SamplePosID(2), List().SamplePosID(3)}),
            (QStringList{"B2", "A1", "C5"}));
  CStringList held;
  dynamic_cast<UCPlateReader&>(*mModule->Sampler()).GetSamplePositions(held);
  EXPECT_EQ(held.Count(), 3) << "the wells of the list replaced are free again";

  // A text from another tray, edited by hand: a well this plate lacks, a
  // well named twice, an identifier given twice, a dilution that is no
  // number.
  CGenericList edited;
  FillTable(edited, {"Sample ID", "Pos"}, {{"T1", "B2"}, {"T2", "Z9"}, {"T3", "b2"}, {"T1", "A1"}});
  prompt.AnswerMessageBox(MsgAnswer::OK);
  mModule->Call(QStringLiteral("ImportSampleList"), Args{KvArg(ThroughTheExchangeText(edited))});
  ASSERT_EQ(List().NrSamples(), 4);
  const QString z9 = List().SamplePosID(2);
  const QString b2 = List().SamplePosID(3);
  EXPECT_EQ(List().SamplePosID(1), "B2");
  EXPECT_EQ(List().SamplePosID(4), "A1");
  auto& plate = dynamic_cast<UCPlateReader&>(*mModule->Sampler());
  EXPECT_GT(plate.Holder().PosIndex(z9), 0);
  EXPECT_GT(plate.Holder().PosIndex(b2), 0);
  EXPECT_EQ((QSet<QString>{"B2", z9, b2, "A1"}).size(), 4) << "one well each";
  EXPECT_EQ(prompt.MessageTexts(),
            QStringList{"Sample Info:\n"
                        "Rows 1 and 4 hold the same identifier \"T1\".\n"
                        "Row 2: the position \"Z9\" is not on the sampler; the item goes to \"" + z9 + "\".\n"
                        "Row 3: the position \"b2\" is taken by row 1; the item goes to \"" + b2 + "\"."});
  EXPECT_EQ(prompt.Asked().last().Message.Title, "Load Sample Info");
}

// Two wells whose names differ only in letter case: a row that repeats an
// earlier row's well is placed where the sampler put it, not on the other
// well of that name.
TEST_F(SamplePrepModule, ARepeatedPositionTakesTheWellTheSamplerChose) {
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  Make(kPlateReader);
  auto& plate = dynamic_cast<UCPlateReader&>(*mModule->Sampler());
  plate.Holder().DefineHolder(QStringLiteral(
      "P4\n4:-1:-1\nA1:10:10:4:-1:True\nB3:20:10:4:-1:True\nb3:30:10:4:-1:True\nC1:40:10:4:-1:True\n"));
  CGenericList list;
  FillTable(list, {"Sample ID", "Pos"}, {{"T1", "B3"}, {"T2", "Z9"}, {"T3", "b3"}});
  prompt.AnswerMessageBox(MsgAnswer::OK);
  mModule->Call(QStringLiteral("ImportSampleList"), Args{KvArg(ThroughTheExchangeText(list))});
  ASSERT_EQ(List().NrSamples(), 3);
  EXPECT_EQ((QStringList{List().SamplePosID(1), List().SamplePosID(2), List().SamplePosID(3)}),
            (QStringList{"B3", "b3", "C1"}));
  EXPECT_EQ(prompt.MessageTexts(),
            QStringList{"Sample Info:\n"
                        "Row 2: the position \"Z9\" is not on the sampler; the item goes to \"b3\".\n"
                        "Row 3: the position \"b3\" is taken by row 1; the item goes to \"C1\"."});
}

// Seven rows loaded onto the four-cell changer: the changer has no cell
// left for the last three, whether they name a cell taken, one it lacks or
// none. The message names each of them, and the check before a run refuses
// the first.
TEST_F(SamplePrepModule, ALoadedListLongerThanTheSamplerNamesTheRowsWithoutAPosition) {
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  Make("CellChanger4");
  CGenericList list;
  FillTable(list, {"Sample ID", "Pos"},
            {{"T1", "1"}, {"T2", "2"}, {"T3", "3"}, {"T4", "4"}, {"T5", "1"}, {"T6", "9"}, {"T7", ""}});
  prompt.AnswerMessageBox(MsgAnswer::OK);
  mModule->Call(QStringLiteral("ImportSampleList"), Args{KvArg(ThroughTheExchangeText(list))});
  ASSERT_EQ(List().NrSamples(), 7);
  QStringList positions;
  for (int32_t r = 1; r <= 7; ++r) positions << List().SamplePosID(r);
  EXPECT_EQ(positions, (QStringList{"1", "2", "3", "4", "", "", ""}));
  EXPECT_EQ(prompt.MessageTexts(),
            QStringList{"Sample Info:\n"
                        "Row 5: the position \"1\" is taken by row 1, and the sampler has no free position left for "
                        "the item.\n"
                        "Row 6: the position \"9\" is not on the sampler, which has no free position left for the "
                        "item.\n"
                        "Row 7: the sampler has no free position left for the item."});
  const int32_t refused = mModule->Call(QStringLiteral("Validate")).ToLong();
  EXPECT_EQ(refused, SamplePrepFct::ErrNumber(SamplePrepFct::Msg::NoFreePos));
  EXPECT_EQ(CErrorService::ErrorText(refused),
            QString("The sampler has no free position left for this item (Sample Info, row 5, Pos)"));
}

// A list of thousands of rows the plate has no wells for would give a
// message of thousands of lines: it names the first findings and counts
// the rest.
TEST_F(SamplePrepModule, ALoadedListsMessageNamesTheFirstFindingsAndCountsTheRest) {
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  Make(kPlateReader);
  for (const auto& [rows, last] : {std::pair<int, QString>{20, "Row 20"}, {23, "... and 3 more."}}) {
    QList<QStringList> table;
    for (int r = 1; r <= rows; ++r) table << QStringList{QString("T%1").arg(r), QString("Z%1").arg(r)};
    CGenericList list;
    FillTable(list, {"Sample ID", "Pos"}, table);
    prompt.AnswerMessageBox(MsgAnswer::OK);
    mModule->Call(QStringLiteral("ImportSampleList"), Args{KvArg(ThroughTheExchangeText(list))});
    ASSERT_EQ(List().NrSamples(), rows);
    const QStringList lines = prompt.MessageTexts().last().split('\n');
    ASSERT_EQ(lines.size(), 22 - (rows == 20 ? 1 : 0)) << rows;
    EXPECT_EQ(lines[0], "Sample Info:");
    EXPECT_EQ(lines[1], "Row 1: the position \"Z1\" is not on the sampler; the item goes to \"" + List().SamplePosID(1) + "\".");
    EXPECT_TRUE(lines.last().startsWith(last)) << lines.last().toStdString();
  }
}

// A standards list is placed and reported only where the method measures
// references; in the blank's mode it changes nothing, and nothing is told.
TEST_F(SamplePrepModule, ALoadedStandardsListIsPlacedAndReportedWithReferencesOnly) {
  CScriptedUserPrompt prompt([](const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); });
  Make(kPlateReader);
  for (const char* calib : {"References", "Blank"}) {
    SCOPED_TRACE(calib);
    auto method = Method(calib, nullptr);
    FillTable(*method->StdTable(), {"SampleID", "SamplePos"}, {{"Std1", "A1"}, {"Std2", "B1"}});
    Load(method);
    const QStringList before{List().StdPosID(1), List().StdPosID(2)};
    CGenericList saved;
    List().ExportStandardList(saved);
    ASSERT_GT(saved.IndexOf(QStringLiteral("SamplePos")), 0);
    saved.SetValue(saved.IndexOf(QStringLiteral("SamplePos")), 2, Variant(QStringLiteral("Q7")));
    const bool references = QLatin1String(calib) == QLatin1String("References");
    if (references) prompt.AnswerMessageBox(MsgAnswer::OK);
    const qsizetype told = prompt.MessageTexts().size();
    mModule->Call(QStringLiteral("ImportStandardList"), Args{KvArg(ThroughTheExchangeText(saved))});
    if (!references) {
      EXPECT_EQ((QStringList{List().StdPosID(1), List().StdPosID(2)}), before);
      EXPECT_EQ(prompt.MessageTexts().size(), told);
      continue;
    }
    EXPECT_EQ(List().StdPosID(1), "A1");
    const QString q7 = List().StdPosID(2);
    EXPECT_NE(q7, "Q7");
    EXPECT_GT(dynamic_cast<UCPlateReader&>(*mModule->Sampler()).Holder().PosIndex(q7), 0);
    ASSERT_EQ(prompt.MessageTexts().size(), told + 1);
    EXPECT_EQ(prompt.MessageTexts().last(),
              "Standard Info:\nRow 2: the position \"Q7\" is not on the sampler; the item goes to \"" + q7 + "\".");
  }
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

// A sample beyond the list needs a file or an operator to bring it, and a
// sampler that can take a sample it was given no place for.
TEST_F(SamplePrepModule, ASampleBeyondTheListNeedsAFileOrAnOperatorAndRoomForIt) {
  struct Case {
    const char* Accessory;
    const char* Start;
    int32_t Next;
  } cases[] = {
      {kCellHolder, "File", 3},       {kPlateReader, "File", -1}, {kAutosampler, "File", -1},
      {kCellHolder, "Keyboard", 3},   {kPlateReader, "Keyboard", -1}, {kCellHolder, "Trigger", -1},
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

// A file without the section has none for it, as the exchange text is
// written (no end mark): a standard keeps its listed information, the
// samples end, the file stays as it is, and neither waits past its second.
TEST_F(SamplePrepModule, AFileWithoutTheSectionHasNoneForItAndIsNotWaitedOn) {
  Make(kPlateReader);
  auto method = Method("References", "File");
  FillTable(*method->StdTable(), {"SampleID", "SamplePos"}, {{"Std1", "A1"}});
  Load(method);
  // What would wait for ever ends at a stop far off.
  TestClock().Schedule(60000, [] { CDataServices::SetStopRequested(true); });
  const QByteArray samplesOnly = "[Samples]\r\nSample ID\r\nS1\r\n";
  WriteInfoFile(samplesOnly);
  int64_t start = TestClock().NowMs();
  EXPECT_EQ(mModule->Call(QStringLiteral("PerformStdPrep"), Args{Variant(int32_t(1))}).ToLong(), 0);
  EXPECT_EQ(TestClock().NowMs() - start, 1000);
  EXPECT_EQ(List().StdID(1), "Std1");
  EXPECT_EQ(InfoFileContent(), samplesOnly);

  const QByteArray standardsOnly = "[Standards]\r\nSample ID\r\nStd2\r\n";
  WriteInfoFile(standardsOnly);
  start = TestClock().NowMs();
  EXPECT_EQ(PrepareSample(1), std::make_pair(0, -1));
  EXPECT_EQ(TestClock().NowMs() - start, 1000);
  EXPECT_EQ(InfoFileContent(), standardsOnly);
}

// Another program makes the file first and fills it afterwards: an empty
// file, or one written only as far as the section's header, is waited on
// until the record is there; a stop still ends the wait.
TEST_F(SamplePrepModule, AFileMadeEmptyIsWaitedOnUntilItHoldsTheRecord) {
  Make(kCellHolder);
  Load(Method("None", "File"));
  WriteInfoFile("");
  TestClock().Schedule(2500, [this] { WriteInfoFile("[Samples]\r\n"); });
  TestClock().Schedule(4500, [this] { WriteInfoFile("[Samples]\r\nSample ID\r\nLate\r\n[EOF]\r\n"); });
  const int64_t start = TestClock().NowMs();
  EXPECT_EQ(PrepareSample(1), std::make_pair(0, 1));
  EXPECT_EQ(TestClock().NowMs() - start, 5000);
  EXPECT_EQ(List().SampleID(1), "Late");

  WriteInfoFile("");
  TestClock().Schedule(2500, [] { CDataServices::SetStopRequested(true); });
  EXPECT_EQ(PrepareSample(2).first, SamplePrepFct::ErrNumber(SamplePrepFct::Msg::Stop));
  EXPECT_EQ(List().NrSamples(), 1);
  EXPECT_TRUE(QFile::exists(SampleInfoFile::Path(mExchange.path()))) << "a file still being written stays";
}

// Another program appends to the file faster than a take can replace it:
// the take leaves the file as it is and waits, as for a file another take
// holds, with "Waiting for file" shown, and takes the record once the
// writer pauses; Stop ends the wait. The sample beyond the list gets one
// place, or none when the run stops.
TEST_F(SamplePrepModule, AFileAnotherProgramKeepsChangingIsWaitedOn) {
  Make(kCellHolder);
  Load(Method("None", "File"));
  auto& holder = dynamic_cast<UCCellHolder&>(*mModule->Sampler());
  QByteArray appended;
  bool writing = true;
  const auto before = SampleInfoFile::SetStepHook([&](SampleInfoFile::EWork pWork, SampleInfoFile::EStep pStep) {
    if (!writing || pWork != SampleInfoFile::EWork::Take || pStep != SampleInfoFile::EStep::Kept) return;
    const QByteArray line = "W" + QByteArray::number(appended.count('\n') + 1) + "\r\n";
    QFile file(SampleInfoFile::Path(mExchange.path()));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(line);
    appended += line;
  });
  const QByteArray head = "[Samples]\r\nSample ID\r\n";
  WriteInfoFile(head + "S1\r\n");
  TestClock().Schedule(3500, [&] { writing = false; });
  CStatusTexts status;
  const int64_t start = TestClock().NowMs();
  EXPECT_EQ(PrepareSample(1), std::make_pair(0, 1));
  EXPECT_EQ(TestClock().NowMs() - start, 4000) << "three looks found the file changing";
  EXPECT_EQ(List().SampleID(1), "S1");
  EXPECT_EQ(holder.NrSamples(), 1);
  EXPECT_EQ(InfoFileContent(), head + appended);
  ASSERT_FALSE(status.Texts.isEmpty());
  EXPECT_TRUE(status.Texts.first().startsWith("Waiting for file: "));

  // The wait ends without a record: Stop, or the file's section closed
  // meanwhile. The place made for the record that stayed goes again.
  List().SetSampleMeasured(1, true);
  const QByteArray closed = head + "[EOF]\r\n";
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "Stop" : "the section closed");
    writing = true;
    TestClock().Schedule(2500, [&] {
      if (stop) {
        CDataServices::SetStopRequested(true);
        return;
      }
      writing = false;
      WriteInfoFile(closed);
    });
    const auto [answer, next] = PrepareSample(2);
    EXPECT_EQ(answer, stop ? SamplePrepFct::ErrNumber(SamplePrepFct::Msg::Stop) : 0);
    EXPECT_EQ(next, stop ? 2 : -1);
    EXPECT_EQ(List().NrSamples(), 1);
    EXPECT_EQ(holder.NrSamples(), 1);
    EXPECT_EQ(InfoFileContent(), stop ? head + appended : QByteArray("<gone>"));
    CDataServices::SetStopRequested(false);
  }
  SampleInfoFile::SetStepHook(before);
}

// A record whose cell does not fit its column fails the sample with a
// message naming both, and stays in the file for the writer to mend.
TEST_F(SamplePrepModule, ARecordThatDoesNotFitFailsTheSampleAndStays) {
  Make(kPlateReader);
  auto method = Method("None", "File");
  FillTable(*method->SampleTable(), {"SampleID", "SamplePos"}, {{"L1", "B2"}});
  AddNumberColumn(*method->SampleTable(), "Dilution", ">0", {1.0});
  Load(method);
  const QByteArray content = "[Samples]\r\nSample ID\tDilution\r\nS1\tten\r\n";
  WriteInfoFile(content);
  const int32_t answer = PrepareSample(1).first;
  EXPECT_EQ(answer, SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplInfo));
  EXPECT_EQ(CErrorService::ErrorText(answer),
            "Invalid value in the sample information file (Dilution: \"ten\" in " +
                SampleInfoFile::Path(mExchange.path()) + ")");
  EXPECT_EQ(InfoFileContent(), content);
  EXPECT_EQ(List().SampleID(1), "L1");
  EXPECT_DOUBLE_EQ(List().SampleInfo(1)->ValueOf(QStringLiteral("Dilution")).ToDouble(), 1.0)
      << "the listed value is not blanked";
  EXPECT_TRUE(mInstruments.Script->Log.filter(QStringLiteral("WPR.Pos")).isEmpty()) << "the plate did not move";
}

// Where a listed item stands is the sampler's: a position in the file
// (as "Save Sample Info" writes one, or one the tray lacks) moves nothing.
TEST_F(SamplePrepModule, APositionInTheFileNeverMovesTheSampler) {
  Make(kAutosampler);
  auto method = Method("None", "File");
  FillTable(*method->SampleTable(), {"SampleID", "SamplePos"}, {{"L1", "5"}, {"L2", "6"}});
  Load(method);
  WriteInfoFile("[Samples]\r\nPos\tSample ID\r\n99\tS1\r\n6\tS2\r\n");
  EXPECT_EQ(PrepareSample(1), std::make_pair(0, 1));
  EXPECT_EQ(List().SampleID(1), "S1");
  EXPECT_EQ(List().SamplePosID(1), "5");
  EXPECT_EQ(List().SamplePosID(2), "6") << "no two rows share a place";
  EXPECT_TRUE(mInstruments.Script->Log.contains(QStringLiteral("Start Set AS.Pos=6;178")))
      << mInstruments.Script->Log.join(QLatin1Char(',')).toStdString();
}

// A sample beyond the list takes its record only together with its row:
// a sampler that has no place for it, or a record that does not fit,
// leaves both the file and the list as they were.
TEST_F(SamplePrepModule, ASampleBeyondTheListGetsItsRowAndRecordTogetherOrNeither) {
  Make(kPlateReader);
  auto method = Method("None", "File");
  FillTable(*method->SampleTable(), {"SampleID", "SamplePos"}, {{"L1", "A1"}});
  Load(method);
  List().SetSampleMeasured(1, true);
  const QByteArray content = "[Samples]\r\nSample ID\r\nS2\r\n";
  WriteInfoFile(content);
  EXPECT_EQ(PrepareSample(2).first, PlatformError::MemberNotFound) << "the plate has no well for it";
  EXPECT_EQ(List().NrSamples(), 1);
  EXPECT_EQ(InfoFileContent(), content);

  Make(kCellHolder);
  auto cellMethod = Method("None", "File");
  AddNumberColumn(*cellMethod->SampleTable(), "Dilution", ">0", {});
  Load(cellMethod);
  auto& holder = dynamic_cast<UCCellHolder&>(*mModule->Sampler());
  const QByteArray bad = "[Samples]\r\nSample ID\tDilution\r\nS1\t-3\r\n";
  WriteInfoFile(bad);
  EXPECT_EQ(PrepareSample(1).first, SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplInfo));
  EXPECT_EQ(List().NrSamples(), 0);
  EXPECT_EQ(holder.NrSamples(), 0);
  EXPECT_EQ(InfoFileContent(), bad);
  // A file that cannot be rewritten (a link in its place is refused)
  // keeps its record, and the sampler takes back the place it made.
  const QString elsewhere = mExchange.filePath(QStringLiteral("elsewhere.txt"));
  {
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("[Samples]\r\nSample ID\r\nS1\r\nS2\r\n");
  }
  QFile::remove(SampleInfoFile::Path(mExchange.path()));
  ASSERT_TRUE(QFile::link(elsewhere, SampleInfoFile::Path(mExchange.path())));
  EXPECT_EQ(PrepareSample(1).first, PlatformError::PathFileAccess);
  EXPECT_EQ(List().NrSamples(), 0);
  EXPECT_EQ(holder.NrSamples(), 0);
  EXPECT_EQ(InfoFileContent(), "[Samples]\r\nSample ID\r\nS1\r\nS2\r\n");
  QFile::remove(SampleInfoFile::Path(mExchange.path()));
  WriteInfoFile("[Samples]\r\nSample ID\tDilution\r\nS1\t3\r\n");
  EXPECT_EQ(PrepareSample(1), std::make_pair(0, 1));
  EXPECT_EQ(List().NrSamples(), 1);
  EXPECT_EQ(holder.NrSamples(), 1);
  EXPECT_EQ(List().SampleID(1), "S1");
  EXPECT_EQ(List().SamplePosID(1), "1");
}

// A run driven by another program through the file, as a lab runs it on
// the simulated plate reader and autosampler: the program makes the file
// empty, fills it with more records than the list has, one of them with a
// value that does not fit, and mends that one after the run has stopped on
// it. Every item is measured under its record's name at the place the
// sampler holds for it; the records no item took stay in the file byte for
// byte; the list gains no row.
TEST_F(SamplePrepModule, AFileDrivenRunMeasuresEachItemUnderItsNameAtItsPlace) {
  struct Case {
    const char* Accessory;
    QStringList Places;
    const char* PlaceCommand;
    QStringList Sent;  // the place commands of the three samples
  } cases[] = {
      {"{WPR}", {"A1", "A2", "A3"}, "SetM WPR.Pos=", {"14.4;11", "23.3;11", "32.2;11"}},
      {"{Autosampler}", {"1", "2", "3"}, "Set AS.Pos=", {"6;43", "6;77", "6;111"}},
  };
  const QByteArray head = "[Samples]\r\nSample ID\tPos\tDilution\tVial\r\nS1\tH12\t2\t\r\nS2\t99\t1\t\r\n";
  const QByteArray bad = "S3\t\t-3\t\r\n";
  const QByteArray mended = "S3\t\t3\t\r\n";
  // Records the list has no row for, in the writer's 8-bit text.
  const QByteArray tail = "S4\tA9\t1\t5 \xb5l\r\nS5\t\t1\tR\xe9" "f\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Accessory);
    auto log = std::make_shared<QStringList>();
    auto instrument = std::make_shared<CLumInstrument>(SLumSimSettings());
    CInstrumentServerFactory::SetFactory([instrument, log]() -> std::unique_ptr<IInstrumentServer> {
      return std::make_unique<CRecordingServer>(std::make_unique<CLumServerObject>(instrument), log);
    });
    Make(c.Accessory);
    ModMain::InstrumentProxy()->Reset();
    ASSERT_EQ(ModMain::InstrumentProxy()->Initialize(*mInfo), 0);
    ASSERT_EQ(ModMain::InstrumentProxy()->WaitInitialized(), 0);
    auto method = Method("None", "File");
    FillTable(*method->SampleTable(), {"SampleID", "SamplePos"},
              {{"L1", c.Places[0]}, {"L2", c.Places[1]}, {"L3", c.Places[2]}});
    AddNumberColumn(*method->SampleTable(), "Dilution", ">0", {1, 1, 1});
    Load(method);

    QFile::remove(SampleInfoFile::Path(mExchange.path()));
    TestClock().Schedule(1500, [this] { WriteInfoFile(""); });
    TestClock().Schedule(6500, [&] { WriteInfoFile(head + bad + tail); });
    const auto places = [&] {
      QStringList sent;
      for (const QString& command : *log)
        if (command.startsWith(QLatin1String(c.PlaceCommand))) sent << command.mid(qstrlen(c.PlaceCommand));
      return sent;
    };
    SRun run = RunSamples();
    EXPECT_EQ(run.Answer, SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplInfo));
    EXPECT_TRUE(CErrorService::ErrorText(run.Answer).contains(QLatin1String("Dilution: \"-3\"")));
    EXPECT_EQ(run.Measured, QStringList({"S1@" + c.Places[0], "S2@" + c.Places[1]}));
    EXPECT_EQ(places(), c.Sent.mid(0, 2));
    EXPECT_EQ(InfoFileContent(), "[Samples]\r\nSample ID\tPos\tDilution\tVial\r\n" + bad + tail);

    WriteInfoFile("[Samples]\r\nSample ID\tPos\tDilution\tVial\r\n" + mended + tail);
    run = RunSamples();
    EXPECT_EQ(run.Answer, 0);
    EXPECT_EQ(run.Measured, QStringList({"S3@" + c.Places[2]}));
    EXPECT_EQ(places(), c.Sent);
    EXPECT_EQ(InfoFileContent(), "[Samples]\r\nSample ID\tPos\tDilution\tVial\r\n" + tail);
    EXPECT_EQ(List().NrSamples(), 3);
    for (int32_t n = 1; n <= 3; ++n) {
      EXPECT_EQ(List().SampleID(n), QStringLiteral("S%1").arg(n));
      EXPECT_EQ(List().SamplePosID(n), c.Places[n - 1]);
      EXPECT_TRUE(List().SampleMeasured(n));
    }
    ModMain::ReleaseInstrumentProxy();
  }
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
  // Declining a sample beyond the list says what declining a listed one
  // says, and ends the samples.
  EXPECT_EQ(PrepareSample(2), std::make_pair(GraceStopNumber(), -1));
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

TEST_F(SamplePrepModule, WhileTheOperatorIsAskedForAnItemTheStatusBarNamesIt) {
  Make(kCellHolder);
  auto method = Method("Blank", "Keyboard");
  FillTable(*method->StdTable(), {"SampleID"}, {{"Blank1"}});
  FillTable(*method->SampleTable(), {"SampleID", "Required"}, {{"S1", "True"}, {"S2", "True"}});
  Load(method);
  // The item measured before is what the bar said when the prompt came.
  CAppServices::ShowStatus(QStringLiteral("Measure sample: S1"));
  QStringList shownWhileAsked;
  CDialogScript prompts([&shownWhileAsked](QDialog& pDialog) {
    shownWhileAsked << CAppServices::StatusShown();
    dynamic_cast<DlgAddSample&>(pDialog).HandleKey(Qt::Key_Return);
  });
  EXPECT_EQ(mModule->Call(QStringLiteral("PerformStdPrep"), Args{Variant(int32_t(1))}).ToLong(), 0);
  EXPECT_EQ(PrepareSample(2), std::make_pair(0, 2));
  // Beyond the list, the prompt proposes the next id, and the bar names it.
  EXPECT_EQ(PrepareSample(3), std::make_pair(0, 3));
  EXPECT_EQ(shownWhileAsked, (QStringList{"Prepare standard: Blank1", "Prepare sample: S2", "Prepare sample: S3"}));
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
  EXPECT_EQ(mModule->Call(QStringLiteral("PerformCorrectionPrep")).ToLong(), 0)
      << "the one cell has nothing to position";
  EXPECT_EQ(prompts.Shown, 2);
}

// A sampler with a position map makes the correction measurement at its
// base-correction place, the holder's first sample place.
TEST_F(SamplePrepModule, TheBaselineGoesToTheSamplersBaseCorrectionPlace) {
  Make(kPlateReader);
  EXPECT_EQ(mModule->Call(QStringLiteral("PerformCorrectionPrep")).ToLong(), 0);
  EXPECT_TRUE(mInstruments.Script->Log.contains(QStringLiteral("Start SetM WPR.Pos=14.4;11")))
      << mInstruments.Script->Log.join(QLatin1Char(',')).toStdString();
}

// What the sampler brought for the correction (the autosampler's first
// vial, pumped into the cell) is given back by the host's release, once.
TEST_F(SamplePrepModule, WhatTheBaselineBroughtIsReleasedOnce) {
  Make(kAutosampler);
  auto method = Method("None", "Trigger");
  method->AccParams()->SetValueOf(QStringLiteral("PurgeTime"), Variant(2.0));
  Load(method);
  ASSERT_EQ(mModule->Call(QStringLiteral("InitalizeSampler")).ToLong(), 0);
  ASSERT_EQ(mModule->Call(QStringLiteral("PerformCorrectionPrep")).ToLong(), 0);
  EXPECT_TRUE(mInstruments.Script->Log.contains(QStringLiteral("Start Set AS.Pos=6;43")));
  EXPECT_EQ(mModule->Call(QStringLiteral("ReleaseSample")).ToLong(), 0);
  EXPECT_EQ(mModule->Call(QStringLiteral("ReleaseSample")).ToLong(), 0);
  EXPECT_EQ(mInstruments.Script->Count(QStringLiteral("Start Run AS.Pump=100;2;Purge")), 1);
}

// The host hands a holder description to the sampler; one whose layout is
// fixed refuses it, and the refusal reaches the host.
TEST_F(SamplePrepModule, TheSamplerConfigurationReplacesAPlate) {
  auto lines = std::make_shared<CStringList>(QStringList({"Plate", "2", "1", "3", "10 10 A1", "20 10 A2"}));
  const Args args{Variant(QStringLiteral("WPR")), Variant(QStringLiteral("Deep")), KvArg(lines)};
  Make(kPlateReader);
  Args call = args;
  mModule->Call(QStringLiteral("SetSamplerConfig"), call);
  EXPECT_EQ(dynamic_cast<UCPlateReader&>(*mModule->Sampler()).PlateID().Value().ToString(), "Deep");
  Make(kCellHolder);
  call = args;
  EXPECT_EQ(ErrorOf([&] { mModule->Call(QStringLiteral("SetSamplerConfig"), call); }), PlatformError::InvalidCall);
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

// The duplicate test compares the cells as the grid holds them (texts in a
// text column, numbers in a number column): equal only of one value,
// letter case counting.
// A position's key is its full case folding, whatever the text: plain
// ASCII, mixed case, signs, and letters beyond ASCII.
TEST(SamplePrepFunctions, APositionsKeyIsItsCaseFolding) {
  for (const QString& position : {QStringLiteral("A1"), QStringLiteral("b12"), QStringLiteral("Z-9x"), QString(),
                                  QStringLiteral("~"), QStringLiteral("Ä1"), QStringLiteral("straße"),
                                  QStringLiteral("\u03A3\u03C2"), QStringLiteral("A\u212A")}) {
    EXPECT_EQ(SamplePrepFct::PositionKey(position), position.toCaseFolded()) << position.toStdString();
  }
  EXPECT_EQ(SamplePrepFct::PositionKey(QStringLiteral("aB3")), SamplePrepFct::PositionKey(QStringLiteral("Ab3")));
}

// A position used as a hash key in place compares as its key does, and
// positions of one key hash alike: ASCII, letters beyond it whose folding
// is ASCII, and texts longer than a usual position.
TEST(SamplePrepFunctions, APositionAsAHashKeyComparesAsItsKey) {
  const QString longer(40, QLatin1Char('Q'));
  const QStringList positions{QStringLiteral("A1"), QStringLiteral("a1"), QStringLiteral("A2"), QStringLiteral("a12"),
                              QStringLiteral("Ä1"), QStringLiteral("ä1"), QStringLiteral("\u212A1"),
                              QStringLiteral("k1"), QStringLiteral("K1"), QStringLiteral("~"), longer,
                              longer.toLower(), longer.toLower() + QLatin1Char('r')};
  for (const QString& a : positions)
    for (const QString& b : positions) {
      const bool same = SamplePrepFct::PositionKey(a) == SamplePrepFct::PositionKey(b);
      const SamplePrepFct::CPositionRef refA(a), refB(b);
      EXPECT_EQ(refA == refB, same) << a.toStdString() << " / " << b.toStdString();
      if (same) EXPECT_EQ(qHash(refA, 7), qHash(refB, 7)) << a.toStdString() << " / " << b.toStdString();
    }
}

TEST(SamplePrepFunctions, ADuplicateIsAPairOfEqualCells) {
  const double notANumber = std::nan("");
  const struct {
    const char* Meaning;
    int32_t Type;
    std::vector<Variant> Cells;
    bool Duplicate;
  } cases[] = {
      {"1, 2, 1", CParamDef::TypeText, {Variant("1"), Variant("2"), Variant("1")}, true},
      {"letter case differs", CParamDef::TypeText, {Variant("Sample"), Variant("sample")}, false},
      {"the same id far apart", CParamDef::TypeText, {Variant("A"), Variant("B"), Variant("C"), Variant("A")}, true},
      {"two empty ids", CParamDef::TypeText, {Variant(), Variant("x"), Variant("")}, true},
      {"one row", CParamDef::TypeText, {Variant("only")}, false},
      {"no rows", CParamDef::TypeText, {}, false},
      {"numbers of one value", CParamDef::TypeNumber, {Variant(int32_t(7)), Variant(7.0)}, true},
      {"zero and minus zero", CParamDef::TypeNumber, {Variant(0.0), Variant(-0.0)}, true},
      {"two numbers that are not numbers", CParamDef::TypeNumber, {Variant(notANumber), Variant(notANumber)}, false},
      {"numbers apart in the last digit", CParamDef::TypeNumber, {Variant(0.1 + 0.2), Variant(0.3)}, false},
      {"two missing numbers", CParamDef::TypeNumber, {Variant(), Variant(1.0), Variant()}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    KVSpread grid;
    grid.AddColumn(CParamDef::Make(QStringLiteral("SampleID"), c.Type, QString(), QString(), 1, QString(), QString(),
                                   QString(), true, 0, 0),
                   0);
    grid.SetNrRows(static_cast<int>(c.Cells.size()));
    for (size_t row = 0; row < c.Cells.size(); ++row) grid.SetCell(1, static_cast<int>(row) + 1, c.Cells[row]);
    EXPECT_EQ(SamplePrepFct::HasDuplicateInColumn(grid, 1), c.Duplicate);
  }
}
