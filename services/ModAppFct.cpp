#include "ModAppFct.h"

#include <deque>
#include <utility>

#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CConvert.h"
#include "CDBProxy.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CFolderList.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CProjectGroups.h"
#include "kvbase/CUser.h"
#include "kvbase/CUserGroups.h"
#include "platform/UserPrompt.h"

namespace {

CAppState& TheState() {
  static CAppState state;
  return state;
}

// The error texts logged last, each with the panel mark when it was
// logged: a command's warnings are a handful, the oldest are dropped.
constexpr size_t kLoggedErrors = 64;
std::deque<std::pair<int64_t, QString>>& LoggedErrors() {
  static std::deque<std::pair<int64_t, QString>> logged;
  return logged;
}

QString SettingOf(const std::shared_ptr<CConfig>& pConfig, const QString& pKey, const QString& pDefault) {
  if (!pConfig) return pDefault;
  const CParamSetRef values = pConfig->Values();
  const int32_t index = values->IndexOf(pKey);
  if (index > 0) return values->Value(index).ToString();
  return pDefault;
}

// A proposed folder is passed over when it is empty or names a "Default"
// folder: such groups work in the store's own folders.
bool Usable(const QString& pFolder) {
  return !pFolder.isEmpty() && !pFolder.contains(QStringLiteral("Default"), Qt::CaseInsensitive);
}

}  // namespace

CAppState& ModAppFct::State() { return TheState(); }

void ModAppFct::ResetState() { TheState() = CAppState(); }

CDBProxy& ModAppFct::Store() {
  const auto& store = TheState().DBProxy;
  if (!store) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return *store;
}

QString ModAppFct::GetUserSetting(const QString& pName, const QString& pDefault) {
  try {
    const CAppState& state = State();
    return SettingOf(state.UserConfig, state.AppID + QLatin1Char('.') + pName, pDefault);
  } catch (const KvError&) {
    return pDefault;
  }
}

int32_t ModAppFct::SetUserSetting(const QString& pName, const Variant& pValue) {
  CAppState& state = State();
  if (!state.UserConfig) return PlatformError::ObjectVariableNotSet;
  try {
    state.UserConfig->SetText(state.AppID + QLatin1Char('.') + pName, pValue.ToString());
  } catch (const KvError& error) {
    return error.Number();
  }
  // Saved under the owner id the configuration was loaded for, whatever
  // else was changed in memory meanwhile goes with it.
  return SaveUserConfig();
}

int32_t ModAppFct::SessionOnlyUserConfig() {
  const CAppState& state = State();
  if (state.UserConfigError == 0) return 0;
  CErrorService::SetContext(state.DBProxy ? state.DBProxy->UserConfigFile(state.UserConfig) : QString());
  return CErrorService::SystemError("UserConfigSessionOnly",
                                    "Kept for this session only: the user configuration could not be read at start");
}

int32_t ModAppFct::SessionOnlyAppConfig() {
  const CAppState& state = State();
  if (state.AppConfigError == 0) return 0;
  CErrorService::SetContext(state.DBProxy ? state.DBProxy->AppConfigFile(state.AppConfig) : QString());
  return CErrorService::SystemError(
      "AppConfigSessionOnly", "Kept for this session only: the application configuration could not be read at start");
}

int32_t ModAppFct::SaveUserConfig() {
  const CAppState& state = State();
  if (!state.UserConfig) return PlatformError::ObjectVariableNotSet;
  // A configuration that could not be read stays as it is on disk.
  if (const int32_t kept = SessionOnlyUserConfig(); kept != 0) return kept;
  if (!state.DBProxy) return PlatformError::ObjectVariableNotSet;
  return state.DBProxy->SaveUserConfig(state.UserConfig);
}

int32_t ModAppFct::SaveAppConfig() {
  const CAppState& state = State();
  if (!state.AppConfig) return PlatformError::ObjectVariableNotSet;
  if (const int32_t kept = SessionOnlyAppConfig(); kept != 0) return kept;
  if (!state.DBProxy) return PlatformError::ObjectVariableNotSet;
  return state.DBProxy->SaveAppConfig(state.AppConfig);
}

QString ModAppFct::GetSystemSetting(const QString& pName, const QString& pDefault) {
  try {
    return SettingOf(State().SystemConfig, pName, pDefault);
  } catch (const KvError&) {
    return pDefault;
  }
}

