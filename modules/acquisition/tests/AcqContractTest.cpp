// The host contract of the acquisition frame, as the workbench calls it.
#include "modules/acquisition/testsupport/AcqFrameTestSupport.h"

#include <QFrame>
#include <QLabel>

#include "instrument/CZOLKProxy.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CStringList.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVGraphAxes.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "platform/ProgIdRegistry.h"
#include "workbench/ModuleContracts.h"

namespace {

// The 23 member names the host calls by name. The first hosted test checks each one with
// HasMember.
const char* const kContract[] = {
    "AvailPages",        "DisplayPage",     "SetupModule",        "NrUsedInstruments", "UsedInstType",
    "SetInstrument",     "LocalizeControl", "UpdateConfigDisplay", "ClearMethod",      "LoadMethod",
    "UpdateMethod",      "InitMeasurement", "ExitMeasurement",    "MeasureSample",     "MeasureSetup",
    "CorrectionRequired", "MeasureCorrection", "ClearAcqData",    "LoadAcqData",       "GetSelectedCurves",
    "HandleMenuCommand", "Terminate",       "ReleaseExtender",
};

// The test module made by its ProgID from its control library and hosted
// as the workbench hosts it: behind an extender, called by name only.
class HostedModuleTest : public AcqFrameTest {
 protected:
  // Creates the test module from its ProgID inside an 800x600 host and fails with the registry's
  // last load error when no control comes back. It then wraps the control in an extender named
  // "DataAcq". Each event is recorded as its name, or as name(first argument) when arguments come
  // with it, for example "GraphSelected(124)". mAcq reaches the module only through the extender.
  void SetUp() override {
    AcqFrameTest::SetUp();
    mHost.resize(800, 600);
    CAxControl* control = CProgIdRegistry::Instance().CreateControl(QStringLiteral("ZOLKAcqTest.UCAcqTest"), &mHost);
    ASSERT_NE(control, nullptr) << CProgIdRegistry::Instance().LastLoadError(QStringLiteral("ZOLKAcqTest.UCAcqTest")).toStdString();
    control->resize(750, 570);
    mExtender = new CExtender(QStringLiteral("DataAcq"), control, &mHost);
    mExtender->SetEventHandler([this](CExtender&, const QString& pName, Args& pArgs) {
      mEvents << (pArgs.empty() ? pName : pName + QLatin1Char('(') + pArgs[0].ToString() + QLatin1Char(')'));
    });
    mAcq = IAcqModule(mExtender);
  }
  // Finds a named child of the hosted control. Qt's findChild gives nullptr when no child of that
  // name and type exists.
  template <class T>
  T* Child(const char* pName) const {
    return mExtender->Control()->findChild<T*>(QLatin1String(pName));
  }

  // Parent widget handed to both the created control and the extender.
  QWidget mHost;
  CExtender* mExtender = nullptr;
  IAcqModule mAcq;
};

// AvailPages gives two entries of the form number;caption;caption. NrUsedInstruments is read as a
// property and is 1. UsedInstType answers "ZOLK" for slot 7 as well as slot 1. With null
// arguments, CorrectionRequired is false and MeasureCorrection returns 0. MeasureSetup returns 0
// and leaves its fourth argument at 5.
TEST_F(HostedModuleTest, AnswersEveryMemberOfTheContractByName) {
  for (const char* member : kContract) EXPECT_TRUE(mAcq.Object().HasMember(QLatin1String(member))) << member;
  // The export of one curve stands between two members but is not one.
  EXPECT_FALSE(mAcq.Object().HasMember(QStringLiteral("ExportSelectedCurve")));

  const auto pages = mAcq.Call(QStringLiteral("AvailPages")).ToObjectAs<CStringList>();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->ToStringList(), QStringList({QStringLiteral("1;Setup;Setup"), QStringLiteral("2;Online;Online")}));
  EXPECT_EQ(mAcq.Object().Get(QStringLiteral("NrUsedInstruments")).ToLong(), 1);
  EXPECT_EQ(mAcq.UsedInstType(1), QStringLiteral("ZOLK"));
  EXPECT_EQ(mAcq.UsedInstType(7), QStringLiteral("ZOLK"));
  EXPECT_FALSE(mAcq.CorrectionRequired(nullptr, nullptr));
  EXPECT_EQ(mAcq.MeasureCorrection(nullptr, nullptr), 0);
  Args setup{Variant(int32_t(1)), Variant(int32_t(2)), Variant(Variant::ObjectRef()), Variant(int32_t(5))};
  EXPECT_EQ(mAcq.Call(QStringLiteral("MeasureSetup"), setup).ToLong(), 0);
  EXPECT_EQ(setup[3].ToLong(), 5);
}

