/*
 * Drives the tray autosampler. The constructor lays out the tray ID field, a load button and a
 * frame of six pump entries, and it hands the built-in tray text to the holder view. The six
 * entries pair by index with kTrayPumpKeys to clear, load and store a method, and the holder's
 * current definition is stored with them. A run calls PrepareSample, which marks the place, moves
 * the needle there and pumps the sample in, and then ReleaseSample, which pumps it back, rinses,
 * dries and clears the mark.
 */
#include "UCAutosampler.h"

#include <QFrame>

#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"
#include "sampleprep/SamplePrepFct.h"
#include "holders/CHolder.h"
#include "holders/HolderDefinitionKeys.h"
#include "holders/UCHolder.h"

namespace {
// The method keys of the pump and their defaults, in the order they are
// stored.
struct STrayPumpKey {
  const char* Key;
  double Default;
};
// Index i here must match index i of the entries arrays in ClearMethod, DisplayMethod and
// UpdateMethod: speed, pump, delay, purge, rinse, dry. Reordering either side pairs a field with
// another key and default.
constexpr STrayPumpKey kTrayPumpKeys[] = {{"PumpSpeed", 100}, {"PumpTime", 5},  {"DelayTime", 0},
                                          {"PurgeTime", 0},   {"RinseTime", 0}, {"DryTime", 0}};

// The rows of the tray's columns, and the columns after the first.
constexpr double kTrayRows[] = {10, 43, 77, 111, 144, 178, 212};
// Eight columns of seven rows give 56 places, and the first column's six bring the built-in tray
// to 62 sample places.
constexpr double kTrayColumns[] = {38, 70, 117, 149, 181, 228, 260, 292};
constexpr double kTrayRadius = 15;
constexpr double kRinseRadius = 5;
constexpr double kTrayDepth = 145;
// Narrower than at design (1600), so that a speed of 100 is not cut off
// beside "rpm" in the fonts the project installs.
constexpr int kPumpLabelWidth = 1350;
}  // namespace

const QString UCAutosampler::kProgID = QStringLiteral("ZOLKSamplePrep.UCAutosampler");

UCAutosampler::UCAutosampler(QWidget* pParent)
    : CMultiPosSampler(QStringLiteral("UCAutosampler"), 7755, 4005,
                       SViewDesign{QRect(2940, 0, 4695, 3795), EViewSizing::Stretch, 35, 25, 360, 280,
                                   DefaultTrayDefinition()},
                       pParent) {
  mTrayID = KVEntry::Create(this, {.Name = "KVETrayID", .Caption = QStringLiteral("Tray ID"), .DataType = 4, .Left = 330,
                            .Top = 990, .Width = 2115, .LabelWidth = 785});
  // The name of the tray shown; typing another one would change nothing.
  mTrayID->SetLocked(true);
  // This is read after the base constructor has set up the holder view, so the name of that holder
  // shows from the start.
  mTrayID->SetValue(Variant(Holder().HolderName()));
  mLoadTray = new KVButton(this);
  mLoadTray->setObjectName(QStringLiteral("KVBLoadTray"));
  mLoadTray->SetCaption(QStringLiteral(".."));
  CTwips::Place(mLoadTray, 2460, 990, 270, 345);
  connect(mLoadTray, &KVButton::Clicked, this, [this] { LoadDescriptionFile(EDescFile::Tray, *mTrayID); });

  mTraySetup = new QFrame(this);
  mTraySetup->setObjectName(QStringLiteral("PnlTraySetup"));
  mTraySetup->setFrameShape(QFrame::NoFrame);
  QPalette palette = mTraySetup->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  mTraySetup->setPalette(palette);
  CTwips::Place(mTraySetup, 240, 1560, 2475, 2115);
  auto time = [this](const char* pName, const char* pCaption, int pTop, const char* pRange, const char* pUnit) {
    return KVEntry::Create(mTraySetup, {.Name = pName, .Caption = QString::fromLatin1(pCaption), .DataType = 3,
                                 .Range = QString::fromLatin1(pRange), .Unit = QString::fromLatin1(pUnit),
                                 .Left = 120, .Top = pTop, .Width = 2295, .LabelWidth = kPumpLabelWidth});
  };
  mPumpSpeed = time("KVEASPumpSpeed", "Pump speed", 45, "[20;120]", "rpm");
  mPumpTime = time("KVEASPumpTime", "Pump time", 375, ">=0", "s");
  mDelayTime = time("KVEASDelayTime", "Delay time", 690, ">=0", "s");
  mPurgeTime = time("KVEASPurgeTime", "Return Sample", 1015, ">=0", "s");
  mRinseTime = time("KVEASRinseTime", "Rinse", 1350, ">=0", "s");
  mDryTime = time("KVEASDryTime", "Dry", 1695, ">=0", "s");
  // This must come after all six entries exist, because ClearMethod writes a default into each
  // one; it also empties the holder's samples.
  ClearMethod();
}

