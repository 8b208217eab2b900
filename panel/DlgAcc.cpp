/*
 * Builds the accessory dialog's six pages: stirrer, four-cell changer, sipper, Peltier holder,
 * autosampler and plate reader. Each page is a frame of the CPanelDlg base. LoadValues fills the
 * page that Setup chose, from the panel's setup, from the configuration's holder definitions or
 * from fixed defaults. The user's list choices and button clicks each run one instrument command
 * sequence through RunInstAction, which keeps the dialog busy while it runs and shows the first
 * failure. A tray or plate file loaded here replaces the holder definition in the configuration,
 * and the tray and plate moves read their coordinates from that holder geometry.
 */
#include "DlgAcc.h"

#include <QGroupBox>
#include <QPushButton>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "panel/PanelHolderFile.h"
#include "panel/PanelInst.h"
#include "panel/PanelLook.h"
#include "panel/UCZOLK.h"
#include "platform/Desktop.h"
#include "holders/CHolder.h"
#include "holders/StirrerWords.h"

namespace {

// Design sizes in twips. Page n takes height kAccFrameHeights[n - 1], so the six entries match the
// six frames of this kind of dialog.
constexpr int kAccFrameWidth = 2745;
constexpr int kAccFrameHeights[] = {645, 1155, 1995, 1485, 3705, 1605};

// Names of the configuration properties that hold the tray and plate definitions. LoadValues reads
// them, and LoadHolderFile writes them.
const QString kTrayDefKey = PanelHolderFile::DefinitionKey(PanelHolderFile::EKind::Tray);
const QString kPlateDefKey = PanelHolderFile::DefinitionKey(PanelHolderFile::EKind::Plate);

// One assignment of LoadValues: a setup item or configuration property
// that is missing, or a text that does not read, leaves the entry as it
// was and the next assignment runs.
template <class F> void AccAssign(F&& pAssign) {
  try {
    pAssign();
  } catch (const KvError&) {
  }
}

// Every action button has the same height of 375 twips; only its place and width vary.
KVButton* AccButton(QWidget* pParent, const char* pName, const QString& pCaption, int pLeft, int pTop, int pWidth) {
  auto* button = new KVButton(pParent);
  button->setObjectName(QLatin1String(pName));
  button->SetCaption(pCaption);
  CTwips::Place(button, pLeft, pTop, pWidth, 375);
  return button;
}

// Not auto-default, so Enter in the dialog does not open a file chooser through a focused ".."
// button.
QPushButton* AccLoadButton(QWidget* pParent, const char* pName, int pLeft, int pTop) {
  auto* button = new QPushButton(QStringLiteral(".."), pParent);
  button->setObjectName(QLatin1String(pName));
  button->setAutoDefault(false);
  CTwips::Place(button, pLeft, pTop, 315, 315);
  return button;
}

// A number entry's value for a command; the entry was found valid.
double AccNumber(const KVEntry& pEntry) { return pEntry.Value().ToDouble(); }

// A number as the instrument reads it: "." as decimal point, whatever the
// display language.
QString AccCmdNumber(double pValue, const QString& pFormat = QString()) {
  // kStoredForm keeps the decimal point fixed; an empty pFormat leaves the layout to CConvert's
  // default.
  return CConvert::FormatDouble(pValue, pFormat, CConvert::kStoredForm);
}

}  // namespace

// The frames are sized before the pages are built, so the arrangement has their heights when Setup
// first shows a page.
DlgAcc::DlgAcc(QWidget* pParent) : CPanelDlg(EPanelDlg::Acc, pParent) {
  for (int32_t n = 1; n <= FrameCount(); ++n) SetFrameSize(n, kAccFrameWidth, kAccFrameHeights[n - 1]);
  CreatePages();
}

