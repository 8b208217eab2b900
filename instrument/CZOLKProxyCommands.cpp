// Command execution of CZOLKProxy: direct and started commands, the poll
// loops, and the property writes and reads built on them.
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "CZOLKProxy.h"
#include "platform/Diagnostics.h"
#include "lumserver/IInstrumentServer.h"
#include "InstCommand.h"

namespace {
// Seconds between two polls of a started command, and of a started move that
// the caller waits for later (the caller did other work meanwhile, so the
// move is likely to be nearly done).
constexpr double kCommandPollSeconds = 0.1;
constexpr double kStartedMovePollSeconds = 0.2;

// Marks the proxy as waiting for as long as a poll loop runs, also when the
// loop ends with a raised failure.
class WaitingScope {
 public:
  explicit WaitingScope(bool& pFlag) : mFlag(pFlag) { mFlag = true; }
  ~WaitingScope() { mFlag = false; }
  WaitingScope(const WaitingScope&) = delete;
  WaitingScope& operator=(const WaitingScope&) = delete;

 private:
  bool& mFlag;
};
}  // namespace

int32_t CZOLKProxy::ExecCommandSynch(const QString& pCmd, QString& pAnsw) {
  int32_t number = 0;
  try {
    const QString result = Srv().ExecCommand(pCmd, pAnsw);
    qCDebug(lcInstrument).noquote() << pCmd << "->" << (result.isEmpty() ? pAnsw : result);
    number = ErrCodeFromText(result);
  } catch (const KvError& error) {
    qCDebug(lcInstrument).noquote() << pCmd << "-> failed with" << error.Number();
    number = error.Number();
  }
  if (number != 0) CErrorService::SetContext(pCmd);
  return number;
}

int32_t CZOLKProxy::StartCommandAsynch(const QString& pCmd) {
  int32_t number = 0;
  if (mWaiting) {
    number = InstBusyError();
  } else {
    try {
      const QString result = Srv().StartCommand(pCmd);
      qCDebug(lcInstrument).noquote() << "start" << pCmd << "->" << result;
      number = ErrCodeFromText(result);
    } catch (const KvError& error) {
      number = error.Number();
    }
  }
  if (number != 0) CErrorService::SetContext(pCmd);
  return number;
}

