#include "UCCellHolder.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <QFrame>

#include "instrument/CZOLKProxy.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CStringList.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"
#include "sampleprep/SamplePrepFct.h"
#include "holders/CHolder.h"
#include "holders/StirrerWords.h"

namespace {
const QString kCellStirKey = QStringLiteral("StirSpeed");
const QString kTempKey = QStringLiteral("TempSet");
const QString kSipPumpKey = QStringLiteral("PumpTime");
const QString kSipDelayKey = QStringLiteral("DelayTime");
const QString kSipPurgeKey = QStringLiteral("PurgeTime");
const QString kSipBackKey = QStringLiteral("PurgeBack");

// The sipper row: its own third row at design, moved up into the second
// when the stirrer and temperature fields, which that row holds, are not
// shown.
constexpr int kSipperRowTop = 870;
constexpr int kSecondRowTop = 450;
constexpr int kTwoRowsHeight = 1000;
constexpr int kThreeRowsHeight = 1320;
// Narrower than at design (1670), so that a set point such as 25.0 is not
// cut off beside its unit in the fonts the project installs.
constexpr int kTempLabelWidth = 1370;

// Design places of the rows' fields, twips. The page's own entries
// (Calibration, Start on) lie left of the upper two rows, up to
// kPageEntriesRight in the sampler's place; the sipper row, in a row of
// its own, has the sampler's whole width.
constexpr int kFirstFieldLeft = 3300;
constexpr int kPageEntriesRight = 3045;
constexpr int kNrSamplesLeft = 6270;
constexpr int kSetTempLeft = 5970;
constexpr int kSipperLeft = 2880;
// The sipper row's first label lies this far inside it.
constexpr int kSipperLabelInset = 420;
// The least room between two fields of a row closed up.
constexpr int kFieldGap = 90;

struct SRowField {
  QWidget* Field;
  int DesignLeft;
};

// Places a row's fields: each at its design place where the row fits
// pWidth, else moved left just far enough, keeping kFieldGap between
// fields and the first at pLeastLeft or right of it. A row that does not
// fit even then runs past the edge from pLeastLeft on.
void FitRow(const std::vector<SRowField>& pRow, int pLeastLeft, int pWidth) {
  std::vector<int> lefts(pRow.size());
  int bound = pWidth;
  for (size_t i = pRow.size(); i-- > 0;) {
    const int width = static_cast<int>(std::lround(CTwips::FromPixelsX(pRow[i].Field->width())));
    lefts[i] = std::min(pRow[i].DesignLeft, bound - width);
    bound = lefts[i] - kFieldGap;
  }
  int least = pLeastLeft;
  for (size_t i = 0; i < pRow.size(); ++i) {
    lefts[i] = std::max(lefts[i], least);
    least = lefts[i] + static_cast<int>(std::lround(CTwips::FromPixelsX(pRow[i].Field->width()))) + kFieldGap;
    pRow[i].Field->move(CTwips::ToPixelsX(lefts[i]), pRow[i].Field->y());
  }
}

// More items than a holder can hold positions would only make the sample
// list grow beyond use.
constexpr int32_t kMaxCellItems = CHolder::kMaxPositions;

// Counts of items, one for each True flag among the first pCount.
int32_t TrueAmongFirst(const CBoolList& pFlags, int32_t pCount) {
  int32_t trues = 0;
  for (int32_t i = 1; i <= std::min(pCount, pFlags.Count()); ++i)
    if (pFlags.Item(i)) ++trues;
  return trues;
}

bool AnyZeroID(const CStringList& pIDs) {
  for (int32_t i = 1; i <= pIDs.Count(); ++i)
    if (CConvert::Val(pIDs.Item(i)) == 0) return true;
  return false;
}

int32_t WholeOf(double pValue) { return static_cast<int32_t>(std::lround(pValue)); }
}  // namespace

const QString UCCellHolder::kProgID = QStringLiteral("ZOLKSamplePrep.UCCellHolder");