// Creates every control once; the dialog is only hidden between uses, so the controls and their
// values persist.
void DlgAcc::CreatePages() {
  const QString stirrerChoices = StirrerWords::List();
  const int list = KVEntry::CtrlChoiceList;
  const int text = KVEntry::TypeText;
  const int whole = KVEntry::TypeWhole;

  // Page 1: the stirrer of the cell holder.
  QGroupBox* page = Dlg(1);
  mStirrer = KVEntry::Create(page, {.Name = "KVEStirrer", .Caption = QStringLiteral("Stirrer"), .DataType = text,
                                    .CtrlType = list, .Range = stirrerChoices, .Left = 120, .Top = 190, .Width = 2445,
                                    .Height = 345, .LabelWidth = 1600});

  // Page 2: the four-cell changer.
  page = Dlg(2);
  m4CellStirrer = KVEntry::Create(page, {.Name = "KVE4CellStirrer", .Caption = QStringLiteral("Stirrer"),
                                         .DataType = text, .CtrlType = list, .Range = stirrerChoices, .Left = 120,
                                         .Top = 210, .Width = 2445, .Height = 345, .LabelWidth = 1600});
  mPos = KVEntry::Create(page, {.Name = "KVEPos", .Caption = QStringLiteral("Position"), .DataType = text,
                                .CtrlType = list, .Range = QStringLiteral("{1;2;3;4}"), .Left = 120, .Top = 675,
                                .Width = 2445, .Height = 345, .LabelWidth = 1600});

  // Page 3: the sipper.
  page = Dlg(3);
  const QString seconds = QStringLiteral("s");
  const QString notNegative = QStringLiteral(">=0");
  mSipPumpTime = KVEntry::Create(page, {.Name = "KVESipPumpTime", .Caption = QStringLiteral("Pump time"),
                                        .DataType = whole, .Range = notNegative, .Unit = seconds, .Left = 90,
                                        .Top = 165, .Width = 2445, .LabelWidth = 1600});
  mSipDelayTime = KVEntry::Create(page, {.Name = "KVESipDelayTime", .Caption = QStringLiteral("Delay time"),
                                         .DataType = whole, .Range = notNegative, .Unit = seconds, .Left = 90,
                                         .Top = 495, .Width = 2445, .LabelWidth = 1600});
  mSipPurgeTime = KVEntry::Create(page, {.Name = "KVESipPurgeTime", .Caption = QStringLiteral("Purge Time"),
                                         .DataType = whole, .Range = notNegative, .Unit = seconds, .Left = 90,
                                         .Top = 825, .Width = 2445, .LabelWidth = 1600});
  // The direction of the purge step.
  mSipPurgeBack = KVEntry::Create(page, {.Name = "KVESipPurgeBack", .Caption = QStringLiteral("Back"),
                                         .DataType = KVEntry::TypeBoolean, .CtrlType = KVEntry::CtrlCheckBox,
                                         .Left = 1680, .Top = 1140, .Width = 645, .LabelWidth = 500,
                                         .BoldLabel = true, .LeftAligned = false});
  mRunSipper = AccButton(page, "KVBRunSipper", QStringLiteral("Run Cyle"), 90, 1500, 2475);

  // Page 4: the Peltier cell holder.
  page = Dlg(4);
  mPeltStirrer = KVEntry::Create(page, {.Name = "KVEPeltStirrer", .Caption = QStringLiteral("Stirrer"),
                                        .DataType = text, .CtrlType = list, .Range = stirrerChoices, .Left = 120,
                                        .Top = 240, .Width = 2445, .Height = 345, .LabelWidth = 1600});
  mPeltTemp = KVEntry::Create(page, {.Name = "KVEPeltTemp", .Caption = QStringLiteral("Temperature"),
                                     .DataType = KVEntry::TypeNumber, .Unit = QStringLiteral("°C"),
                                     .Format = QStringLiteral("0.0"), .Left = 120, .Top = 630, .Width = 2415,
                                     .Height = 345, .LabelWidth = 1600});
  mPeltTemp->setFont(PanelLook::Font(9.75));
  mSetPeltTemp = AccButton(page, "KVBSetPeltTemp", QStringLiteral("Set Temperature"), 90, 1020, 2475);

  // Page 5: the autosampler.
  page = Dlg(5);
  mTrayID = KVEntry::Create(page, {.Name = "KVETrayID", .Caption = QStringLiteral("Tray"), .DataType = text,
                                   .Left = 60, .Top = 210, .Width = 2145, .LabelWidth = 600, .Locked = true});
  mLoadTray = AccLoadButton(page, "KVBLoadTray", 2190, 210);
  mTrayPos = KVEntry::Create(page, {.Name = "KVETrayPos", .Caption = QStringLiteral("Pos."), .DataType = text,
                                    .CtrlType = list, .Left = 60, .Top = 600, .Width = 1575, .Height = 375,
                                    .LabelWidth = 600});
  mASUp = KVEntry::Create(page, {.Name = "KVEASUp", .DataType = text, .CtrlType = list,
                                 .Range = QStringLiteral("{Up;Down}"), .Left = 1560, .Top = 600, .Width = 975,
                                 .Height = 345, .LabelWidth = 100});
  // The needle starts up, as the instrument starts.
  mASUp->SetValue(Variant(QStringLiteral("Up")));
  // Entry points at the member pointer, so the loop below sets mASPumpSpeed and the other members
  // directly.
  struct SASNumber {
    KVEntry** Entry;
    const char* Name;
    const char* Caption;
    const char* Unit;
    const char* Range;
    int Top;
  };
  // The speed is limited to 20 to 120 rpm; the times only to not negative, in seconds.
  const SASNumber asNumbers[] = {
      {&mASPumpSpeed, "KVEASPumpSpeed", "Pump speed", "rpm", "[20;120]", 1200},
      {&mASPumpTime, "KVEASPumpTime", "Pump time", "s", ">=0", 1530},
      {&mASDelayTime, "KVEASDelayTime", "Delay time", "s", ">=0", 1860},
      {&mASPurgeTime, "KVEASPurgeTime", "Return sample", "s", ">=0", 2190},
      {&mASRinseTime, "KVEASRinseTime", "Rinse", "s", ">=0", 2520},
      {&mASDryTime, "KVEASDryTime", "Dry", "s", ">=0", 2850},
  };
  // Labels narrower than at design (1700), so that a speed of 100 is not
  // cut off beside "rpm" in the fonts the project installs.
  for (const SASNumber& n : asNumbers) {
    *n.Entry = KVEntry::Create(page, {.Name = n.Name, .Caption = QLatin1String(n.Caption), .DataType = whole,
                                      .Range = QLatin1String(n.Range), .Unit = QLatin1String(n.Unit), .Left = 120,
                                      .Top = n.Top, .Width = 2415, .LabelWidth = 1350});
  }
  mRunAS = AccButton(page, "KVBRunAS", QStringLiteral("Run Cyle"), 90, 3240, 2355);

  // Page 6: the plate reader.
  page = Dlg(6);
  mPlateID = KVEntry::Create(page, {.Name = "KVEPlateID", .Caption = QStringLiteral("Plate"), .DataType = text,
                                    .Left = 120, .Top = 240, .Width = 2115, .LabelWidth = 600, .Locked = true});
  mLoadPlate = AccLoadButton(page, "KVBLoadPlate", 2220, 240);
  mPlatePos = KVEntry::Create(page, {.Name = "KVEPlatePos", .Caption = QStringLiteral("Position"), .DataType = text,
                                     .CtrlType = list, .Left = 120, .Top = 660, .Width = 2445, .Height = 375,
                                     .LabelWidth = 1500});
  mDatum = AccButton(page, "KVBDatum", QStringLiteral("Datum"), 120, 1110, 1125);
  mPark = AccButton(page, "KVBPark", QStringLiteral("Park"), 1440, 1110, 1125);

  // The actions. A value written by code never notifies, so only the
  // user's choices act on the instrument.
  connect(mStirrer, &KVEntry::ItemChosen, this, [this] { SendStirrer(*mStirrer); });
  // All three stirrer lists send the same "Stirrer" property, each with its own chosen word.
  connect(m4CellStirrer, &KVEntry::ItemChosen, this, [this] { SendStirrer(*m4CellStirrer); });
  connect(mPeltStirrer, &KVEntry::ItemChosen, this, [this] { SendStirrer(*mPeltStirrer); });
  // The chosen position text, "1" to "4", goes to the changer unchanged.
  connect(mPos, &KVEntry::ItemChosen, this, [this] {
    RunInstAction([this](CPanelInst& inst) {
      CErrorService::Check(inst.SendProperty(QStringLiteral("Changer.Pos"), mPos->ValueText()), QStringLiteral("*"));
    });
  });
  connect(mSetPeltTemp, &KVButton::Clicked, this, [this] { SetPeltierTemp(); });
  connect(mRunSipper, &KVButton::Clicked, this, [this] { RunSipper(); });
  connect(mRunAS, &KVButton::Clicked, this, [this] { RunSampler(); });
  connect(mASUp, &KVEntry::ItemChosen, this, [this] { MoveNeedle(); });
  connect(mTrayPos, &KVEntry::ItemChosen, this, [this] { MoveTray(); });
  connect(mPlatePos, &KVEntry::ItemChosen, this, [this] { MovePlate(); });
  // Datum and Park are synchronous plate-reader commands, so the dialog stays busy until the
  // instrument answers.
  connect(mDatum, &KVButton::Clicked, this, [this] {
    RunInstAction([](CPanelInst& inst) {
      CErrorService::Check(inst.ExecCommandSynch(QStringLiteral("Reset WPR")), QStringLiteral("*"));
    });
  });
  connect(mPark, &KVButton::Clicked, this, [this] {
    RunInstAction([](CPanelInst& inst) {
      CErrorService::Check(inst.ExecCommandSynch(QStringLiteral("Park WPR")), QStringLiteral("*"));
    });
  });
  // false chooses the tray (autosampler page), true the plate (plate reader page).
  connect(mLoadTray, &QPushButton::clicked, this, [this] { LoadHolderFile(false); });
  connect(mLoadPlate, &QPushButton::clicked, this, [this] { LoadHolderFile(true); });
}