// Runs the host's order of calls: SetupModule, SetInstrument, LocalizeControl,
// UpdateConfigDisplay, then DisplayPage. The page raises GraphSelected(124) before
// SpreadSelected(0). UpdateMethod then fills a new method with the name "New Test", the module
// tag, Reads 3, one setup carrying the instrument serial, and one online result.
TEST_F(HostedModuleTest, RunsTheWorkbenchsSequenceOnTheSimulatedInstrument) {
  ASSERT_EQ(mAcq.SetupModule(*UserConfig(false), *Rights(true)), 0);
  ASSERT_EQ(mAcq.SetInstrument(1, mInfo), 0);
  mAcq.LocalizeControl();
  ASSERT_EQ(mAcq.UpdateConfigDisplay(), 0);
  mAcq.DisplayPage(1, false);
  EXPECT_EQ(mEvents, QStringList({QStringLiteral("GraphSelected(124)"), QStringLiteral("SpreadSelected(0)")}));
  mAcq.ClearMethod();

  auto method = std::make_shared<CMethAcquis>();
  ASSERT_EQ(mAcq.UpdateMethod(method), 0);
  EXPECT_EQ(method->Name(), QStringLiteral("New Test"));
  EXPECT_EQ(method->ModuleTag(), QStringLiteral("ZOLKAcqTest:1.00.00"));
  EXPECT_EQ(method->ParamValueOf(QStringLiteral("Reads"), Variant()).ToLong(), 3);
  EXPECT_EQ(method->SetupCount(), 1);
  EXPECT_EQ(method->Setup(1)->ValueOf(QStringLiteral("InstSerial")).ToString(), QStringLiteral("QR6-0042"));
  EXPECT_EQ(method->OnlineResultCount(), 1);
  EXPECT_GT(method->ParamIndex(QStringLiteral("ExWl")), 0);  // the panel's setup went in too
  ASSERT_EQ(mAcq.LoadMethod(method), 0);

  // A run over a standard and a sample.
  CAppServices::Wait(30);  // the instrument finishes its initialisation
  // Builds the run from the method, holding one standard and then one sample.
  auto data = std::make_shared<CAcqData>();
  data->SetName(QStringLiteral("Run"));
  data->SetMethod(*method);
  data->SetupFromMethod();
  CParamSet info;
  info.SetValueOf(QStringLiteral("SampleID"), Variant(QStringLiteral("Std")));
  data->AddStd(info);
  info.SetValueOf(QStringLiteral("SampleID"), Variant(QStringLiteral("Smp")));
  data->AddSample(info);
  // Events are cleared so that only the measurement's events are counted. Each MeasureSample
  // raises one NewDataAvail, and together the two measured items leave 6 records. The graph shows
  // one curve for each.
  mEvents.clear();
  ASSERT_EQ(mAcq.InitMeasurement(method, data), 0);
  ASSERT_EQ(mAcq.MeasureSample(method, CAcqData::ResStandard, 1, std::make_shared<CParamSet>()), 0);
  ASSERT_EQ(mAcq.MeasureSample(method, CAcqData::ResSample, 1, std::make_shared<CParamSet>()), 0);
  ASSERT_EQ(mAcq.ExitMeasurement(method), 0);
  EXPECT_EQ(mEvents, QStringList({QStringLiteral("NewDataAvail"), QStringLiteral("NewDataAvail")}));
  EXPECT_TRUE(data->Measured(CAcqData::ResStandard, 1));
  EXPECT_EQ(data->RecordCount(), 6);
  EXPECT_EQ(Child<KVGraph>("KVGResult")->CurveCount(), 2);

  // The host shows the result again, takes a curve, and drives the views.
  ASSERT_EQ(mAcq.LoadAcqData(data), 0);
  // Standards come before samples in the graph, so curve 2 is the sample. Its exported curve
  // carries the sample ID "Smp".
  KVGraph* graph = Child<KVGraph>("KVGResult");
  graph->SelectCurve(2);
  auto infos = std::make_shared<CKeyedList>();
  auto curves = std::make_shared<CKeyedList>();
  mAcq.GetSelectedCurves(infos, curves);
  ASSERT_EQ(curves->Count(), 1);
  EXPECT_EQ(curves->Item(1).ToObjectAs<CCurve>()->ID(), QStringLiteral("Smp"));

  // The view type is matched regardless of case, so "graph" reaches the graph. ToTable raises
  // SpreadSelected(76) and then GraphSelected(0). A "Report" ToTable has no effect, so after Table
  // ToGraph the table stays hidden.
  mEvents.clear();
  mAcq.HandleMenuCommand(QStringLiteral("graph"), QStringLiteral("ToTable"));
  EXPECT_EQ(mEvents, QStringList({QStringLiteral("SpreadSelected(76)"), QStringLiteral("GraphSelected(0)")}));
  mAcq.HandleMenuCommand(QStringLiteral("Table"), QStringLiteral("ToGraph"));
  mAcq.HandleMenuCommand(QStringLiteral("Report"), QStringLiteral("ToTable"));
  EXPECT_TRUE(Child<KVSpread>("KVSResult")->isHidden());

  // ClearAcqData empties the graph. Terminate returns 0, and ReleaseExtender comes last.
  mAcq.ClearAcqData();
  EXPECT_EQ(graph->CurveCount(), 0);
  EXPECT_EQ(mAcq.Terminate(), 0);
  mAcq.ReleaseExtender();
}