UCCellHolder::UCCellHolder(QWidget* pParent) : CSamplerControl(QStringLiteral("UCCellHolder"), 11520, 1275, pParent) {
  auto count = [this](const char* pName, const char* pCaption, int pLeft) {
    return KVEntry::Create(this, {.Name = pName, .Caption = QString::fromLatin1(pCaption), .DataType = 3,
                           .Range = QStringLiteral("[0;") + CConvert::FormatLong(kMaxCellItems) + QLatin1Char(']'),
                           .Left = pLeft, .Top = 30, .Width = 1935, .LabelWidth = 1370, .BoldLabel = true});
  };
  mNrStds = count("KVENrStds", "No. Standards", kFirstFieldLeft);
  mNrSamples = count("KVENrSamples", "No. Samples", kNrSamplesLeft);
  mStirrer = KVEntry::Create(this, {.Name = "KVEStirrer", .Caption = QStringLiteral("Stirrer Speed"), .DataType = 4,
                             .CtrlType = 5, .Range = QStringLiteral("{Off;Low;High}"), .Left = kFirstFieldLeft,
                             .Top = kSecondRowTop, .Width = 2205, .LabelWidth = 1370, .BoldLabel = true});
  mSetTemp = KVEntry::Create(this, {.Name = "KVESetTemp", .Caption = QStringLiteral("Temperature"), .DataType = 2,
                             .Unit = QStringLiteral("°C"), .Format = QStringLiteral("0.0"), .Left = kSetTempLeft,
                             .Top = kSecondRowTop, .Width = 2235, .LabelWidth = kTempLabelWidth, .BoldLabel = true});
  // No set point is a valid choice: the temperature is then left alone.
  mSetTemp->SetNoValueAllowed(true);

  mSipper = new QFrame(this);
  mSipper->setObjectName(QStringLiteral("PnlSipper"));
  mSipper->setFrameShape(QFrame::NoFrame);
  // The row's fields follow each other closely, with labels as wide as
  // their captions need: at the design places (labels of 1370-1400 twips, a
  // row 8385 twips long) the purge time and Back reached under the module's
  // Save Sample Info button and past the sampler's right edge.
  CTwips::Place(mSipper, kSipperLeft, kSipperRowTop, 6420, 345);
  auto time = [this](const char* pName, const char* pCaption, int pLeft) {
    return KVEntry::Create(mSipper, {.Name = pName, .Caption = QString::fromLatin1(pCaption), .DataType = 3,
                              .Range = QStringLiteral(">=0"), .Unit = QStringLiteral("s"), .Left = pLeft, .Top = 0,
                              .Width = 1665, .LabelWidth = 1100, .BoldLabel = true});
  };
  mSipPumpTime = time("KVESipPumpTime", "Pump time", kSipperLabelInset);
  mSipDelayTime = time("KVESipDelayTime", "Delay time", 2205);
  mSipPurgeTime = time("KVESipPurgeTime", "PurgeTime", 3990);
  mSipPurgeBack = KVEntry::Create(mSipper, {.Name = "KVESipPurgeBack", .Caption = QStringLiteral("Back"), .DataType = 1,
                                     .CtrlType = 3, .Left = 5775, .Top = 0, .Width = 645, .LabelWidth = 500,
                                     .BoldLabel = true});
  mSipPurgeBack->SetLeftAligned(false);

  SetCount(*mNrStds, 0);
  SetCount(*mNrSamples, 0);
  mStirrer->SetValue(Variant(QStringLiteral("Off")));
  mSetTemp->SetValue(Variant(CConvert::NoValue(2)));
  mSipPumpTime->SetValue(Variant(5.0));
  mSipDelayTime->SetValue(Variant(0.0));
  mSipPurgeTime->SetValue(Variant(0.0));
  mSipPurgeBack->SetValue(Variant(false));
  connect(mNrStds, &KVEntry::ValueChangedByUser, this,
          [this] { CountEdited(*mNrStds, mMeasuredStds, "StdsChanged"); });
  connect(mNrSamples, &KVEntry::ValueChangedByUser, this,
          [this] { CountEdited(*mNrSamples, mMeasuredSamples, "SamplesChanged"); });
  ApplyVisibility();

  DefineMember(QStringLiteral("SetConfig"), [this](Args& a) { return Variant(SetConfig(ArgAt(a, 0).ToString())); });
  DefineMember(QStringLiteral("AddSample"), [this](Args&) { return Variant(AddSample()); });
  DefineMember(QStringLiteral("RemoveNewSample"), [this](Args&) { return Variant(RemoveNewSample()); });
}

// ---- set-up and display ----------------------------------------------------------

int32_t UCCellHolder::SetConfig(const QString& pFittedAcc) {
  mSipperFitted = pFittedAcc.contains(QLatin1String("Sipper"));
  mStirrerFitted = pFittedAcc.contains(QLatin1String("Stirrer"));
  mPeltierFitted = pFittedAcc.contains(QLatin1String("Peltier"));
  ApplyVisibility();
  return 0;
}