// Without a panel or with instrument access disabled, no entry changes, and every page keeps what
// it showed last time.
void DlgAcc::LoadValues() {
  if (!Panel() || !Panel()->InstAccessEnabled()) return;
  // Throws InvalidCall for a missing setup or key; the AccAssign around each use swallows it.
  const auto setupValue = [this](const char* pKey) -> Variant {
    const std::shared_ptr<CParamSet> setup = Panel()->SetupRef();
    if (!setup || setup->IndexOf(QLatin1String(pKey)) <= 0) throw KvError(PlatformError::InvalidCall);
    return setup->ValueOf(QLatin1String(pKey));
  };
  // StirrerWords::Choice maps the setup's stirrer word to an item of the list; an empty result
  // means no item matches, so the list is left as it was.
  const auto showStirrer = [&](KVEntry& pList) {
    AccAssign([&] {
      const QString choice = StirrerWords::Choice(pList, setupValue("Stirrer").ToString());
      if (choice.isEmpty()) throw KvError(PlatformError::InvalidCall);
      pList.SetValue(Variant(choice));
    });
  };
  // A holder definition of the configuration; a missing or unreadable one
  // leaves the empty holder of this Setup.
  const auto defineHolder = [this](const QString& pKey, KVEntry& pName, KVEntry& pPositions) {
    AccAssign([&] {
      if (Config().Props()->IndexOf(pKey) <= 0) throw KvError(PlatformError::InvalidCall);
      Holder().Define(Config().Prop(pKey).ToString());
    });
    AccAssign([&] { pName.SetValue(Variant(Holder().Name())); });
    AccAssign([&] { pPositions.SetRange(Holder().PosRange()); });
  };

  // Each page sets only its own controls; the pages not shown are left untouched.
  switch (Page()) {
    case 1: showStirrer(*mStirrer); break;
    case 2: break;  // the changer keeps the choices of the last use
    case 3:
      // The sipper always starts from fixed defaults of 5, 0 and 0 seconds with purge forward; the
      // setup is not read.
      AccAssign([&] { mSipPumpTime->SetValue(Variant(5.0)); });
      AccAssign([&] { mSipDelayTime->SetValue(Variant(0.0)); });
      AccAssign([&] { mSipPurgeTime->SetValue(Variant(0.0)); });
      AccAssign([&] { mSipPurgeBack->SetValue(Variant(false)); });
      break;
    case 4:
      // The temperature comes from the setup's TempSet. A missing item keeps the old value, but
      // the stirrer is still loaded.
      AccAssign([&] { mPeltTemp->SetValue(setupValue("TempSet")); });
      showStirrer(*mPeltStirrer);
      break;
    case 5: {
      defineHolder(kTrayDefKey, *mTrayID, *mTrayPos);
      // Fixed defaults; a speed of 100 lies inside the entry's [20;120] range.
      const std::pair<KVEntry*, double> defaults[] = {{mASPumpSpeed, 100}, {mASPumpTime, 5}, {mASDelayTime, 0},
                                                      {mASPurgeTime, 0},   {mASRinseTime, 0}, {mASDryTime, 0}};
      // A pair, not a structured binding, goes into the lambda: the fuzz
      // build's compiler cannot capture a binding.
      for (const auto& item : defaults) AccAssign([&item] { item.first->SetValue(Variant(item.second)); });
      break;
    }
    case 6: defineHolder(kPlateDefKey, *mPlateID, *mPlatePos); break;
    default: break;
  }
}

