/*
 * Puts a shared CLumInstrument behind the IInstrumentServer interface for a client in the same
 * process. Each object takes a number from the instrument when made and hands it back when
 * destroyed, which frees its lock. A direct command waits on the application clock in steps. A
 * started command is held in mStarted until PollCommand finds it done, then its result stays in
 * mLastResult and mLastAnswer for later polls. InstallInProcess registers a factory whose objects
 * all share one instrument.
 */
#include "CLumServerObject.h"

#include <algorithm>

#include "kvbase/AppClock.h"
#include "LumMessages.h"
#include "LumRecordCodec.h"

namespace {
// A direct command waits in steps, so that an emergency stop sent from an
// event handled meanwhile ends the wait too.
constexpr int64_t kWaitStepMs = 100;
}  // namespace

CLumServerObject::CLumServerObject(std::shared_ptr<CLumInstrument> pInstrument)
    : mInstrument(std::move(pInstrument)), mObject(mInstrument->OpenObject()) {}

CLumServerObject::~CLumServerObject() { mInstrument->CloseObject(mObject); }

void CLumServerObject::GetMessageTable(QByteArray& pBuffer) { pBuffer = LumRecordCodec::MessageTable(); }

QString CLumServerObject::BusyText() { return LumMsg::BusyText(); }

QString CLumServerObject::EndOfDataText() { return LumMsg::EndOfDataText(); }

bool CLumServerObject::InSimulation() { return mInstrument->InSimulation(); }

void CLumServerObject::Initialize(const QByteArray& pConfig) {
  mInstrument->Initialize(LumRecordCodec::DecodeConfig(pConfig));
}

void CLumServerObject::Reset() {
  // Reset cancels only this object's unfinished started command, then drops the object's lock.
  if (mStarted && !mStarted->Done) {
    mInstrument->Cancel(mStarted);
  }
  mInstrument->SetLock(mObject, false);
}

void CLumServerObject::GetSetupDesc(QByteArray& pBuffer) {
  pBuffer = LumRecordCodec::EncodeSetupDesc(mInstrument->SetupDesc());
}

void CLumServerObject::GetCurrentSetup(QByteArray& pBuffer) {
  pBuffer = LumRecordCodec::EncodeCurrentSetup(mInstrument->SetupDesc(), mInstrument->CurrentSetup());
}

void CLumServerObject::GetInstInfo(QByteArray& pBuffer) {
  pBuffer = LumRecordCodec::EncodeInstInfo(mInstrument->InstInfo());
}

void CLumServerObject::SetCalibration(const QByteArray& pCurve) {
  mInstrument->SetCalibration(LumRecordCodec::DecodeCurve(pCurve));
}

bool CLumServerObject::Locked() { return mInstrument->Locked(); }

void CLumServerObject::GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp) {
  mInstrument->Status(pStatus, pIntensity, pTemp);
}

QString CLumServerObject::SetLock(bool pLock) { return mInstrument->SetLock(mObject, pLock); }

void CLumServerObject::EmergencyStop() { mInstrument->EmergencyStop(); }

LumActionPtr CLumServerObject::StartDirect(const QString& pCmd) { return mInstrument->Execute(mObject, pCmd); }

QString CLumServerObject::ExecCommand(const QString& pCmd, QString& pAnsw) {
  LumActionPtr action = StartDirect(pCmd);
  // An event handled during the wait may end this object; the instrument
  // and the action stay for the rest of the wait.
  const std::shared_ptr<CLumInstrument> instrument = mInstrument;
  IAppClock& clock = CAppClock::Instance();
  while (!action->Done) {
    const int64_t now = clock.NowMs();
    // Each step waits until the action is due or 100 ms pass, whichever comes first. An action due
    // in 250 ms waits 100, 100 and 50 ms.
    clock.WaitUntilMs(std::min(instrument->RealDueMs(*action), now + kWaitStepMs));
    // Update completes the action once its end has come, which ends the loop.
    instrument->Update();
  }
  pAnsw = action->Answer;
  return action->Result;
}

QString CLumServerObject::StartCommand(const QString& pCmd) {
  mInstrument->Update();
  // Each object runs at most one started command at a time.
  if (mStarted && !mStarted->Done) {
    return LumMsg::Answer(LumMsg::CmdRunning);
  }
  LumActionPtr action = StartDirect(pCmd);
  if (action->Done && !action->Result.isEmpty()) {
    // Refused at once: the start itself fails, there is nothing to poll.
    mStarted.reset();
    mLastResult = action->Result;
    mLastAnswer.clear();
    return action->Result;
  }
  mStarted = action;
  return QString();
}

QString CLumServerObject::PollCommand(QString& pAnsw) {
  mInstrument->Update();
  // Once the action is done, its result moves to mLastResult and mStarted is cleared. Every later
  // poll then returns that same result again.
  if (mStarted) {
    if (!mStarted->Done) {
      return LumMsg::BusyText();
    }
    mLastResult = mStarted->Result;
    mLastAnswer = mStarted->Answer;
    mStarted.reset();
  }
  pAnsw = mLastAnswer;
  return mLastResult;
}

void CLumServerObject::InstallInProcess(std::shared_ptr<CLumInstrument> pInstrument) {
  // Without an instrument, one is built from this process's environment; only the first refused
  // knob is raised.
  if (!pInstrument) {
    // A knob of the environment that does not fit is refused here, as the
    // lumserver program refuses it.
    QStringList refused;
    const SLumSimSettings settings = SLumSimSettings::FromEnvironment(&refused);
    if (!refused.isEmpty()) {
      LumMsg::Raise(LumMsg::Answer(LumMsg::SimSetting, refused.front()));
    }
    pInstrument = std::make_shared<CLumInstrument>(settings);
  }
  // The factory holds the instrument, so every object it makes shares it and it lives as long as
  // the factory.
  CInstrumentServerFactory::SetFactory(
      [pInstrument]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<CLumServerObject>(pInstrument); });
}