// Before SetInstrument is called, UpdateConfigDisplay and InitMeasurement both return
// ObjectRequired. The failure comes back as the member's return value, not as a host error: a null
// method gives ObjectRequired, and a string passed to UpdateMethod gives TypeMismatch.
TEST_F(HostedModuleTest, MembersThatNeedTheInstrumentFailBeforeItIsGiven) {
  EXPECT_EQ(mAcq.UpdateConfigDisplay(), PlatformError::ObjectRequired);
  EXPECT_EQ(mAcq.InitMeasurement(std::make_shared<CMethAcquis>(), std::make_shared<CAcqData>()),
            PlatformError::ObjectRequired);
  // Missing or wrong arguments are the member's failure, not the host's.
  EXPECT_EQ(mAcq.LoadMethod(nullptr), PlatformError::ObjectRequired);
  Args wrong{Variant(QStringLiteral("no method"))};
  EXPECT_EQ(mAcq.Call(QStringLiteral("UpdateMethod"), wrong).ToLong(), PlatformError::TypeMismatch);
  // Nothing to export from: the lists stay as they are.
  auto infos = std::make_shared<CKeyedList>();
  // With no data loaded, GetSelectedCurves adds nothing to either list.
  auto curves = std::make_shared<CKeyedList>();
  mAcq.GetSelectedCurves(infos, curves);
  EXPECT_EQ(curves->Count(), 0);
}

// --- the frame's members, on the module made in this process ----------------