// Ignored while busy. The error line is cleared first, so a message left from an earlier failure
// does not stay.
void DlgAcc::LoadHolderFile(bool pPlate) {
  if (IsBusy()) return;
  KVEntry& name = pPlate ? *mPlateID : *mTrayID;
  KVEntry& positions = pPlate ? *mPlatePos : *mTrayPos;
  CAppServices::ShowError(QString());
  try {
    using PanelHolderFile::EKind;
    // A false result ends the load with the name, the range and the configuration unchanged.
    if (!PanelHolderFile::Load(pPlate ? EKind::Plate : EKind::Tray, this, Holder())) return;
    // Only a file that read to the end reaches the page and the
    // configuration; the panel hands the change on when the dialog closes.
    name.SetValue(Variant(Holder().Name()));
    // The definition is written under the same key that LoadValues reads, so the next Setup of
    // this page defines the loaded holder again.
    Config().SetProp(pPlate ? kPlateDefKey : kTrayDefKey, Variant(Holder().Definition()));
    positions.SetRange(Holder().PosRange());
  } catch (const KvError& e) {
    // A failure while reading or writing shows its error text; the dialog stays open.
    CAppServices::ShowError(CErrorService::ErrorText(e.Number()));
  }
}

// pList is captured by reference and read when the action runs; StirrerWords::Word turns the shown
// choice into the word sent.
void DlgAcc::SendStirrer(const KVEntry& pList) {
  RunInstAction([&pList](CPanelInst& inst) {
    CErrorService::Check(inst.SendProperty(QStringLiteral("Stirrer"), StirrerWords::Word(pList)), QStringLiteral("*"));
  });
}