int32_t UCCellHolder::SetupRights(bool pAllowEdit) {
  mEditAllowed = pAllowEdit;
  ApplyVisibility();
  return 0;
}

bool UCCellHolder::SipperShareRow() const {
  return !(mStirrerFitted && mEditAllowed) && !(mPeltierFitted && mEditAllowed);
}

// The sipper row spans the second row's fields; it moves up into that row
// only when they are not shown, so no field ever hides another.
void UCCellHolder::ApplyVisibility() {
  mSetTemp->setVisible(mPeltierFitted && mEditAllowed);
  mStirrer->setVisible(mStirrerFitted && mEditAllowed);
  mSipper->setVisible(mSipperFitted && mEditAllowed);
  mSipper->move(mSipper->x(), CTwips::ToPixelsY(SipperShareRow() ? kSecondRowTop : kSipperRowTop));
  ArrangeRows();
}

// The page narrows the sampler to the room left of its buttons (a
// 1024-pixel window at 120 DPI leaves about 7700 twips): fields kept at
// their design places were cut there, No. Samples to a sliver.
void UCCellHolder::ArrangeRows() {
  const int width = WidthTwips();
  const int leastLeft = kPageEntriesRight + kFieldGap;
  FitRow({{mNrStds, kFirstFieldLeft}, {mNrSamples, kNrSamplesLeft}}, leastLeft, width);
  std::vector<SRowField> second;
  if (!mStirrer->isHidden()) second.push_back({mStirrer, kFirstFieldLeft});
  if (!mSetTemp->isHidden()) second.push_back({mSetTemp, kSetTempLeft});
  FitRow(second, leastLeft, width);
  // In a row of its own the sipper row may move under the page's entries,
  // as far as its first label reaching the sampler's left edge; in the
  // second row, beside their Start on field, it keeps its design place.
  FitRow({{mSipper, kSipperLeft}}, SipperShareRow() ? kSipperLeft : -kSipperLabelInset, width);
}

void UCCellHolder::resizeEvent(QResizeEvent* pEvent) {
  CSamplerControl::resizeEvent(pEvent);
  ArrangeRows();
}

int32_t UCCellHolder::DefaultHeight() const {
  return mSipperFitted && mEditAllowed && !SipperShareRow() ? kThreeRowsHeight : kTwoRowsHeight;
}

void UCCellHolder::Display(bool pLocked) {
  mSetTemp->setEnabled(!pLocked);
  mStirrer->setEnabled(!pLocked);
  mSipper->setEnabled(!pLocked);
}

void UCCellHolder::SetCalibMode(int32_t pMode) {
  mCalibMode = pMode;
  mNrStds->SetLocked(pMode != 3);
  SetCount(*mNrStds, pMode == 2 ? 1 : 0);
}

// ---- counts --------------------------------------------------------------------

int32_t UCCellHolder::NrStds() const { return mShownStds; }
int32_t UCCellHolder::NrSamples() const { return mShownSamples; }

void UCCellHolder::SetCount(KVEntry& pField, int32_t pCount) {
  pCount = std::clamp(pCount, 0, kMaxCellItems);
  (&pField == mNrStds ? mShownStds : mShownSamples) = pCount;
  pField.SetValue(Variant(pCount));
}

void UCCellHolder::CountEdited(KVEntry& pField, int32_t pMeasured, const char* pEvent) {
  const Variant value = pField.Value();
  const double typed = value.IsNumeric() ? value.ToDouble() : -1;
  if (!(typed >= 0 && typed <= kMaxCellItems)) {
    // Not a count: the last one stays, and nothing is told to the list.
    CDesktop::Beep();
    SetCount(pField, &pField == mNrStds ? mShownStds : mShownSamples);
    return;
  }
  SetCount(pField, std::max(WholeOf(typed), pMeasured));
  RaiseEvent(QString::fromLatin1(pEvent));
}

QString UCCellHolder::AddSample() {
  SetCount(*mNrSamples, NrSamples() + 1);
  mAddedSamplePos = NrStds() + NrSamples();
  return CConvert::FormatLong(mAddedSamplePos);
}

int32_t UCCellHolder::RemoveNewSample() {
  if (mAddedSamplePos != 0) {
    SetCount(*mNrSamples, NrSamples() - 1);
    mAddedSamplePos = 0;
  }
  return NrSamples();
}

