/*
 * Gives every sampler control its common ground. The constructor styles the surface and registers
 * the sampler contract by name, and each registered lambda forwards to a virtual member, so the
 * concrete sampler's override answers when the host calls it. The static helpers serve the
 * accessory: they look up the proxy, send commands under a busy guard and return or raise their
 * status, format numbers for commands, read numbers from fields and check for an abort.
 * ReleaseChildExtenders walks the child controls before the sampler itself is released.
 */
#include "CSamplerControl.h"

#include <algorithm>
#include <QPalette>

#include "instrument/CZOLKProxy.h"
#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CStringList.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/KvMemberTable.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"
#include "sampleprep/ModMain.h"
#include "sampleprep/SamplePrepLayout.h"
#include "sampleprep/SamplePrepFct.h"

namespace {
// The background of the sample-side controls.
const QColor kSamplerBackColour(216, 228, 248);
}  // namespace

CSamplerControl::CSamplerControl(const QString& pClassName, int pWidthTwips, int pHeightTwips, QWidget* pParent)
    : CKVControl(pParent), mClassName(pClassName) {
  setObjectName(pClassName);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kSamplerBackColour);
  setPalette(palette);
  setFont(DesignFont(9));
  SetWidthTwips(pWidthTwips);
  SetHeightTwips(pHeightTwips);
  // Registering here works although the overrides are not yet in place: the lambdas only capture
  // this, and virtual dispatch happens when the host calls them after construction has finished.
  DefineContractMembers();
}

void CSamplerControl::DefineReadOnly(const QString& pName, std::function<Variant()> pGet) {
  // The property's arguments are ignored and only a getter is passed.
  DefineProperty(pName, [pGet](Args&) { return pGet(); });
}

void CSamplerControl::DefineContractMembers() {
  // Action members hand back their int32_t status wrapped as a Variant, while void members answer
  // an empty Variant.
  auto status = [](int32_t pNumber) { return Variant(pNumber); };
  DefineMethod(QStringLiteral("LocalizeControl"), [this](Args&) {
    LocalizeControl();
    return Variant();
  });
  DefineMethod(QStringLiteral("SetupRights"),
               [this, status](Args& a) { return status(SetupRights(ArgAt(a, 0).ToBool())); });
  DefineMethod(QStringLiteral("Display"), [this](Args& a) {
    Display(ArgAt(a, 0).ToBool());
    return Variant();
  });
  DefineReadOnly(QStringLiteral("DefaultHeight"), [this] { return Variant(DefaultHeight()); });
  DefineMethod(QStringLiteral("SetCalibMode"), [this](Args& a) {
    SetCalibMode(ArgAt(a, 0).ToLong());
    return Variant();
  });
  DefineReadOnly(QStringLiteral("HasMultiPos"), [this] { return Variant(HasMultiPos()); });
  DefineReadOnly(QStringLiteral("PromptForSampleInfo"), [this] { return Variant(PromptForSampleInfo()); });
  DefineReadOnly(QStringLiteral("AllowsNewSamples"), [this] { return Variant(AllowsNewSamples()); });
  DefineMethod(QStringLiteral("ClearMethod"), [this, status](Args&) { return status(ClearMethod()); });
  DefineMethod(QStringLiteral("DisplayMethod"),
               [this, status](Args& a) { return status(DisplayMethod(KvInObjectArg<CMethAcquis>(a, 0))); });
  DefineMethod(QStringLiteral("UpdateMethod"),
               [this, status](Args& a) { return status(UpdateMethod(KvInObjectArg<CMethAcquis>(a, 0))); });
  DefineMethod(QStringLiteral("RemoveSamples"), [this, status](Args&) { return status(RemoveSamples()); });
  DefineMethod(QStringLiteral("Initialize"), [this, status](Args&) { return status(Initialize()); });
  DefineMethod(QStringLiteral("Park"), [this, status](Args&) { return status(Park()); });
  DefineMethod(QStringLiteral("PrepareSample"),
               [this, status](Args& a) { return status(PrepareSample(ArgAt(a, 0).ToString())); });
  DefineMethod(QStringLiteral("ReleaseSample"), [this, status](Args&) { return status(ReleaseSample()); });
  // SampleMeasured(pPosID) = pMeasured
  DefineProperty(QStringLiteral("SampleMeasured"), nullptr,
                 [this](Args& a, const Variant& v) { SetSampleMeasured(ArgAt(a, 0).ToString(), v.ToBool()); });
  // Like SampleMeasured, this is a write-only indexed property: the getter is nullptr and the
  // position ID comes in as the index argument.
  DefineProperty(QStringLiteral("StdMeasured"), nullptr,
                 [this](Args& a, const Variant& v) { SetStdMeasured(ArgAt(a, 0).ToString(), v.ToBool()); });
  DefineReadOnly(QStringLiteral("BaseCorrPosID"), [this] { return Variant(BaseCorrPosID()); });
  // pNewPosAssigned comes back by reference.
  DefineMethod(QStringLiteral("SetBlankPosition"), [this](Args& a) {
    // The flag starts false, so a sampler that leaves it alone reports that no new position was
    // assigned.
    bool assigned = false;
    SetBlankPosition(ArgAt(a, 0).ToString(), assigned);
    // The second argument must exist before the flag is written back into it, because that slot
    // carries the contract's by-reference pNewPosAssigned to a caller that works by name.
    RequireArgs(a, 2);
    a[1] = Variant(assigned);
    return Variant();
  });
  DefineReadOnly(QStringLiteral("BlankPosID"), [this] { return Variant(BlankPosID()); });
  DefineMethod(QStringLiteral("GetStdPositions"), [this](Args& a) {
    GetStdPositions(KvInObjectArg<CStringList>(a, 0));
    return Variant();
  });
  DefineMethod(QStringLiteral("GetSamplePositions"), [this](Args& a) {
    GetSamplePositions(KvInObjectArg<CStringList>(a, 0));
    return Variant();
  });
  // One lambda serves both SetStdPositions (samples false) and SetSamplePositions (samples true):
  // the IDs come in argument 0, the measured flags in argument 1, and the assigned flag goes back
  // through argument 2.
  for (const bool samples : {false, true}) {
    DefineMethod(samples ? QStringLiteral("SetSamplePositions") : QStringLiteral("SetStdPositions"),
                 [this, samples](Args& a) {
                   const CStringList& ids = KvInObjectArg<CStringList>(a, 0);
                   const CBoolList& measured = KvInObjectArg<CBoolList>(a, 1);
                   bool assigned = false;
                   if (samples)
                     SetSamplePositions(ids, measured, assigned);
                   else
                     SetStdPositions(ids, measured, assigned);
                   RequireArgs(a, 3);
                   a[2] = Variant(assigned);
                   return Variant();
                 });
  }
  // ImportHolder(pInfo, pName)
  DefineMethod(QStringLiteral("ImportHolder"), [this, status](Args& a) {
    return status(ImportHolder(KvInObjectArg<CStringList>(a, 0), ArgAt(a, 1).ToString()));
  });
  DefineMethod(QStringLiteral("DisplayHolder"), [this](Args&) {
    DisplayHolder();
    return Variant();
  });
  DefineMethod(QStringLiteral("DisplayContents"), [this](Args&) {
    DisplayContents();
    return Variant();
  });
  DefineMethod(QStringLiteral("Terminate"), [this, status](Args&) { return status(Terminate()); });
  // The member is registered as ReleaseExtender, the same name that ReleaseChildExtenders calls on
  // child controls.
  DefineMethod(QStringLiteral("ReleaseExtender"), [this](Args&) {
    ReleaseChildExtenders();
    return Variant();
  });
}