TEST_F(AcqFrameTest, DisplayPageShowsWhatTheRightsAndTheDetailsAllow) {
  // Each case gives the edit right and whether details were shown before DisplayPage. It lists the
  // expected visibility of the setup panel, the instrument panel, the show button and the hide
  // button, plus the setup area height. For example, with the edit right and details shown, the
  // height is 1410 + 30 + 3585 = 5025. Without the right but with details shown before, the height
  // is 3585 even though every panel stays hidden.
  const struct {
    const char* Name;
    bool MayCreate;
    bool Details;
    bool Setup, Inst, Show, Hide;
    int32_t Height;
  } cases[] = {
      {"may edit", true, false, true, false, true, false, 1410 + 30},
      {"may edit, details", true, true, true, true, false, true, 1410 + 30 + 3585},
      {"no right", false, false, false, false, false, false, 0},
      {"no right, details shown before", false, true, false, false, false, false, 3585},
  };
  // Both pages must give the same layout and the same two selection events.
  for (const auto& c : cases) {
    UCAcqTest& module = Module(c.MayCreate);
    if (c.Details) module.ShowDetails();
    for (int32_t page : {1, 2}) {
      mEvents.clear();
      module.DisplayPage(page, false);
      EXPECT_EQ(!module.PnlSetup()->isHidden(), c.Setup) << c.Name;
      EXPECT_EQ(!module.PnlInst()->isHidden(), c.Inst) << c.Name;
      EXPECT_EQ(!module.ShowDetailsButton()->isHidden(), c.Show) << c.Name;
      EXPECT_EQ(!module.HideDetailsButton()->isHidden(), c.Hide) << c.Name;
      EXPECT_EQ(module.SetupAreaHeight(), c.Height) << c.Name << " page " << page;
      EXPECT_EQ(mEvents, QStringList({QStringLiteral("GraphSelected(124)"), QStringLiteral("SpreadSelected(0)")}))
          << c.Name;
    }
  }
}

// SwitchToTable runs first, so the selection events reverse to GraphSelected(0) then
// SpreadSelected(76). Displaying the page locked disables both panels and both popup menus.
// Displaying it unlocked enables them again.
TEST_F(AcqFrameTest, DisplayPageLockedDisablesTheSetupAndThePopups) {
  UCAcqTest& module = Module();
  module.SwitchToTable();
  mEvents.clear();
  module.DisplayPage(1, true);
  EXPECT_FALSE(module.PnlSetup()->isEnabled());
  EXPECT_FALSE(module.PnlInst()->isEnabled());
  EXPECT_FALSE(module.Graph()->PopupEnabled());
  EXPECT_FALSE(module.Spread()->PopupEnabled());
  EXPECT_EQ(mEvents, QStringList({QStringLiteral("GraphSelected(0)"), QStringLiteral("SpreadSelected(76)")}));
  module.DisplayPage(1, false);
  EXPECT_TRUE(module.PnlSetup()->isEnabled());
  EXPECT_TRUE(module.Spread()->PopupEnabled());
}

// Module(true, false) starts with the edit right and name prefixing. A UserConfig(true) turns
// prefixing off, and Rights(false) takes the edit right away. A null config returns
// ObjectRequired.
TEST_F(AcqFrameTest, SetupModuleReadsTheRightAndTheAutoClearSetting) {
  UCAcqTest& module = Module(true, false);
  EXPECT_TRUE(module.MayEditMethods());
  EXPECT_TRUE(module.PrefixNames());
  EXPECT_EQ(module.SetupModule(UserConfig(true), Rights(false)), 0);
  EXPECT_FALSE(module.MayEditMethods());
  EXPECT_FALSE(module.PrefixNames());
  EXPECT_EQ(module.SetupModule(nullptr, Rights(true)), PlatformError::ObjectRequired);
}