int32_t ModAppFct::SetSystemSetting(const QString& pName, const QString& pValue) {
  CAppState& state = State();
  if (!state.DBProxy || !state.SystemConfig) return PlatformError::ObjectVariableNotSet;
  // Another program may have changed the system configuration since start;
  // a missing record is simply created by the save, but one that exists and
  // cannot be read is never saved over with what this program holds.
  const int32_t loaded = state.DBProxy->LoadSystemConfig(state.SystemConfig);
  if (loaded != 0 && loaded != state.DBProxy->ErrorNumber(CDBProxy::DBNoRecord)) return loaded;
  try {
    state.SystemConfig->SetText(pName, pValue);
  } catch (const KvError& error) {
    return error.Number();
  }
  return state.DBProxy->SaveSystemConfig(state.SystemConfig);
}

QString ModAppFct::ProposedFolder(const QString& pTableID, bool pResults) {
  const CAppState& state = State();
  const QString tableFolder = state.DBProxy ? state.DBProxy->Directory(pTableID) : QString();
  try {
    const std::shared_ptr<CUser>& user = state.CurrentUser;
    if (!user || user->ProjectGroupCount() < 1) return tableFolder;
    QString folder;
    if (pResults) {
      folder = user->ProjectResultFolder(1);
    } else {
      const std::shared_ptr<CFolderList> folders = user->ProjectFolders(1);
      if (!folders || folders->Count() < 1) return tableFolder;
      folder = folders->Item(1);
    }
    return Usable(folder) ? folder : tableFolder;
  } catch (const KvError&) {
    return tableFolder;
  }
}

QString ModAppFct::MethodDirectory() { return ProposedFolder(QStringLiteral("Process"), false); }

QString ModAppFct::ResultDirectory() { return ProposedFolder(QStringLiteral("Result"), true); }

void ModAppFct::AskInterruptMeasurement() {
  const QString text =
      CLocalizer::GetText(QStringLiteral("MsgEscape"), QStringLiteral("Do you really want to interrupt the measurement?"));
  if (CUserPrompt::MsgBox(text, MsgButtons::YesNo, MsgIcon::Question, QString(), State().MainWindow) ==
      MsgAnswer::Yes)
    CAppServices::SetAbortRequested(true);
}

int32_t ModAppFct::LogError(const QString& pText, const QString& pErrText) {
  auto& logged = LoggedErrors();
  logged.emplace_back(CAppServices::PanelMark(), pErrText);
  if (logged.size() > kLoggedErrors) logged.pop_front();
  return RecordEvent(pText + QStringLiteral(": ") + pErrText, true, nullptr);
}

QStringList ModAppFct::ErrorsLoggedSince(int64_t pMark) {
  QStringList texts;
  for (const auto& [loggedAt, text] : LoggedErrors())
    if (loggedAt > pMark) texts.append(text);
  return texts;
}

void ModAppFct::ReportUnsynced(const QString& pText) {
  // The event's own write may meet the same failing disk: what it reports
  // meanwhile is shown only, so that no report records another.
  static bool reporting = false;
  CAppServices::ShowError(pText);
  if (reporting) return;
  reporting = true;
  struct SReported {
    ~SReported() { reporting = false; }
  } reported;
  LogError(QStringLiteral("Warning writing to disk"), pText);
}

int32_t ModAppFct::LogEvent(const QString& pText, const CRecordRef& pObject) {
  return RecordEvent(pText, false, pObject);
}

int32_t ModAppFct::RecordEvent(const QString& pText, bool pErrorFlag, const CRecordRef& pObject) {
  const CAppState& state = State();
  if (!state.RecordEvents || !state.DBProxy) return 0;
  int32_t result = 0;
  try {
    auto entry = std::make_shared<CEventEntry>();
    entry->SetText(pText);
    entry->SetApplication(state.AppID);
    entry->SetComputer(state.ComputerName);
    entry->SetErrorFlag(pErrorFlag);
    const QString user = state.CurrentUser ? state.CurrentUser->LoginName() : QString();
    entry->SetCreated(CDataServices::NewStamp(user, QStringLiteral("Created"), 0));
    if (pObject) {
      std::shared_ptr<CDataBuffer> buffer;
      pObject->SaveToBuffer(buffer, false);
      entry->AddAttachment(QStringLiteral("P#") + CConvert::FormatLong(CDataServices::RecordTypeOf(pObject->ClassID())),
                           buffer->GetBytes());
    }
    result = state.DBProxy->SaveEvent(entry);
  } catch (const KvError& error) {
    result = error.Number();
  }
  if (result != 0) {
    // The record of who did what is missing an event: whoever relies on it
    // must learn so now, not when the log is read.
    const QString text = CLocalizer::GetText(QStringLiteral("MsgEventNotRecorded"),
                                             QStringLiteral("The event could not be recorded")) +
                         QStringLiteral(": ") + pText + QLatin1Char('\n') + CErrorService::ErrorText(result);
    CUserPrompt::MsgBox(text, MsgButtons::OKOnly, MsgIcon::Exclamation, QString(), state.MainWindow);
  }
  return result;
}
