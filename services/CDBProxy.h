#pragma once
#include <cstdint>
#include <memory>
#include <QList>
#include <QString>

#include "kvbase/CRecord.h"

class CConfig;
class CEventEntry;
class CGuiResource;
class CInstInfo;
class CModuleInfo;
class CProjectGroups;
class CStringList;
class CUser;
class CUserGroups;
class QWidget;

// The one gateway of a program to its record store: a tree of folders under
// one base folder, one file per record. The proxy turns a table and a record
// name into a path, checks the logged-in user's rights, and loads and saves
// records through the record file reader and writer.
//
// Every member that returns an int32_t answers 0 or an error number and
// never raises. Record names are file names without folder and extension;
// a name that could leave its table folder, or whose file name would be
// longer than a file system takes, is refused with "DBInvRecID".
class CDBProxy {
 public:
  // One row of the store's table list.
  struct RecordTable {
    QString TableID;
    QString Area;
    QString Folder;
    QString ClassID;    // "" for the folder-only tables
    QString Extension;  // with its dot; "." alone for the folder-only tables
    bool Flag1 = false;
    bool Flag2 = false;
  };

  // The message keys the proxy registers (group "System"), in this order.
  enum Message : int32_t {
    DBErr,
    DBOpenErr,
    DBRecExists,
    DBRecTampered,
    DBNoRecord,
    DBInvRecID,
    DBInvalid,
    DBRecLocked,
    DBCompress,
    DBInvRecType,
    InvRightLoad,
    InvRightCreate,
    InvRightModify,
    InvRightDelete,
    MessageCount
  };

  // pCfgFile: the ini file that names the base folder; "" looks it up the
  // usual way (see StoreConfig.h).
  explicit CDBProxy(const QString& pCfgFile = QString());
  ~CDBProxy();
  CDBProxy(const CDBProxy&) = delete;
  CDBProxy& operator=(const CDBProxy&) = delete;

  // The number of one of the proxy's messages.
  int32_t ErrorNumber(Message pMessage) const;

  // Reads the base folder from the ini file; the identifier is not used.
  // An ini file that exists but cannot be read raises 75 (the file and the
  // reason as context): the current folder must not become the store then.
  void Setup(const QString& pDataServerID);
  void SetHWnd(QWidget* pOwner) { mOwner = pOwner; }
  QWidget* HWnd() const { return mOwner; }
  QString BaseDir() const { return mBaseDir; }
  QString CfgFile() const { return mCfgFile; }
  // The folder of a table (id without regard to case); "" for an unknown id.
  QString Directory(const QString& pTableID) const;
  int32_t TableCount() const { return static_cast<int32_t>(mTables.size()); }
  const RecordTable& Table(int32_t pIndex) const;  // 1-based
  // The 1-based row of a table id or of a class identifier (without regard
  // to case); -1 when none matches.
  int32_t TableIndex(const QString& pTableID) const;
  int32_t TableOfClass(const QString& pClassID) const;
  // Appends the names of the table's files (folder removed) to pContents.
  int32_t GetTableContents(const QString& pTableID, CStringList& pContents) const;
  std::shared_ptr<CStringList> AvailInstruments() const;

  // Configuration and system records.
  int32_t LoadUserConfig(const QString& pUserID, const std::shared_ptr<CConfig>& pConfig);
  int32_t SaveUserConfig(const std::shared_ptr<CConfig>& pConfig);
  int32_t LoadAppConfig(const QString& pAppID, const std::shared_ptr<CConfig>& pConfig);
  int32_t SaveAppConfig(const std::shared_ptr<CConfig>& pConfig);
  // The file a user's or an application's configuration is kept in; "" when
  // its owner's name could not be a record's.
  QString UserConfigFile(const std::shared_ptr<CConfig>& pConfig) const;
  QString AppConfigFile(const std::shared_ptr<CConfig>& pConfig) const;
  int32_t LoadSystemConfig(const std::shared_ptr<CConfig>& pConfig);
  int32_t SaveSystemConfig(const std::shared_ptr<CConfig>& pConfig);
  int32_t LoadModuleInfo(const std::shared_ptr<CModuleInfo>& pInfo);
  int32_t SaveModuleInfo(const std::shared_ptr<CModuleInfo>& pInfo);
  // The user list: any record of the class "CUserInfo".
  int32_t LoadUserInfo(const CRecordRef& pUserInfo);
  int32_t SaveUserInfo(const CRecordRef& pUserInfo);
  int32_t LoadInstInfo(const std::shared_ptr<CInstInfo>& pInstInfo);
  int32_t SaveInstInfo(const std::shared_ptr<CInstInfo>& pInstInfo);
  int32_t LoadProjectGroups(CProjectGroups& pProjectGroups);
  int32_t SaveProjectGroups(CProjectGroups& pProjectGroups);
  // The three built-in right groups; they are never stored.
  int32_t LoadRightGroups(CUserGroups& pRightGroups);
  int32_t SaveRightGroups(CUserGroups& pRightGroups);

  // Record operations. The table follows from the record's ClassID. The
  // table-relative members take a record name, Import and Export a full
  // path. A load fills the object passed; a failed load leaves it as it was.
  int32_t LoadRecord(const QString& pFileName, const CRecordRef& pRecord);
  int32_t ForceLoadRecord(const QString& pFileName, const CRecordRef& pRecord);
  int32_t ImportRecord(const QString& pFileName, const CRecordRef& pRecord);
  int32_t SaveRecord(const QString& pFileName, const CRecordRef& pRecord);
  int32_t ForceSaveRecord(const QString& pFileName, const CRecordRef& pRecord);
  int32_t ExportRecord(const QString& pFileName, const CRecordRef& pRecord);
  // An export to a file that must not exist yet (the automatic save of a
  // result): whatever has the name (a file, or a link of any kind) stays,
  // and the answer is FileExists (58).
  int32_t ExportNewRecord(const QString& pFileName, const CRecordRef& pRecord);
  // pFileName may be a full path or a name with extension: only the record
  // name counts, and the file in the table folder is deleted. A record
  // that is not there leaves nothing to delete (0); one the system cannot
  // look up fails with the file and why, before the Delete right is asked.
  int32_t DeleteRecord(const QString& pFileName, const CRecordRef& pRecord);
  // The path of a record name in the table of a class; raises 9 for a class
  // without table and "DBInvRecID" for a name that could leave the folder.
  QString RecordPath(const QString& pClassID, const QString& pFileName) const;