void UCCellHolder::SetStdMeasured(const QString& pPosID, bool pMeasured) {
  if (pMeasured) mMeasuredStds = WholeOf(CConvert::Val(pPosID));
}

void UCCellHolder::SetSampleMeasured(const QString& pPosID, bool pMeasured) {
  if (pMeasured) mMeasuredSamples = WholeOf(CConvert::Val(pPosID)) - NrStds();
}

void UCCellHolder::SetBlankPosition(const QString& pPos, bool& pNewPosAssigned) {
  SetCount(*mNrStds, 1);
  pNewPosAssigned = !(CConvert::Val(pPos) > 0);
}

void UCCellHolder::GetStdPositions(CStringList& pPos) const {
  pPos.Clear();
  for (int32_t i = 1; i <= NrStds(); ++i) pPos.Add(CConvert::FormatLong(i));
}

void UCCellHolder::SetStdPositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) {
  SetCount(*mNrStds, pPos.Count());
  mMeasuredStds = TrueAmongFirst(pMeas, NrStds());
  pNewPosAssigned = AnyZeroID(pPos);
}

void UCCellHolder::GetSamplePositions(CStringList& pPos) const {
  pPos.Clear();
  for (int32_t i = 1; i <= NrSamples(); ++i) pPos.Add(CConvert::FormatLong(NrStds() + i));
}

void UCCellHolder::SetSamplePositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) {
  SetCount(*mNrSamples, pPos.Count());
  mMeasuredSamples = TrueAmongFirst(pMeas, NrSamples());
  pNewPosAssigned = AnyZeroID(pPos);
  mAddedSamplePos = 0;
}

// ---- method ----------------------------------------------------------------------

int32_t UCCellHolder::ClearMethod() {
  SetCount(*mNrSamples, 0);
  mMeasuredStds = 0;
  mMeasuredSamples = 0;
  if (mStirrerFitted) mStirrer->SetValue(Variant(KVRange(mStirrer->Range()).Items().value(0)));
  if (mPeltierFitted) mSetTemp->SetValue(Variant(CConvert::NoValue(2)));
  if (mSipperFitted) {
    mSipPumpTime->SetValue(Variant(5.0));
    mSipDelayTime->SetValue(Variant(0.0));
    mSipPurgeTime->SetValue(Variant(0.0));
    mSipPurgeBack->SetValue(Variant(false));
  }
  mAddedSamplePos = 0;
  return 0;
}

int32_t UCCellHolder::DisplayMethod(const CMethAcquis& pMethod) {
  auto load = [&pMethod](bool pFitted, const QString& pKey, KVEntry& pEntry, bool pAsIndex) {
    // A key that does not read is left aside; the others still load.
    if (pFitted) SamplePrepFct::Trapped([&] { SamplePrepFct::LoadEntryFromMethod(pMethod, pKey, pEntry, pAsIndex); });
  };
  load(mStirrerFitted, kCellStirKey, *mStirrer, true);
  load(mPeltierFitted, kTempKey, *mSetTemp, false);
  load(mSipperFitted, kSipPumpKey, *mSipPumpTime, false);
  load(mSipperFitted, kSipDelayKey, *mSipDelayTime, false);
  load(mSipperFitted, kSipPurgeKey, *mSipPurgeTime, false);
  load(mSipperFitted, kSipBackKey, *mSipPurgeBack, false);
  return 0;
}

int32_t UCCellHolder::UpdateMethod(CMethAcquis& pMethod) {
  if (mStirrerFitted) SamplePrepFct::StoreEntryToMethod(pMethod, kCellStirKey, *mStirrer, true);
  if (mPeltierFitted) SamplePrepFct::StoreEntryToMethod(pMethod, kTempKey, *mSetTemp, false);
  if (mSipperFitted) {
    SamplePrepFct::StoreEntryToMethod(pMethod, kSipPumpKey, *mSipPumpTime, false);
    SamplePrepFct::StoreEntryToMethod(pMethod, kSipDelayKey, *mSipDelayTime, false);
    SamplePrepFct::StoreEntryToMethod(pMethod, kSipPurgeKey, *mSipPurgeTime, false);
    SamplePrepFct::StoreEntryToMethod(pMethod, kSipBackKey, *mSipPurgeBack, false);
  }
  return 0;
}