// A call for slot 2 changes nothing: the proxy and the instrument info stay the same. A call for
// slot 1 makes a new proxy and stores the new info. The lock taken through the old proxy is
// released on the instrument, so the new proxy can lock again. That lock is dropped before the
// test ends.
TEST_F(AcqFrameTest, SetInstrumentKeepsOnlyWhatItsFirstSlotIsGiven) {
  UCAcqTest& module = Module();
  const CZOLKProxy* proxy = module.Proxy().get();
  auto other = std::make_shared<CInstInfo>();
  EXPECT_EQ(module.SetInstrument(2, other), 0);
  EXPECT_EQ(module.Proxy().get(), proxy);
  EXPECT_EQ(module.InstInfo(), mInfo);

  // A new proxy on every call; the old one's lock goes with it.
  CAppServices::Wait(30);  // the instrument finishes its initialisation
  ASSERT_EQ(module.Proxy()->SetLock(true), 0);
  EXPECT_EQ(module.SetInstrument(1, other), 0);
  EXPECT_FALSE(mInstrument->Locked());
  EXPECT_EQ(module.InstInfo(), other);
  EXPECT_EQ(module.Proxy()->SetLock(true), 0);
  module.Proxy()->SetLock(false);
}

// Entries in a [UCZOLK] section alone change neither the module's entry captions nor the panel's
// label. Once a [UCAcqTest] section is loaded, LocalizeControl sets the captions of entries,
// buttons and menu actions, and ignores a line naming an unknown property. Only then does the
// panel label take its "Quelle" text.
TEST_F(AcqFrameTest, LocalizeControlNeedsTheModulesOwnSection) {
  CLocalizer::LangTable().LoadFromText(QStringLiteral("[UCZOLK]\nLblSource.Caption=Quelle\n"));
  UCAcqTest& module = Module();
  EXPECT_EQ(module.Entry(QStringLiteral("KVEReads"))->Caption(), QStringLiteral("Reads"));
  auto* source = module.findChild<QLabel*>(QStringLiteral("LblSource"));
  ASSERT_NE(source, nullptr);
  EXPECT_NE(source->text(), QStringLiteral("Quelle"));  // the panel too stays as it is

  CLocalizer::LangTable().LoadFromText(QStringLiteral("[UCAcqTest]\n"
                                                      "KVEReads.Caption=Lesungen\n"
                                                      "KVEReads.NoSuchProperty=x\n"
                                                      "KVPShowDetails.Caption=Details zeigen\n"
                                                      "mnuCopyMethod.Caption=Methode kopieren\n"));
  module.LocalizeControl();
  EXPECT_EQ(module.Entry(QStringLiteral("KVEReads"))->Caption(), QStringLiteral("Lesungen"));
  EXPECT_EQ(module.ShowDetailsButton()->Caption(), QStringLiteral("Details zeigen"));
  EXPECT_EQ(module.CopyMethodAction()->text(), QStringLiteral("Methode kopieren"));
  EXPECT_EQ(source->text(), QStringLiteral("Quelle"));
}

// With an offline simulated instrument, the initialisation cover stays hidden. The identity holds
// four values: type, name, serial, and the last validation date as a date serial.
TEST_F(AcqFrameTest, UpdateConfigDisplayShowsAnOfflineInstrumentReadyAndFillsTheIdentity) {
  SLumSimSettings offline;
  offline.Offline = true;
  InstallInstrument(offline);
  UCAcqTest& module = Module();
  auto* cover = module.findChild<QFrame*>(QStringLiteral("FrmInit"));
  ASSERT_NE(cover, nullptr);
  EXPECT_TRUE(cover->isHidden());
  const CParamSet& identity = *module.Identity();
  ASSERT_EQ(identity.Count(), 4);
  EXPECT_EQ(identity.Def(1)->Caption(), QStringLiteral("Type"));
  EXPECT_EQ(identity.Def(4)->Caption(), QStringLiteral("Last validated"));
  EXPECT_EQ(identity.Def(4)->DataType(), CParamDef::TypeDate);
  EXPECT_EQ(identity.Value(1).ToString(), QStringLiteral("ZOLK"));
  EXPECT_EQ(identity.Value(2).ToString(), QStringLiteral("Bench QR6"));
  EXPECT_EQ(identity.Value(3).ToString(), QStringLiteral("QR6-0042"));
  EXPECT_EQ(identity.Value(4).ToSerialDate(), 45000);
}