// Writes one colon-separated line per place, ID:x:y:radius:depth:allow-sample, ending in a
// newline, with the depth always kTrayDepth.
QString UCAutosampler::TrayPositionLine(const QString& pID, double pX, double pY, double pRadius, bool pAllowSample) {
  return pID + QLatin1Char(':') + CConvert::FormatDouble(pX) + QLatin1Char(':') + CConvert::FormatDouble(pY) +
         QLatin1Char(':') + CConvert::FormatDouble(pRadius) + QLatin1Char(':') + CConvert::FormatDouble(kTrayDepth) +
         QLatin1Char(':') + CConvert::FormatBool(pAllowSample) + QLatin1Char('\n');
}

// The first column starts one row down: its top place is the rinse station,
// a large unnamed circle with the small "rinse" place inside.
QString UCAutosampler::DefaultTrayDefinition() {
  QString desc = QStringLiteral("TrayG63\n64:-1:-1\n");
  desc += TrayPositionLine(QString(), 6, 10, kTrayRadius, false);
  desc += TrayPositionLine(QStringLiteral("rinse"), 9, 13, kRinseRadius, false);
  // IDs run on from one loop into the next. The first column takes 1 to 6, because row 0 there is
  // the rinse frame at y 10, and the other eight columns take 7 to 62, each column top to bottom.
  int id = 1;
  for (size_t row = 1; row < std::size(kTrayRows); ++row)
    desc += TrayPositionLine(CConvert::FormatLong(id++), 6, kTrayRows[row], kTrayRadius, true);
  for (double x : kTrayColumns)
    for (double y : kTrayRows) desc += TrayPositionLine(CConvert::FormatLong(id++), x, y, kTrayRadius, true);
  return desc;
}

int32_t UCAutosampler::SetupRights(bool pAllowEdit) {
  mTrayID->setVisible(pAllowEdit);
  mLoadTray->setVisible(pAllowEdit);
  mTraySetup->setVisible(pAllowEdit);
  return 0;
}

void UCAutosampler::EnableFields(bool pEnabled) {
  mTrayID->setEnabled(pEnabled);
  mLoadTray->setEnabled(pEnabled);
  mTraySetup->setEnabled(pEnabled);
}

int32_t UCAutosampler::ClearMethod() {
  Holder().ClearSamples();
  KVEntry* entries[] = {mPumpSpeed, mPumpTime, mDelayTime, mPurgeTime, mRinseTime, mDryTime};
  // The defaults by index are speed 100, pump time 5 and 0 for the other four; the tray definition
  // is not reset.
  for (size_t i = 0; i < std::size(entries); ++i) entries[i]->SetValue(Variant(kTrayPumpKeys[i].Default));
  return 0;
}

int32_t UCAutosampler::DisplayMethod(const CMethAcquis& pMethod) {
  // Whatever is raised inside the block comes back as the answered status instead of reaching the
  // host.
  return SamplePrepFct::Trapped([&] {
    KVEntry* entries[] = {mPumpSpeed, mPumpTime, mDelayTime, mPurgeTime, mRinseTime, mDryTime};
    for (size_t i = 0; i < std::size(entries); ++i)
      SamplePrepFct::LoadEntryFromMethod(pMethod, QString::fromLatin1(kTrayPumpKeys[i].Key), *entries[i], false);
    DefineFromMethod(pMethod, HolderDefinitionKey::Tray(), mTrayID);
  });
}

int32_t UCAutosampler::UpdateMethod(CMethAcquis& pMethod) {
  KVEntry* entries[] = {mPumpSpeed, mPumpTime, mDelayTime, mPurgeTime, mRinseTime, mDryTime};
  for (size_t i = 0; i < std::size(entries); ++i)
    SamplePrepFct::StoreEntryToMethod(pMethod, QString::fromLatin1(kTrayPumpKeys[i].Key), *entries[i], false);
  // The holder's current text is stored, so a tray loaded from a file travels with the method.
  SamplePrepFct::StoreTextToMethod(pMethod, HolderDefinitionKey::Tray(), Holder().HolderDefinition());
  return 0;
}