int32_t UCCellHolder::RemoveSamples() {
  SetCount(*mNrStds, mCalibMode == 2 ? 1 : 0);
  SetCount(*mNrSamples, 0);
  mMeasuredStds = 0;
  mMeasuredSamples = 0;
  mAddedSamplePos = 0;
  return 0;
}

// ---- run -----------------------------------------------------------------------

int32_t UCCellHolder::Initialize() {
  const CBusyGuard busy;
  if (mStirrerFitted) CheckSynch(QStringLiteral("Set Stirrer=") + StirrerWords::Word(*mStirrer));
  if (mPeltierFitted) CErrorService::Check(SetCellTemperature(FieldNumber(*mSetTemp), true));
  mAddedSamplePos = 0;
  return 0;
}

int32_t UCCellHolder::SetCellTemperature(double pSetPoint, bool pWait) {
  if (CConvert::IsNoValue(pSetPoint)) return 0;
  return SamplePrepFct::Trapped([&] {
    CErrorService::Check(Proxy().SendProperty(kTempKey, CmdNumber(pSetPoint, QStringLiteral("0.0"))));
    if (!pWait) return;
    const QString shown = QStringLiteral("0.0");
    bool stop = false;
    bool abort = false;
    double current = 0;
    do {
      CAppServices::Wait(0.5);
      QString answer;
      CErrorService::Check(Proxy().ReadProperty(QStringLiteral("TempCurr"), answer));
      const qsizetype split = answer.indexOf(QLatin1Char(';'));
      current = CConvert::ParseDouble(answer.left(split));
      const double second = CConvert::ParseDouble(split < 0 ? QString() : answer.mid(split + 1));
      CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Waiting for temperature")) + QLatin1Char(' ') +
                               CConvert::FormatDouble(pSetPoint, shown, CConvert::kDisplayForm) +
                               CLocalizer::GetText(QStringLiteral(" current: ")) +
                               CConvert::FormatDouble(current, shown, CConvert::kDisplayForm) +
                               QStringLiteral(" (") + CConvert::FormatDouble(second, shown, CConvert::kDisplayForm) +
                               QLatin1Char(')'));
      stop = CDataServices::StopRequested();
      abort = CAppServices::AbortRequested();
    } while (std::abs(current - pSetPoint) > kTempTolerance && !stop && !abort);
    // Only the wait ends: the Peltier goes on towards the set point it was
    // sent, which the message that ends the run says along with the stop.
    if (abort || stop)
      CErrorService::SetContext(CLocalizer::GetText(QStringLiteral("Peltier still set to")) + QLatin1Char(' ') +
                                CConvert::FormatDouble(pSetPoint, shown, CConvert::kDisplayForm) +
                                QStringLiteral(" °C"));
    if (abort) CErrorService::Check(SamplePrepFct::ErrNumber(SamplePrepFct::Msg::Stop));
    if (stop) CErrorService::Check(SamplePrepFct::ErrNumber(SamplePrepFct::Msg::GraceStop));
  });
}

int32_t UCCellHolder::PrepareSample(const QString&) {
  if (!mSipperFitted) return 0;
  const CBusyGuard busy;
  return SamplePrepFct::Trapped([this] { RunSipperPump(FieldNumber(*mSipPumpTime), FieldNumber(*mSipDelayTime)); });
}

int32_t UCCellHolder::ReleaseSample() {
  if (!mSipperFitted) return 0;
  return SamplePrepFct::Trapped([this] { CErrorService::Check(RunSipperPurge(FieldNumber(*mSipPurgeTime), mSipPurgeBack->Value().ToBool())); });
}

void UCCellHolder::RunSipperPump(double pPumpTime, double pDelayTime) {
  CheckAsynch(QStringLiteral("Set Sipper.Pump=") + CmdNumber(pPumpTime, QStringLiteral("0.0")) +
              QStringLiteral(";Pump"));
  if (pDelayTime > 0) CAppServices::WaitUnlessAborted(pDelayTime);
  CheckAborted();
}

int32_t UCCellHolder::RunSipperPurge(double pPurgeTime, bool pBack) {
  if (!(pPurgeTime > 0)) return 0;
  return SamplePrepFct::Trapped([&] {
    CheckAsynch(QStringLiteral("Set Sipper.Pump=") + CmdNumber(pPurgeTime, QStringLiteral("0.0")) +
                (pBack ? QStringLiteral(";Purge") : QStringLiteral(";Pump")));
  });
}
