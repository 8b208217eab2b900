#pragma once
#include <cstdint>
#include <QList>
#include <QString>

// One message a program registers with the error service at start-up.
struct CAppMessage {
  QString Group;
  QString Key;
  QString Text;  // the English default
  int32_t Flag = 0;
};

// What distinguishes one program's start-up from another's: the workbench
// and the validation program run the same sequence with their own keys.
struct CStartupKeys {
  QString AppName;    // shown in the login dialog's caption ("KVAcquisition")
  QString ShortName;  // the program's right is ShortName + ".exe", "Execute"
  // Registered right after the messages every program shares.
  QList<CAppMessage> Messages;
  // "" takes the program file's name without folder and extension.
  QString AppID;
  // Where the single-instance lock lives; "" the user's runtime folder.
  QString LockFolder;
  // The ini file naming the record store; "" looks it up the usual way.
  QString CfgFile;
};

// How a start-up ended.
enum class StartupResult {
  Ready,         // logged in, configurations loaded: the main window may open
  PrevInstance,  // another instance runs; it beeped and nothing was touched
  ServicesFailed,  // the services or the store could not be brought up
  UserListDamaged,  // the user list exists but cannot be read
  LoginFailed,   // refused or cancelled; nothing was written
};

// The fixed start-up and shutdown sequence of a program of the suite, on
// the program-wide state of ModAppFct.
class ModMain {
 public:
  // Steps 1 to 8: single instance, services, store, messages, system
  // records, language resource, login, session configurations. The
  // single-instance lock is kept until ExitApplication (or until the next
  // Start when this one did not reach Ready). Failures have been shown to
  // the user when this returns.
  static StartupResult Start(const CStartupKeys& pKeys);

  // The single steps, in the order Start runs them.
  static void InitApplication(const QString& pAppID = QString());
  static void CreateDBProxy(const QString& pCfgFile = QString());
  static void RegisterAppErrors();
  static void RegisterMessages(const QList<CAppMessage>& pMessages);
  // Creates and loads the system records; each load on its own. Returns 0,
  // or the error of a user list that exists but cannot be read: nobody may
  // get in on a damaged list, so the start-up must end.
  static int32_t LoadSystemRecords();
  static int32_t LoadAppResource(const QString& pResourceName);
  // Loads the application and the user configuration. A configuration that
  // exists but cannot be read is kept from being saved over (see
  // CAppState::UserConfigError), and the user is told at once, and the
  // event log records it, naming the file and the reason; a missing one is
  // new and empty.
  static int32_t LoadSessionConfig();

  // Adds a hosted module's language resource to the localiser; 0 or the
  // error number, with the localiser as it was before the failing step.
  static int32_t AddModuleResource(const QString& pResourceName);

  // Saves the user and the application configuration, records "Logged
  // out", logs out and releases the program-wide state. Each step on its
  // own; a configuration that could not be read at start is not saved, and
  // one that cannot be saved is recorded in the event log and shown.
  static void ExitApplication();

  // The number of a message registered at start-up (group and key), e.g.
  // "Login", "InvUser"; raises 9 for a message that was not registered.
  static int32_t ErrNumber(const QString& pGroup, const QString& pKey);

  // The messages every program registers, in order.
  static QList<CAppMessage> AppMessages();
  // The workbench's own messages, registered after those.
  static QList<CAppMessage> WorkbenchMessages();
  // The program file's name without folder and extension.
  static QString ProgramName();
};