int32_t UCAutosampler::Initialize() {
  return Asynch(QStringLiteral("Reset AS"));
}

int32_t UCAutosampler::Park() {
  return Asynch(QStringLiteral("Park AS"));
}

int32_t UCAutosampler::ImportHolder(const CStringList& pInfo, const QString& pName) {
  return ImportDescription(EDescFile::Tray, pName, pInfo, *mTrayID);
}

int32_t UCAutosampler::PrepareSample(const QString& pPosID) {
  const CBusyGuard busy;
  return SamplePrepFct::Trapped([&] {
    // An unknown ID gives -1, which MoveNeedleTo refuses. The place is marked before the fields
    // are read, so a non-numeric field fails after the mark is set but before the needle moves.
    const int32_t place = MarkAndFind(pPosID);
    TakeSample(place, FieldNumber(*mPumpSpeed), FieldNumber(*mPumpTime), FieldNumber(*mDelayTime));
  });
}

int32_t UCAutosampler::ReleaseSample() {
  const int32_t number = SamplePrepFct::Trapped([this] {
    // Check inside the trapped block turns a nonzero status from ReturnAndRinse into the number
    // answered here.
    CErrorService::Check(ReturnAndRinse(FieldNumber(*mPumpSpeed), FieldNumber(*mPurgeTime),
                                        FieldNumber(*mRinseTime), FieldNumber(*mDryTime)));
  });
  // This runs outside the trapped block, so the mark is cleared whatever the outcome.
  Holder().MarkPos(QString());
  return number;
}

void UCAutosampler::MoveNeedleTo(int32_t pPlace) {
  // The place is read whole first, so that for a place the tray lacks the
  // needle stays where it is.
  const QString place = CmdNumber(Desc().PosX(pPlace)) + QLatin1Char(';') + CmdNumber(Desc().PosY(pPlace));
  const QString depth = CmdNumber(Desc().PosDepth(pPlace));
  // The needle is raised, then moved, then lowered, and each command is checked, so a failed move
  // stops before the needle goes down.
  CheckAsynch(QStringLiteral("Set AS.Up"));
  CheckAsynch(QStringLiteral("Set AS.Pos=") + place);
  CheckAsynch(QStringLiteral("Set AS.Down=") + depth);
}

void UCAutosampler::Pump(double pSpeed, double pSeconds, const char* pWay) {
  // For example, speed 100 for 5 s gives "Run AS.Pump=100;5;Pump". In the shown calls pWay is
  // "Pump" or "Purge".
  CheckAsynch(QStringLiteral("Run AS.Pump=") + CmdNumber(pSpeed) + QLatin1Char(';') + CmdNumber(pSeconds) +
              QLatin1Char(';') + QLatin1String(pWay));
}

void UCAutosampler::TakeSample(int32_t pPlace, double pSpeed, double pPumpTime, double pDelayTime) {
  MoveNeedleTo(pPlace);
  Pump(pSpeed, pPumpTime, "Pump");
  // A zero or negative delay skips the wait, but CheckAborted still runs, so a stop that was
  // already requested raises here.
  if (pDelayTime > 0) CAppServices::WaitUnlessAborted(pDelayTime);
  CheckAborted();
}

int32_t UCAutosampler::ReturnAndRinse(double pSpeed, double pReturnTime, double pRinseTime, double pDryTime) {
  return SamplePrepFct::Trapped([&] {
    const int32_t rinse = Holder().PosIndex(QStringLiteral("rinse"));
    // The needle is still down in the item's place.
    if (pReturnTime > 0) Pump(pSpeed, pReturnTime, "Purge");
    // Only a rinse index above 0 leads to the rinse step, so a tray without that place skips
    // rinsing but still returns and dries. Each step is skipped when its time is 0.
    if (pRinseTime > 0 && rinse > 0) {
      MoveNeedleTo(rinse);
      Pump(pSpeed, pRinseTime, "Pump");
    }
    // Drying lifts the needle wherever it last went, which is the rinse place, or the item's place
    // when rinsing was skipped, and pumps there.
    if (pDryTime > 0) {
      CheckAsynch(QStringLiteral("Set AS.Up"));
      Pump(pSpeed, pDryTime, "Pump");
    }
    CheckAborted();
  });
}