// An entry that does not pass its own check sends nothing and shows no error.
void DlgAcc::SetPeltierTemp() {
  if (!mPeltTemp->IsValid()) return;
  RunInstAction([this](CPanelInst& inst) {
    // The stored form: a decimal comma of the display never reaches the
    // instrument.
    CErrorService::Check(inst.SendProperty(QStringLiteral("TempSet"), mPeltTemp->ValueText()), QStringLiteral("*"));
  });
}

// The shown position name is looked up in the current holder, and its X and Y are sent with two
// decimals, separated by ';'.
void DlgAcc::MovePlate() {
  RunInstAction([this](CPanelInst& inst) {
    const int32_t pos = Holder().PosIndex(mPlatePos->Value().ToString());
    CErrorService::Check(inst.ExecCommandSynch(QStringLiteral("SetM WPR.Pos=") +
                                               AccCmdNumber(Holder().PosX(pos), QStringLiteral("0.00")) +
                                               QLatin1Char(';') +
                                               AccCmdNumber(Holder().PosY(pos), QStringLiteral("0.00"))),
                         QStringLiteral("*"));
  });
}

// Index 1 is the first item of "{Up;Down}", so "Up" raises the needle. Any other choice lowers it
// to the depth of the tray position shown now.
void DlgAcc::NeedleAsShown(CPanelInst& pInst) {
  if (CStringUtil::IndexOfItem(mASUp->Value().ToString(), mASUp->Range()) == 1) {
    CErrorService::Check(pInst.ExecCommandSynch(QStringLiteral("Set AS.Up")), QStringLiteral("*"));
    return;
  }
  const int32_t pos = Holder().PosIndex(mTrayPos->Value().ToString());
  CErrorService::Check(pInst.ExecCommandSynch(QStringLiteral("Set AS.Down=") + AccCmdNumber(Holder().PosDepth(pos))),
                       QStringLiteral("*"));
}