  // Record dialogs: 0 when a file was chosen, -1 otherwise. The save
  // dialogs check the rights a save over an existing record file needs
  // before they ask whether to replace it, and refuse the file in the
  // dialog when a right is missing: DlgSaveRecord for its class, and
  // DlgExportRecord, given pClassID, for a chosen file with the extension
  // pExtn (the dialog may offer other file types, which need no right).
  int32_t DlgLoadRecord(const QString& pTitle, const QString& pClassID, QString& pFName);
  int32_t DlgSaveRecord(const QString& pTitle, const QString& pClassID, QString& pFName);
  int32_t DlgImportRecord(const QString& pTitle, const QString& pFilter, const QString& pPath, const QString& pExtn,
                          QString& pFName);
  int32_t DlgExportRecord(const QString& pTitle, const QString& pFilter, const QString& pPath, const QString& pExtn,
                          QString& pFName, const QString& pClassID = QString());

  // Text files: one entry per line, CR LF. Reading trims the blanks around
  // each line (tabs stay); an existing empty file gives 62.
  int32_t ImportAscii(const QString& pFileName, CStringList& pContents);
  int32_t ExportAscii(const QString& pFileName, const CStringList& pContents);

  // Rights, language resources and the event log (CDBProxyStore.cpp).
  void Login(const std::shared_ptr<CUser>& pUser) { mUser = pUser; }
  void Logout() { mUser.reset(); }
  std::shared_ptr<CUser> LoggedInUser() const { return mUser; }
  // Reads System/Resource/<name>.res into the three targets. No file: 0
  // with the targets untouched.
  int32_t LoadResource(const QString& pResourceName, CGuiResource& pGUIRes, CStringList& pErrMsg, CStringList& pMsg);
  // The same from the bytes of a resource file.
  static int32_t ReadResource(const QByteArray& pBytes, CGuiResource& pGUIRes, CStringList& pErrMsg,
                              CStringList& pMsg);
  // Numbers the entry and appends it to the event log of its period.
  int32_t SaveEvent(const std::shared_ptr<CEventEntry>& pEvent);

  // Why a name cannot name a record: it could leave its table folder or
  // holds a control character (Characters), or its file name could be
  // longer than a file system takes with the longest extension of the
  // store's tables (Length: more than MaxRecordNameBytes in its
  // file-system form), so that a name holds in every table.
  enum class ENameFault { None, Characters, Length };
  static ENameFault RecordNameFault(const QString& pName);
  static bool IsValidRecordName(const QString& pName) { return RecordNameFault(pName) == ENameFault::None; }
  static qsizetype MaxRecordNameBytes();
  // Why the store cannot keep the user configuration of this login: the
  // record is named after the login, so a login that could not name a
  // record would lose the user's settings at every save. MaxUserIDBytes:
  // the longest login it keeps, in the bytes of its file-system form.
  static ENameFault UserIDFault(const QString& pUserID);
  static qsizetype MaxUserIDBytes();
  // The counter file's lock: retries and their spacing. A writer holds it
  // for one append, but a slow disk or the one-off rewrite of an older
  // month's log may take seconds; giving up sooner loses the event.
  static constexpr int kLockTries = 2000;
  static constexpr double kLockRetrySeconds = 0.005;

 private:
  // A user's configuration record is this followed by the login name.
  static constexpr const char* kUserConfigPrefix = "User_";
  enum class LoadKind { Checked, Forced, Import };
  enum class SaveKind { Checked, Forced, Export, ExportNew };
  int32_t LoadConfig(const QString& pPrefix, const QString& pOwnerID, const std::shared_ptr<CConfig>& pConfig);
  static QString ConfigName(const QString& pPrefix, const std::shared_ptr<CConfig>& pConfig);
  QString ConfigFile(const QString& pPrefix, const std::shared_ptr<CConfig>& pConfig) const;
  int32_t Load(LoadKind pKind, const QString& pFileName, const CRecordRef& pRecord);
  int32_t Save(SaveKind pKind, const QString& pFileName, const CRecordRef& pRecord);
  // Raises what CheckRight answers.
  void Require(const QString& pClassID, const QString& pAction, Message pMessage) const;
  int32_t CheckRight(const QString& pClassID, const QString& pAction, Message pMessage) const;
  // Why the existing file pPath may not be replaced by a record of
  // pClassID: the text of the first right a save over it lacks ("Create",
  // then "Modify"), naming the file; "" when the user holds both. The save
  // dialogs ask it as the user picks the file, and show a refusal: it is
  // recorded in the event log ("Refused saving over <file>: <text>").
  QString ReplaceRefusal(const QString& pClassID, const QString& pPath) const;
  // Opens the counter file with an exclusive lock; the descriptor or -1.
  static int OpenLockedFile(const QString& pPath, int32_t& pError);

  int32_t mHandles[MessageCount] = {};
  QWidget* mOwner = nullptr;
  QString mCfgFile;
  QString mBaseDir;
  QList<RecordTable> mTables;
  std::shared_ptr<CUser> mUser;
};
