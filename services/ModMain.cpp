#include "ModMain.h"

#include <memory>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CConvert.h"
#include "CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CGuiResource.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CProjectGroups.h"
#include "kvbase/CStringList.h"
#include "kvbase/CUser.h"
#include "kvbase/CUserGroups.h"
#include "kvbase/KvLocalService.h"
#include "CUserInfo.h"
#include "platform/Desktop.h"
#include "ModAppFct.h"
#include "ModLogin.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"
#include "platform/SystemInfo.h"
#include "platform/UserPrompt.h"

namespace {

// Handles of the registered messages by "group/key".
QHash<QString, int32_t>& Handles() {
  static QHash<QString, int32_t> handles;
  return handles;
}

std::unique_ptr<CSingleInstance>& InstanceLock() {
  static std::unique_ptr<CSingleInstance> lock;
  return lock;
}

QString HandleKey(const QString& pGroup, const QString& pKey) { return pGroup.toLower() + u'/' + pKey.toLower(); }

// Ends a start-up that does not reach the main window: nothing is saved,
// every record and the lock are let go.
StartupResult Abandon(StartupResult pResult) {
  ModAppFct::ResetState();
  InstanceLock().reset();
  return pResult;
}

void ShowStartupError(int32_t pNumber) {
  CUserPrompt::MsgBox(CErrorService::ErrorText(pNumber), MsgButtons::OKOnly, MsgIcon::Critical);
}

// A configuration load that found no record starts a new, empty
// configuration; any other failure (damaged, newer format, unreadable)
// marks it as not to be saved, so that the exit does not overwrite what
// could not be read.
int32_t SaveBlockingError(int32_t pLoadResult) {
  const CAppState& state = ModAppFct::State();
  if (pLoadResult == 0) return 0;
  if (state.DBProxy && pLoadResult == state.DBProxy->ErrorNumber(CDBProxy::DBNoRecord)) return 0;
  return pLoadResult;
}

// "The user configuration could not be read: <reason> (<file>)", and what
// the program does about it; "" for pError 0. Read at once: the error
// context names the file only until the next failure.
QString UnreadConfigText(int32_t pError, const char* pWhat) {
  if (pError == 0) return QString();
  return QStringLiteral("The %1 could not be read: %2. The program works with the defaults and leaves the file as "
                        "it is.")
      .arg(QLatin1String(pWhat), CErrorService::ErrorText(pError));
}

// A configuration the exit did not save: recorded in the event log and
// shown, for the user's settings of this session are lost.
void ReportUnsavedConfig(int32_t pError, const char* pWhat) {
  if (pError == 0) return;
  const QString reason = CErrorService::ErrorText(pError);
  ModAppFct::LogError(QStringLiteral("Error saving the ") + QLatin1String(pWhat), reason);
  CUserPrompt::MsgBox(QStringLiteral("The %1 could not be saved: %2").arg(QLatin1String(pWhat), reason),
                      MsgButtons::OKOnly, MsgIcon::Exclamation);
}

constexpr const char* kUserConfig = "user configuration";
constexpr const char* kAppConfig = "application configuration";

}  // namespace

QList<CAppMessage> ModMain::AppMessages() {
  return {
      {QStringLiteral("Login"), QStringLiteral("InvUser"), QStringLiteral("Unknown user name"), 1},
      {QStringLiteral("Login"), QStringLiteral("InvRights"), QStringLiteral("User has no rights to run application"), 0},
      {QStringLiteral("System"), QStringLiteral("ErrSave"), QStringLiteral("Record is not saved"), 1},
      {QStringLiteral("System"), QStringLiteral("ErrNoData"), QStringLiteral("No result data available"), 0},
  };
}

QList<CAppMessage> ModMain::WorkbenchMessages() {
  return {
      {QStringLiteral("DataAcq"), QStringLiteral("NoResult"), QStringLiteral("No result available"), 0},
      {QStringLiteral("DataAcq"), QStringLiteral("InvApp"), QStringLiteral("Invalid method type"), 0},
      {QStringLiteral("DataAcq"), QStringLiteral("NothingToMeasure"), QStringLiteral("Nothing left to measure"), 0},
      {QStringLiteral("AcqModule"), QStringLiteral("ErrInvSmplFileStruct"),
       QStringLiteral("Invalid structure of sample info file"), 1},
      {QStringLiteral("AcqModule"), QStringLiteral("ErrMissSmplInfo"),
       QStringLiteral("Missing required sample info in file"), 1},
  };
}