void DlgAcc::MoveNeedle() {
  RunInstAction([this](CPanelInst& inst) { NeedleAsShown(inst); });
}

// The needle is raised before the tray moves. After the move, NeedleAsShown lowers it again only
// when the list shows "Down".
void DlgAcc::MoveTray() {
  RunInstAction([this](CPanelInst& inst) {
    const int32_t pos = Holder().PosIndex(mTrayPos->Value().ToString());
    CErrorService::Check(inst.ExecCommandSynch(QStringLiteral("Set AS.Up")), QStringLiteral("*"));
    CErrorService::Check(inst.ExecCommandSynch(QStringLiteral("Set AS.Pos=") +
                                               AccCmdNumber(Holder().PosX(pos), QStringLiteral("0.00")) +
                                               QLatin1Char(';') +
                                               AccCmdNumber(Holder().PosY(pos), QStringLiteral("0.00"))),
                         QStringLiteral("*"));
    // The needle ends where the needle list shows it.
    NeedleAsShown(inst);
  });
}

// Only the three times are checked; the Back check box always gives a Boolean.
void DlgAcc::RunSipper() {
  if (!mSipPumpTime->IsValid() || !mSipDelayTime->IsValid() || !mSipPurgeTime->IsValid()) return;
  RunInstAction([this](CPanelInst& inst) {
    RunSipperCycle(inst, AccNumber(*mSipPumpTime), AccNumber(*mSipDelayTime), AccNumber(*mSipPurgeTime),
                   mSipPurgeBack->Value().ToBool());
  });
}

// Example: pump 5, delay 0, purge 2 with Back set sends "Set Sipper.Pump=5.0;Pump" and then "Set
// Sipper.Pump=2.0;Purge". A zero delay or purge skips its step. Each Check throws on failure,
// which ends the cycle.
void DlgAcc::RunSipperCycle(CPanelInst& pInst, double pPumpTime, double pDelayTime, double pPurgeTime, bool pBack) {
  CErrorService::Check(pInst.ExecCommandAsynch(QStringLiteral("Set Sipper.Pump=") +
                                               AccCmdNumber(pPumpTime, QStringLiteral("0.0")) +
                                               QStringLiteral(";Pump")),
                       QStringLiteral("*"));
  // The wait returns early once an abort is raised, and the purge step still follows.
  if (pDelayTime > 0) CAppServices::WaitUnlessAborted(pDelayTime);
  if (pPurgeTime > 0) {
    CErrorService::Check(pInst.ExecCommandAsynch(QStringLiteral("Set Sipper.Pump=") +
                                                 AccCmdNumber(pPurgeTime, QStringLiteral("0.0")) +
                                                 (pBack ? QStringLiteral(";Purge") : QStringLiteral(";Pump"))),
                         QStringLiteral("*"));
  }
}

