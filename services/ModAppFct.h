#pragma once
#include <cstdint>
#include <memory>
#include <QString>

#include "kvbase/CRecord.h"

class CConfig;
class CDBProxy;
class CModuleInfo;
class CProjectGroups;
class CUser;
class CUserGroups;
class QWidget;

// What a program shares for its lifetime: the record store gateway, the
// configurations, the system records and the logged-in user. Start-up
// creates and loads it, the settings and event services below read it,
// shutdown saves and releases it. One per process.
struct CAppState {
  QString ComputerName;  // upper case
  QString AppID;         // the program file's name without folder and extension
  QString DataServerID;  // always ""
  std::shared_ptr<CDBProxy> DBProxy;
  std::shared_ptr<CConfig> UserConfig;    // "User_" + login name
  std::shared_ptr<CConfig> AppConfig;     // "App_" + application id
  std::shared_ptr<CConfig> SystemConfig;  // "System"
  std::shared_ptr<CModuleInfo> ModuleInfo;
  std::shared_ptr<CUserGroups> RightGroups;
  std::shared_ptr<CProjectGroups> ProjectGroups;
  CRecordRef UserInfo;  // the user list (class "CUserInfo")
  std::shared_ptr<CUser> CurrentUser;
  // The system setting "RecordEvents", read once at start-up.
  bool RecordEvents = false;
  // The error of a configuration that exists but could not be read at
  // start (0 for a loaded or a new one). Such a configuration is never
  // saved, so that an empty one does not replace what could not be read.
  int32_t UserConfigError = 0;
  int32_t AppConfigError = 0;
  QWidget* MainWindow = nullptr;
};

// The small services every window and command uses on top of the program's
// state: settings, the proposed folders, the interrupt question and the
// event log.
class ModAppFct {
 public:
  // The process-wide state.
  static CAppState& State();
  // Releases everything the state holds and empties it.
  static void ResetState();
  // The state's record store gateway; raises 91 while there is none.
  static CDBProxy& Store();

  // A user setting lives in the user configuration under the key
  // application id + "." + pName; a system setting in the system
  // configuration under pName itself. Reads give pDefault for a missing key.
  static QString GetUserSetting(const QString& pName, const QString& pDefault = QString());
  // Sets the key on the user configuration in memory and saves it, so that
  // other changes made in memory are kept and stored with it. Failures are
  // passed over (the value stays set in memory); the number is returned.
  static int32_t SetUserSetting(const QString& pName, const Variant& pValue);
  static QString GetSystemSetting(const QString& pName, const QString& pDefault = QString());
  // Save the program's user or application configuration as it is in
  // memory. One that could not be read at start stays as it is on disk:
  // what SessionOnlyUserConfig or SessionOnlyAppConfig answers is returned
  // instead. 0 or the error.
  static int32_t SaveUserConfig();
  static int32_t SaveAppConfig();
  // 0 for a configuration that is saved. For one that could not be read at
  // start, whatever the user changes in it holds for this session only:
  // the number of the message that says so, with the error context naming
  // the file.
  static int32_t SessionOnlyUserConfig();
  static int32_t SessionOnlyAppConfig();
  // Reloads the system configuration, sets the key and saves it. Returns 0
  // or the error of the save, e.g. a refused right.
  static int32_t SetSystemSetting(const QString& pName, const QString& pValue);

  // The folders proposed for methods and results: the first project
  // group's folder, or the store's own table folder when there is none or
  // it names a "Default" folder.
  static QString MethodDirectory();
  static QString ResultDirectory();

  // Asks whether to interrupt the running measurement; Yes sets the abort
  // flag of the application services.
  static void AskInterruptMeasurement();

  // Event recording, only while the event recording flag is set. An event
  // the store refuses is never lost without a word: the user is told, and
  // the error number is returned (0 when the event was recorded or nothing
  // is recorded); the program goes on either way.
  static int32_t LogError(const QString& pText, const QString& pErrText);
  // The error texts (pErrText) LogError took since pMark, a
  // CAppServices::PanelMark: a warning a command showed that a module
  // logged as it showed it is among them, and is in the log already.
  static QStringList ErrorsLoggedSince(int64_t pMark);
  static int32_t LogEvent(const QString& pText, const CRecordRef& pObject = nullptr);
  // A change of a file's name that was made but may not survive a power
  // cut (its folder's sync failed: SafeFile::SetUnsyncedReport, which the
  // start-up installs this as): shown in the error panel and recorded in
  // the event log as "Warning writing to disk: <file>: <reason>". The step
  // that made it goes on.
  static void ReportUnsynced(const QString& pText);
  static int32_t RecordEvent(const QString& pText, bool pErrorFlag, const CRecordRef& pObject);

 private:
  static QString ProposedFolder(const QString& pTableID, bool pResults);
};