int32_t CZOLKProxy::WaitCommandAsynch(QString pAnsw) {
  // Polling from inside another poll loop would take the outer command's
  // final result away from it.
  if (mWaiting) return InstBusyError();
  try {
    const QString busy = Srv().BusyText();
    return PollToEnd(busy, pAnsw, kStartedMovePollSeconds, StopOn::Abort);
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CZOLKProxy::ExecCommandAsynch(const QString& pCmd, QString& pAnsw) {
  return RunStarted(pCmd, pAnsw, StopOn::Abort);
}

int32_t CZOLKProxy::ExecCommandAsynchGraceStop(const QString& pCmd, QString& pAnsw) {
  return RunStarted(pCmd, pAnsw, StopOn::AbortOrStopRequest);
}

int32_t CZOLKProxy::RunStarted(const QString& pCmd, QString& pAnsw, StopOn pStopOn) {
  int32_t number = 0;
  if (mWaiting) {
    // The server keeps one started command per instrument object: starting
    // a second one here would make the waiting loop poll the wrong command.
    number = InstBusyError();
  } else {
    try {
      const QString busy = Srv().BusyText();
      const QString started = Srv().StartCommand(pCmd);
      qCDebug(lcInstrument).noquote() << "start" << pCmd << "->" << started;
      number = ErrCodeFromText(started);
      if (number == 0) number = PollToEnd(busy, pAnsw, kCommandPollSeconds, pStopOn);
      qCDebug(lcInstrument).noquote() << pCmd << "ended with" << number << pAnsw;
    } catch (const KvError& error) {
      qCDebug(lcInstrument).noquote() << pCmd << "-> failed with" << error.Number();
      number = error.Number();
    }
  }
  if (number != 0) CErrorService::SetContext(pCmd);
  return number;
}

int32_t CZOLKProxy::PollToEnd(const QString& pBusy, QString& pAnsw, double pInterval, StopOn pStopOn) {
  WaitingScope waiting(mWaiting);
  bool stopSent = false;
  for (;;) {
    const QString result = Srv().PollCommand(pAnsw);
    const bool busy = result.compare(pBusy, Qt::CaseInsensitive) == 0;
    // The wait comes only after a busy poll: a command that has ended costs
    // one poll and no wait.
    if (busy) CAppServices::Wait(pInterval);
    // Flags are read after the wait, so an Esc confirmed during it stops the
    // instrument at once, the last poll included. One stop ends the
    // instrument's action; the loop still ends only when the server ends
    // the command.
    if (!stopSent && StopWanted(pStopOn)) {
      stopSent = true;
      EmergencyStop();
    }
    if (!busy) return ErrCodeFromText(result);
  }
}

namespace {

// A value that would end its command line and start another is no value.
bool HasControlCharacter(const QString& pText) {
  for (const QChar c : pText)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

}  // namespace

int32_t CZOLKProxy::SendProperty(const QString& pID, const QString& pArg) {
  const QString command = InstCommand::Set(pID, pArg);
  if (HasControlCharacter(command)) {
    CErrorService::SetContext(command);
    return PlatformError::InvalidCall;
  }
  QString answer;
  return InstCommand::IsStartedWrite(pID) ? ExecCommandAsynch(command, answer) : ExecCommandSynch(command, answer);
}

int32_t CZOLKProxy::SendPropertyED(const CParamDef& pDesc, const Variant& pInfo) {
  QString text;
  try {
    text = CConvert::FormatValue(pInfo, pDesc.DataType(), pDesc.Format(), CConvert::kStoredForm);
  } catch (const KvError& error) {
    return error.Number();
  }
  // A setting described by the instrument holds one value: a separator in
  // it (from a method read from the store, say) would smuggle a second
  // field or setting into the command.
  if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('='))) {
    CErrorService::SetContext(InstCommand::Set(pDesc.ID(), text));
    return PlatformError::InvalidCall;
  }
  return SendProperty(pDesc.ID(), text);
}

int32_t CZOLKProxy::SendSetup(const CParamSet& pSetup) {
  for (int32_t i = 1; i <= pSetup.Count(); ++i) {
    const int32_t number = SendPropertyED(*pSetup.Def(i), pSetup.Value(i));
    if (number != 0) return number;
  }
  return 0;
}

int32_t CZOLKProxy::ReadProperty(const QString& pID, QString& pAnsw) {
  const QString command = InstCommand::Get(pID);
  return InstCommand::IsStartedRead(pID) ? ExecCommandAsynch(command, pAnsw) : ExecCommandSynch(command, pAnsw);
}

int32_t CZOLKProxy::ReadPropertyED(const CParamDef& pDesc, Variant& pInfo) {
  QString answer;
  const int32_t number = ReadProperty(pDesc.ID(), answer);
  // An error answer is no value: the caller keeps what it had and sees the
  // read's own error.
  if (number != 0) return number;
  try {
    pInfo = CConvert::ParseValue(answer, pDesc.DataType(), QString(), CConvert::kStoredForm);
  } catch (const KvError& error) {
    return error.Number();
  }
  return 0;
}

int32_t CZOLKProxy::ReadSetup(CParamSet& pStatus) {
  for (int32_t i = 1; i <= pStatus.Count(); ++i) {
    Variant value = pStatus.Value(i);
    const int32_t number = ReadPropertyED(*pStatus.Def(i), value);
    if (number != 0) return number;
    pStatus.SetValue(i, value);
  }
  return 0;
}

void CZOLKProxy::DefineAutomation() {
  // The instrument panel's dialogs reach the manual module's proxy only by
  // member name; answers passed by reference go back into the arguments.
  using AnsweringMember = int32_t (CZOLKProxy::*)(const QString&, QString&);
  const auto defineAnswering = [this](const QString& pName, AnsweringMember pMember) {
    DefineMethod(pName, [this, pMember](Args& pArgs) {
      RequireArgs(pArgs, 2);
      QString answer = pArgs[1].ToString();
      const int32_t number = (this->*pMember)(pArgs[0].ToString(), answer);
      pArgs[1] = Variant(answer);
      return Variant(number);
    });
  };
  defineAnswering(QStringLiteral("ExecCommandSynch"), &CZOLKProxy::ExecCommandSynch);
  defineAnswering(QStringLiteral("ExecCommandAsynch"), &CZOLKProxy::ExecCommandAsynch);
  defineAnswering(QStringLiteral("ReadProperty"), &CZOLKProxy::ReadProperty);
  DefineMethod(QStringLiteral("SendProperty"), [this](Args& pArgs) {
    RequireArgs(pArgs, 2);
    return Variant(SendProperty(pArgs[0].ToString(), pArgs[1].ToString()));
  });
  DefineMethod(QStringLiteral("SendPropertyED"), [this](Args& pArgs) {
    RequireArgs(pArgs, 2);
    auto desc = pArgs[0].ToObjectAs<CParamDef>();
    if (!desc) throw KvError(PlatformError::TypeMismatch);
    return Variant(SendPropertyED(*desc, pArgs[1]));
  });
  DefineMethod(QStringLiteral("UpdateCalibration"), [this](Args& pArgs) {
    RequireArgs(pArgs, 1);
    auto curve = pArgs[0].ToObjectAs<CCurve>();
    if (!curve) throw KvError(PlatformError::TypeMismatch);
    return Variant(UpdateCalibration(*curve));
  });
}