// The first invalid entry ends the run, and nothing is sent. The tray position is not checked
// here.
void DlgAcc::RunSampler() {
  for (KVEntry* entry : {mASPumpSpeed, mASPumpTime, mASDelayTime, mASPurgeTime, mASRinseTime, mASDryTime}) {
    if (!entry->IsValid()) return;
  }
  RunInstAction([this](CPanelInst& inst) {
    CErrorService::Check(RunSamplerCycle(inst, Holder().PosIndex(mTrayPos->Value().ToString()), AccNumber(*mASPumpSpeed),
                                         AccNumber(*mASPumpTime), AccNumber(*mASDelayTime), AccNumber(*mASPurgeTime),
                                         AccNumber(*mASRinseTime), AccNumber(*mASDryTime)),
                         QStringLiteral("*"));
  });
}

// Returns the number of the first failure instead of raising it, and 0 when every step ran;
// RunSampler passes that number to Check, so it is shown the same way. The steps run in order:
// needle into the sample, pump, wait, return the sample (Purge), rinse, dry. Steps sent before a
// failure are not undone.
int32_t DlgAcc::RunSamplerCycle(CPanelInst& pInst, int32_t pPos, double pSpeed, double pPumpTime, double pDelayTime,
                                double pReturnTime, double pRinseTime, double pDryTime) {
  const auto run = [&pInst](const QString& pCmd) { CErrorService::Check(pInst.ExecCommandAsynch(pCmd), QStringLiteral("*")); };
  // Each pump command carries speed;seconds;direction, all in the stored number form.
  const auto pump = [&](double pSeconds, const char* pWay) {
    run(QStringLiteral("Run AS.Pump=") + AccCmdNumber(pSpeed) + QLatin1Char(';') + AccCmdNumber(pSeconds) +
        QLatin1Char(';') + QLatin1String(pWay));
  };
  // Raise, move, lower: the needle is always up while the tray moves to pPlace.
  const auto needleInto = [&](int32_t pPlace) {
    run(QStringLiteral("Set AS.Up"));
    run(QStringLiteral("Set AS.Pos=") + AccCmdNumber(Holder().PosX(pPlace)) + QLatin1Char(';') +
        AccCmdNumber(Holder().PosY(pPlace)));
    run(QStringLiteral("Set AS.Down=") + AccCmdNumber(Holder().PosDepth(pPlace)));
  };
  try {
    needleInto(pPos);
    pump(pPumpTime, "Pump");
    if (pDelayTime > 0) CAppServices::WaitUnlessAborted(pDelayTime);
    // A return time of 0 leaves the sample in the line.
    if (pReturnTime > 0) pump(pReturnTime, "Purge");
    // The rinse position of the tray loaded now: every holder reader sets
    // it from the tray's own positions.
    const auto rinse = static_cast<int32_t>(Holder().RinsePos());
    if (pRinseTime > 0 && rinse > 0) {
      needleInto(rinse);
      pump(pRinseTime, "Pump");
    }
    // Drying pumps with the needle raised, so air is drawn through the line.
    if (pDryTime > 0) {
      run(QStringLiteral("Set AS.Up"));
      pump(pDryTime, "Pump");
    }
  } catch (const KvError& e) {
    // Catches only KvError; the failing step's number becomes the result.
    return e.Number();
  }
  return 0;
}