// The user first sets AutoLamp to Off (choice index 1) and Reads to 50. ClearMethod then puts back
// the name "New Test", AutoLamp On and Reads 3.
TEST_F(AcqFrameTest, ClearMethodStartsANewMethodWithTheDefaults) {
  UCAcqTest& module = Module();
  module.Entry(QStringLiteral("KVEAutoLamp"))->UserChoose(1);
  module.Entry(QStringLiteral("KVEReads"))->SetValue(Variant(50.0));
  ASSERT_FALSE(module.AutoLamp());
  module.ClearMethod();
  EXPECT_EQ(module.MethodName(), QStringLiteral("New Test"));
  EXPECT_TRUE(module.AutoLamp());
  EXPECT_EQ(module.Entry(QStringLiteral("KVEAutoLamp"))->Value().ToString(), QStringLiteral("On"));
  EXPECT_EQ(module.Entry(QStringLiteral("KVEReads"))->Value().ToLong(), 3);
}

// Reads 0 does not hold, so UpdateMethod returns InvalidEntryError and the target still equals the
// untouched method. With Reads 4 and AutoLamp Off, UpdateMethod writes "Off" and the module's name
// "New Test". LoadMethod then shows the target's name "Kept" and its entries.
TEST_F(AcqFrameTest, UpdateMethodLeavesTheMethodAloneWhenTheEntriesDoNotHold) {
  UCAcqTest& module = Module();
  module.Entry(QStringLiteral("KVEReads"))->SetValue(Variant(0.0));
  CMethAcquis method;
  method.SetName(QStringLiteral("Kept"));
  auto target = std::static_pointer_cast<CMethAcquis>(method.CloneRecord());
  EXPECT_EQ(module.UpdateMethod(target), CMethodEntries::InvalidEntryError());
  EXPECT_TRUE(target->IsEqual(method));

  // Loading a method shows it, whatever the page showed.
  module.Entry(QStringLiteral("KVEReads"))->SetValue(Variant(4.0));
  module.Entry(QStringLiteral("KVEAutoLamp"))->UserChoose(1);
  ASSERT_EQ(module.UpdateMethod(target), 0);
  EXPECT_EQ(target->ParamValueOf(QStringLiteral("AutoLamp"), Variant()).ToString(), QStringLiteral("Off"));
  EXPECT_EQ(target->Name(), QStringLiteral("New Test"));
  module.ClearMethod();
  target->SetName(QStringLiteral("Kept"));
  ASSERT_EQ(module.LoadMethod(target), 0);
  EXPECT_EQ(module.MethodName(), QStringLiteral("Kept"));
  EXPECT_EQ(module.Entry(QStringLiteral("KVEReads"))->Value().ToLong(), 4);
  EXPECT_FALSE(module.AutoLamp());
}