// Every failure on the way is left aside: a language table without a
// section for this class, or with entries for controls it does not have,
// leaves the captions as designed.
void CSamplerControl::LocalizeControl() {
  try {
    CLocalizer::LocalizeControl(this, mClassName);
  } catch (const KvError&) {
  }
}

void CSamplerControl::ReleaseChildExtenders() {
  // findChildren searches recursively by default, so nested controls are reached as well. Only
  // CAutoObjects that expose ReleaseExtender are called, and a failure in one is swallowed so that
  // the rest are still released.
  for (QWidget* child : findChildren<QWidget*>()) {
    auto* control = dynamic_cast<CAutoObject*>(child);
    if (!control || !control->HasMember(QStringLiteral("ReleaseExtender"))) continue;
    try {
      control->Call(QStringLiteral("ReleaseExtender"));
    } catch (const KvError&) {
    }
  }
  // The host lets go of the sampler next; nothing is raised into it from
  // now on.
  ReleaseExtender();
}

CZOLKProxy& CSamplerControl::Proxy() {
  const std::shared_ptr<CZOLKProxy> proxy = ModMain::InstrumentProxy();
  // With no proxy, Check raises, so the dereference below is not reached. The proxy stays
  // ModMain's, and this copy of the pointer ends with the call.
  if (!proxy) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return *proxy;
}

int32_t CSamplerControl::Synch(const QString& pCmd) {
  // The guard lives until the proxy call returns, so the program shows busy for the whole wait.
  // The instrument's answer text is dropped and only the status number is returned.
  const CBusyGuard busy;
  QString answer;
  return Proxy().ExecCommandSynch(pCmd, answer);
}

int32_t CSamplerControl::Asynch(const QString& pCmd) {
  const CBusyGuard busy;
  QString answer;
  return Proxy().ExecCommandAsynch(pCmd, answer);
}

void CSamplerControl::CheckSynch(const QString& pCmd) { CErrorService::Check(Synch(pCmd)); }

void CSamplerControl::CheckAsynch(const QString& pCmd) { CErrorService::Check(Asynch(pCmd)); }

QString CSamplerControl::CmdNumber(double pValue, const QString& pFormat) {
  return CConvert::FormatDouble(pValue, pFormat, CConvert::kStoredForm);
}

double CSamplerControl::FieldNumber(const KVEntry& pEntry) {
  const Variant value = pEntry.Value();
  if (!value.IsNumeric()) CErrorService::Check(PlatformError::TypeMismatch);
  return value.ToDouble();
}

void CSamplerControl::CheckAborted() {
  // The abort flag is only polled here. In the autosampler this runs after the pump steps, so a
  // stop request surfaces as an error at those points.
  if (CAppServices::AbortRequested()) CErrorService::Check(SamplePrepFct::ErrNumber(SamplePrepFct::Msg::Stop));
}