QString ModMain::ProgramName() {
  return CFileUtil::StripExtension(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

StartupResult ModMain::Start(const CStartupKeys& pKeys) {
  InstanceLock().reset();
  const QString appID = pKeys.AppID.isEmpty() ? ProgramName() : pKeys.AppID;

  // The lock, the instrument server's and the calculator's sockets all
  // live in the account's private runtime folder; without one nothing
  // the program shares with its other programs is safe from other accounts.
  try {
    KvLocalService::CheckRuntimeFolder();
  } catch (const KvError& error) {
    ShowStartupError(error.Number());
    return Abandon(StartupResult::ServicesFailed);
  }

  // Before anything else: a second instance must not touch the store.
  auto lock = std::make_unique<CSingleInstance>(appID, pKeys.LockFolder);
  if (lock->PrevInstance()) {
    CDesktop::Beep();
    return StartupResult::PrevInstance;
  }
  InstanceLock() = std::move(lock);

  try {
    InitApplication(appID);
    CreateDBProxy(pKeys.CfgFile);
    RegisterAppErrors();
    RegisterMessages(pKeys.Messages);
  } catch (const KvError& error) {
    ShowStartupError(error.Number());
    return Abandon(StartupResult::ServicesFailed);
  }

  const int32_t userListError = LoadSystemRecords();
  if (userListError != 0) {
    ShowStartupError(userListError);
    return Abandon(StartupResult::UserListDamaged);
  }

  // A missing resource leaves the English texts.
  LoadAppResource(appID);

  if (ModLogin::LoginUser(pKeys.AppName, pKeys.ShortName) != 0) return Abandon(StartupResult::LoginFailed);

  LoadSessionConfig();
  return StartupResult::Ready;
}

void ModMain::InitApplication(const QString& pAppID) {
  ModAppFct::ResetState();
  CAppState& state = ModAppFct::State();
  state.ComputerName = CSystemInfo::ComputerName();
  state.AppID = pAppID.isEmpty() ? ProgramName() : pAppID;
  CAppServices::Initialize();
  state.DataServerID = QString();
  // A file's change that may not survive a power cut is shown and recorded
  // where the user meets it, and the step that made it goes on.
  SafeFile::SetUnsyncedReport(&ModAppFct::ReportUnsynced);
}

void ModMain::CreateDBProxy(const QString& pCfgFile) {
  CAppState& state = ModAppFct::State();
  state.DBProxy = std::make_shared<CDBProxy>(pCfgFile);
  state.DBProxy->Setup(state.DataServerID);
}

void ModMain::RegisterMessages(const QList<CAppMessage>& pMessages) {
  for (const CAppMessage& message : pMessages) {
    int32_t handle = 0;
    CErrorService::Check(CErrorService::RegisterError(message.Group, message.Key, message.Text, message.Flag, handle));
    Handles().insert(HandleKey(message.Group, message.Key), handle);
  }
}

void ModMain::RegisterAppErrors() { RegisterMessages(AppMessages()); }

int32_t ModMain::ErrNumber(const QString& pGroup, const QString& pKey) {
  const auto it = Handles().constFind(HandleKey(pGroup, pKey));
  if (it == Handles().constEnd()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return CErrorService::ErrNumber(it.value());
}

int32_t ModMain::LoadSystemRecords() {
  CAppState& state = ModAppFct::State();
  state.UserConfig = std::make_shared<CConfig>();
  state.AppConfig = std::make_shared<CConfig>();
  state.SystemConfig = std::make_shared<CConfig>();
  state.ModuleInfo = std::make_shared<CModuleInfo>();
  state.RightGroups = std::make_shared<CUserGroups>();
  state.ProjectGroups = std::make_shared<CProjectGroups>();
  state.UserInfo = std::make_shared<CUserInfo>();

  // The other records may fail on their own: the program runs with them
  // empty. Only the user list decides who gets in, so it alone is checked.
  int32_t userListError = 0;
  if (state.DBProxy) {
    state.DBProxy->LoadSystemConfig(state.SystemConfig);
    state.DBProxy->LoadModuleInfo(state.ModuleInfo);
    const int32_t result = state.DBProxy->LoadUserInfo(state.UserInfo);
    if (result != 0 && result != state.DBProxy->ErrorNumber(CDBProxy::DBNoRecord)) {
      userListError = result;
      // A list that could not be read must not pass for an empty one.
      state.UserInfo.reset();
    }
    state.DBProxy->LoadRightGroups(*state.RightGroups);
    state.DBProxy->LoadProjectGroups(*state.ProjectGroups);
  }

  try {
    state.RecordEvents =
        CConvert::ParseBool(ModAppFct::GetSystemSetting(QStringLiteral("RecordEvents"), QStringLiteral("False")));
  } catch (const KvError&) {
    state.RecordEvents = false;
  }
  // The user list's error keeps its context (the file) for the message.
  if (userListError == 0) CErrorService::SetContext(QString());
  return userListError;
}

int32_t ModMain::LoadAppResource(const QString& pResourceName) {
  const CAppState& state = ModAppFct::State();
  if (!state.DBProxy) return PlatformError::ObjectVariableNotSet;
  CStringList messages;
  CStringList errMessages;
  const int32_t result = state.DBProxy->LoadResource(pResourceName, CLocalizer::LangTable(), errMessages, messages);
  CLocalizer::SetMessages(messages.ToStringList(), errMessages.ToStringList());
  return result;
}

int32_t ModMain::LoadSessionConfig() {
  CAppState& state = ModAppFct::State();
  if (!state.DBProxy || !state.AppConfig || !state.UserConfig || !state.CurrentUser)
    return PlatformError::ObjectVariableNotSet;
  state.AppConfigError = SaveBlockingError(state.DBProxy->LoadAppConfig(state.AppID, state.AppConfig));
  const QString appText = UnreadConfigText(state.AppConfigError, kAppConfig);
  state.UserConfigError =
      SaveBlockingError(state.DBProxy->LoadUserConfig(state.CurrentUser->LoginName(), state.UserConfig));
  const QString userText = UnreadConfigText(state.UserConfigError, kUserConfig);
  CErrorService::SetContext(QString());
  // Said at once, before any window: the settings the user knows are not
  // the ones in use, and nothing of this session will replace the file.
  QStringList texts;
  for (const QString& text : {userText, appText}) {
    if (text.isEmpty()) continue;
    ModAppFct::LogError(QStringLiteral("Error loading configuration"), text);
    texts.append(text);
  }
  if (!texts.isEmpty())
    CUserPrompt::MsgBox(texts.join(QLatin1Char('\n')), MsgButtons::OKOnly, MsgIcon::Exclamation);
  return 0;
}

int32_t ModMain::AddModuleResource(const QString& pResourceName) {
  try {
    const CAppState& state = ModAppFct::State();
    if (!state.DBProxy) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    CStringList messages;
    CStringList errMessages;
    CGuiResource table;
    CErrorService::Check(state.DBProxy->LoadResource(pResourceName, table, errMessages, messages));
    for (int32_t i = 1; i <= table.Count(); ++i) CLocalizer::LangTable().Add(table.Item(i));
    CLocalizer::SetMessages(messages.ToStringList(), errMessages.ToStringList());
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void ModMain::ExitApplication() {
  CAppState& state = ModAppFct::State();
  if (state.DBProxy) {
    // A configuration that could not be read is left as it is.
    if (state.UserConfig && state.UserConfigError == 0)
      ReportUnsavedConfig(state.DBProxy->SaveUserConfig(state.UserConfig), kUserConfig);
    if (state.AppConfig && state.AppConfigError == 0)
      ReportUnsavedConfig(state.DBProxy->SaveAppConfig(state.AppConfig), kAppConfig);
    CErrorService::SetContext(QString());
  }
  // While the user is still known, so that the event names them.
  ModAppFct::LogEvent(QStringLiteral("Logged out"));
  if (state.DBProxy) state.DBProxy->Logout();
  ModAppFct::ResetState();
  InstanceLock().reset();
}