// With zero result definitions, LoadAcqData returns SubscriptOutOfRange, but AcqData() still gives
// back the data.
TEST_F(AcqFrameTest, LoadAcqDataKeepsDataItCannotShow) {
  UCAcqTest& module = Module();
  auto method = std::make_shared<CMethAcquis>();
  ASSERT_EQ(module.UpdateMethod(method), 0);
  auto data = MeasuredData(*method, {QStringLiteral("R1")}, {});
  data->Method()->SetResultDefCount(0);  // no channel to show
  EXPECT_EQ(module.LoadAcqData(data), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(module.AcqData(), data);
}

// A module whose export of its first selected item fails.
class UCFailingExport : public UCAcqTest {
 public:
  using UCAcqTest::UCAcqTest;
  // Counts calls to ExportXDef. It is mutable because ExportXDef is const.
  mutable int Calls = 0;

 protected:
  // The first call throws TypeMismatch, and every later call defers to the base class. Only the
  // first item exported therefore fails.
  std::shared_ptr<CParamDef> ExportXDef() const override {
    if (++Calls == 1) throw KvError(PlatformError::TypeMismatch);
    return UCAcqTest::ExportXDef();
  }
};

// MeasuredData names its data "Data". With two standards and two samples, curve 3 is the prefixed
// "Data.S1". Storing 1.5 at standard 1's first point makes the R1 curve differ from the S1 curve.
TEST_F(AcqFrameTest, SelectedCurvesAreHandedAsPairsOfInformationAndCurve) {
  UCAcqTest& module = Module(true, false);  // names prefixed with the data's name
  auto method = std::make_shared<CMethAcquis>();
  ASSERT_EQ(module.UpdateMethod(method), 0);
  auto data = MeasuredData(*method, {QStringLiteral("R1"), QStringLiteral("R2")},
                           {QStringLiteral("S1"), QStringLiteral("S2")});
  // Standard 1 reads otherwise than sample 1 at its first point.
  data->StoreValues(1, 1, CAcqData::ResStandard, CVector(std::vector<double>{1.5}), 0);
  ASSERT_EQ(module.LoadAcqData(data), 0);
  KVGraph& graph = *module.Graph();
  ASSERT_EQ(graph.CurveCount(), 4);
  EXPECT_EQ(graph.CurveID(3), QStringLiteral("Data.S1"));

  auto infos = std::make_shared<CKeyedList>();
  auto curves = std::make_shared<CKeyedList>();
  infos->Add(QStringLiteral("0"), Variant(QStringLiteral("before")));
  // With nothing selected, the entry already in infos stays and curves stays empty.
  module.GetSelectedCurves(infos, curves);  // nothing selected
  EXPECT_EQ(infos->Count(), 1);
  EXPECT_EQ(curves->Count(), 0);

  // Curve 3 is selected first and curve 1 is added, yet R1 comes out before S1, in curve order.
  // Both info keys are the item number 1. X is Time 0, 1, 2, Y is Int, and only R1's first value
  // is 1.5.
  graph.SelectCurve(3);
  graph.SelectCurve(1, true);
  infos->Clear();
  module.GetSelectedCurves(infos, curves);
  ASSERT_EQ(infos->Count(), 2);
  ASSERT_EQ(curves->Count(), 2);
  // Standard 1 and sample 1 share the key; the lists pair by position.
  EXPECT_EQ(infos->Key(1), QStringLiteral("1"));
  EXPECT_EQ(infos->Key(2), QStringLiteral("1"));
  const auto r1 = curves->Item(1).ToObjectAs<CCurve>();
  const auto s1 = curves->Item(2).ToObjectAs<CCurve>();
  EXPECT_EQ(infos->Item(1).ToObjectAs<CParamSet>()->ValueOf(QStringLiteral("SampleID")).ToString(), QStringLiteral("R1"));
  EXPECT_EQ(r1->ID(), QStringLiteral("R1"));
  EXPECT_EQ(s1->ID(), QStringLiteral("S1"));  // the plain id, without the data's name
  EXPECT_EQ(s1->XDef()->ID(), QStringLiteral("Time"));
  EXPECT_EQ(s1->YDef()->ID(), QStringLiteral("Int"));
  EXPECT_EQ(s1->X()->Values(), std::vector<double>({0, 1, 2}));
  EXPECT_EQ(s1->Y()->Values(), std::vector<double>({11, 12, 13}));
  EXPECT_EQ(r1->Y()->Values(), std::vector<double>({1.5, 12, 13}));

  // A curve name in another letter case still matches.
  mModule.reset();
  mModule.reset(CAcqModuleBase::Make<UCAcqTest>(nullptr));
  mModule->SetupModule(UserConfig(true), Rights(true));
  ASSERT_EQ(mModule->LoadAcqData(data), 0);
  mModule->Graph()->SelectCurve(4);
  curves->Clear();
  infos->Clear();
  mModule->GetSelectedCurves(infos, curves);
  ASSERT_EQ(curves->Count(), 1);
  EXPECT_EQ(curves->Item(1).ToObjectAs<CCurve>()->ID(), QStringLiteral("S2"));
}

// Three curves are selected, and the export of the first one throws. Both lists then hold two
// entries, still paired by position, so each info's SampleID equals its curve's ID. R1 is missing
// from both lists, and R2 comes first.
TEST_F(AcqFrameTest, AFailingItemLeavesBothListsWithoutIt) {
  std::unique_ptr<UCFailingExport> module(CAcqModuleBase::Make<UCFailingExport>(nullptr));
  module->SetupModule(UserConfig(true), Rights(true));
  module->SetInstrument(1, mInfo);
  module->UpdateConfigDisplay();
  module->ClearMethod();
  auto method = std::make_shared<CMethAcquis>();
  ASSERT_EQ(module->UpdateMethod(method), 0);
  auto data = MeasuredData(*method, {QStringLiteral("R1"), QStringLiteral("R2")}, {QStringLiteral("S1")});
  ASSERT_EQ(module->LoadAcqData(data), 0);
  for (int curve = 1; curve <= 3; ++curve) module->Graph()->SelectCurve(curve, true);

  auto infos = std::make_shared<CKeyedList>();
  auto curves = std::make_shared<CKeyedList>();
  module->GetSelectedCurves(infos, curves);
  ASSERT_EQ(infos->Count(), 2);
  ASSERT_EQ(curves->Count(), 2);
  for (int32_t i = 1; i <= 2; ++i) {
    EXPECT_EQ(infos->Item(i).ToObjectAs<CParamSet>()->ValueOf(QStringLiteral("SampleID")).ToString(),
              curves->Item(i).ToObjectAs<CCurve>()->ID());
  }
  EXPECT_EQ(curves->Item(1).ToObjectAs<CCurve>()->ID(), QStringLiteral("R2"));
}

// "REPORT" ToTable leaves the graph shown. "graph" in lower case switches to the table. A command
// written as "ToGraph=True" for "TABLE" brings the graph back.
TEST_F(AcqFrameTest, HandleMenuCommandReachesTheViewOfItsType) {
  UCAcqTest& module = Module();
  QString command = QStringLiteral("ToTable");
  module.HandleMenuCommand(QStringLiteral("REPORT"), command);
  EXPECT_TRUE(module.GraphShown());
  module.HandleMenuCommand(QStringLiteral("graph"), command);
  EXPECT_FALSE(module.GraphShown());
  command = QStringLiteral("ToGraph=True");
  module.HandleMenuCommand(QStringLiteral("TABLE"), command);
  EXPECT_TRUE(module.GraphShown());
}

// ReleaseExtender removes the panel's event sink. After that, the method entries return
// ObjectRequired from EntriesToMethod and null from ResultDefs, and pressing then releasing the
// show-details button no longer shows the details.
TEST_F(AcqFrameTest, ReleaseExtenderCutsThePanelAndTheMethodEntries) {
  UCAcqTest& module = Module();
  ASSERT_TRUE(module.PanelControl()->HasEventSink());
  module.ReleaseExtender();
  EXPECT_FALSE(module.PanelControl()->HasEventSink());
  CMethAcquis method;
  EXPECT_EQ(module.MethodEntries().EntriesToMethod(method), PlatformError::ObjectRequired);
  EXPECT_EQ(module.MethodEntries().ResultDefs(), nullptr);
  // The page's handlers no longer act.
  module.ShowDetailsButton()->Press();
  module.ShowDetailsButton()->Release();
  EXPECT_FALSE(module.DetailsShown());
}

}  // namespace
