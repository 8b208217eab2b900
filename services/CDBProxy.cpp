/*
 * Maps record classes to table folders under a data directory and loads, saves, exports and
 * deletes the record files there. The constructor builds mTables from kTableDefs and registers the
 * kMessages texts, keeping their handles in mHandles so that ErrorNumber can turn a Message into
 * an error number. Setup sets mBaseDir from the store's ini file; every path is built on it, so
 * Setup must run before any record is touched. The public Load and Save wrappers only choose a
 * kind for Load or Save. Those two resolve the class to its table, check the user's rights unless
 * the kind is forced, build the path, and turn any raised KvError into a returned number that
 * names the file. Configuration records are named as a prefix plus an owner ID, and the dialog
 * helpers hand back the bare record name.
 */
#include "CDBProxy.h"

#include <algorithm>
#include <cstring>

#include <QFile>

#include "kvbase/CConfig.h"
#include "platform/Diagnostics.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CProjectGroups.h"
#include "kvbase/CStringList.h"
#include "DlgFile.h"
#include "ModAppFct.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "StoreConfig.h"

namespace {

// One registered error: its key, its default text, and a flag passed to RegisterError as 1 or 0.
struct MessageDef {
  const char* Key;
  const char* Text;
  bool Flag;
};

// Registered in this order; the enum CDBProxy::Message follows it.
const MessageDef kMessages[CDBProxy::MessageCount] = {
    {"DBErr", "Data base error", true},
    {"DBOpenErr", "Cannot open data base", true},
    {"DBRecExists", "Record does already exist", true},
    {"DBRecTampered", "Record is corrupted", true},
    {"DBNoRecord", "Record does not exist", true},
    {"DBInvRecID", "Record is invalid. Record cannot be saved", false},
    {"DBInvalid", "Invalid database type", false},
    {"DBRecLocked", "Record is locked", true},
    {"DBCompress", "Cannot compress files", false},
    {"DBInvRecType", "Record type invalid, record cannot be loaded", true},
    {"InvRightLoad", "User has no permission to read record", true},
    {"InvRightCreate", "User has no permission to write record", true},
    {"InvRightModify", "User has no permission to modify record", true},
    {"InvRightDelete", "User has no permission to delete record", true},
};

// One record table: its ID, its area and folder under the data directory, the record class it
// stores, and its file extension; both flags are copied into RecordTable unchanged.
struct STableDef {
  const char* ID;
  const char* Area;
  const char* Folder;
  const char* Class;
  const char* Ext;  // without its dot; "" for the folder-only tables
  bool Flag1;
  bool Flag2;
};

// The order gives the table indices from 1. The folder-only tables have an empty class, so
// TableOfClass("") finds "Docu", and their extension becomes a bare ".".
const STableDef kTableDefs[] = {
    {"Resource", "System", "Resource", "CResource", "rsc", false, false},
    {"InstInfo", "System", "Instruments", "CInstInfo", "cfg", false, false},
    {"ModInfo", "System", "Setup", "CModuleInfo", "cfg", false, true},
    {"AppInfo", "System", "Config", "CAppInfo", "cfg", false, true},
    {"Config", "System", "Config", "CConfig", "cfg", false, false},
    {"UserInfo", "System", "User", "CUserInfo", "cfg", false, true},
    {"User", "System", "User", "CUser", "usr", false, false},
    {"RightGroup", "System", "Rights", "CUserGroup", "rgt", false, false},
    {"Project", "System", "Projects", "CProjectGroup", "prj", false, false},
    {"Result", "Data", "Results", "CResults", "res", true, true},
    {"Process", "Data", "Methods", "CProcess", "mth", false, true},
    {"Events", "Data", "Protocol", "CEventLog", "evt", false, false},
    {"Validation", "Data", "Validation", "CDataValid", "vld", false, false},
    {"Docu", "System", "Documentation", "", "", false, false},
    {"Temporary", "System", "Temp", "", "", false, false},
    {"Exchange", "Data", "Exchange", "", "", false, false},
};

// The bytes the longest extension of a record file adds to its name, with
// its dot: a record name whose file name fits with it fits in every table.
qsizetype LongestExtensionBytes() {
  // Counts each extension with its dot, e.g. "cfg" counts as 4; a folder-only table counts 1.
  qsizetype longest = 0;
  for (const STableDef& table : kTableDefs)
    longest = std::max(longest, static_cast<qsizetype>(std::strlen(table.Ext)) + 1);
  return longest;
}

QString ClassOf(const CRecordRef& pRecord) {
  // A null record raises ObjectRequired through Check; the callers' try blocks turn it into their
  // return value.
  if (!pRecord) CErrorService::Check(PlatformError::ObjectRequired);
  return pRecord->ClassID();
}

// The failure names the file, or what the failing step named with its
// reason ("<file>: Permission denied", a refused link of a chain).
int32_t Failed(const char* pAction, const KvError& pError, const QString& pFile, PlatformError::CFileContext& pContext) {
  qCDebug(lcStore).noquote() << pAction << pFile << "failed:" << pError.Number();
  // The returned number is whatever the file context makes of the error number and the file name.
  return pContext.Failed(pError.Number(), pFile);
}

}  // namespace

// An empty path falls back to the store's default configuration file.
CDBProxy::CDBProxy(const QString& pCfgFile) : mCfgFile(pCfgFile.isEmpty() ? CStoreConfig::CfgFilePath() : pCfgFile) {
  for (const STableDef& table : kTableDefs)
    mTables.append({QString::fromLatin1(table.ID), QString::fromLatin1(table.Area), QString::fromLatin1(table.Folder),
                    QString::fromLatin1(table.Class), QLatin1Char('.') + QString::fromLatin1(table.Ext), table.Flag1,
                    table.Flag2});
  // RegisterError fills mHandles[i]; ErrorNumber later reads it by the same Message index.
  for (int i = 0; i < MessageCount; ++i)
    CErrorService::RegisterError(QStringLiteral("System"), QString::fromLatin1(kMessages[i].Key),
                                 QString::fromLatin1(kMessages[i].Text), kMessages[i].Flag ? 1 : 0, mHandles[i]);
}

CDBProxy::~CDBProxy() = default;

int32_t CDBProxy::ErrorNumber(Message pMessage) const { return CErrorService::ErrNumber(mHandles[pMessage]); }

void CDBProxy::Setup(const QString&) {
  // The value comes from [FileServer] DataDir; when it is absent, "." is used, meaning the current
  // directory.
  const QString dataDir = CIniFile::ReadString(mCfgFile, QStringLiteral("FileServer"), QStringLiteral("DataDir"),
                                               QStringLiteral("."));
  // Cut to what the programs keep, the value would name another folder,
  // where a program would work on a store of its own, or make one.
  if (const QString fault = CStoreConfig::DataDirFault(dataDir); !fault.isEmpty()) {
    CErrorService::SetContext(mCfgFile + QStringLiteral(": DataDir names ") + fault);
    // Check raises BadFileName, with the context naming the configuration file and the fault, so
    // Setup ends here and mBaseDir is left as it was.
    CErrorService::Check(PlatformError::BadFileName);
  }
  mBaseDir = CFileUtil::FullPath(dataDir);
}

const CDBProxy::RecordTable& CDBProxy::Table(int32_t pIndex) const {
  // The index is 1-based and checked against TableCount before use.
  KvCheckIndex(pIndex, TableCount());
  return mTables[pIndex - 1];
}

int32_t CDBProxy::TableIndex(const QString& pTableID) const {
  for (int i = 0; i < mTables.size(); ++i)
    if (mTables[i].TableID.compare(pTableID, Qt::CaseInsensitive) == 0) return i + 1;
  return -1;
}

int32_t CDBProxy::TableOfClass(const QString& pClassID) const {
  for (int i = 0; i < mTables.size(); ++i)
    if (mTables[i].ClassID.compare(pClassID, Qt::CaseInsensitive) == 0) return i + 1;
  return -1;
}

QString CDBProxy::Directory(const QString& pTableID) const {
  const int32_t index = TableIndex(pTableID);
  // An unknown table has no directory and gives an empty string.
  if (index < 1) return QString();
  const RecordTable& table = Table(index);
  return mBaseDir + QLatin1Char('/') + table.Area + QLatin1Char('/') + table.Folder;
}

int32_t CDBProxy::GetTableContents(const QString& pTableID, CStringList& pContents) const {
  const int32_t index = TableIndex(pTableID);
  if (index < 1) return 0;
  try {
    const QStringList files =
        CFileUtil::ListFiles(Directory(pTableID) + QStringLiteral("/*") + Table(index).Extension, true);
    for (const QString& file : files) {
      const QString name = CFileUtil::StripDirectory(file);
      if (!name.isEmpty()) pContents.Add(name);
    }
    // An unknown table ID also returns 0 and adds nothing.
    return 0;
  } catch (const KvError& error) {
    // A listing failure is returned as its number, not raised.
    return error.Number();
  }
}

std::shared_ptr<CStringList> CDBProxy::AvailInstruments() const {
  auto list = std::make_shared<CStringList>();
  // The result of GetTableContents is not checked, so a failure gives an empty list.
  GetTableContents(QStringLiteral("InstInfo"), *list);
  return list;
}

CDBProxy::ENameFault CDBProxy::RecordNameFault(const QString& pName) {
  // "/", "\" or ".." anywhere in the name is refused, so "a..b" is refused as well.
  if (pName.contains(QLatin1Char('/')) || pName.contains(QLatin1Char('\\')) || pName.contains(QStringLiteral("..")))
    return ENameFault::Characters;
  for (QChar c : pName)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return ENameFault::Characters;  // NUL and the other control characters
  // The name is measured as the file system gets it; a save's temporary
  // file is named apart from the record, so the record's own file name is
  // the longest the store writes for it.
  if (QFile::encodeName(pName).size() > MaxRecordNameBytes()) return ENameFault::Length;
  return ENameFault::None;
}

// The longest extension with its dot is taken off the file system's limit, so a name this long
// fits in every table.
qsizetype CDBProxy::MaxRecordNameBytes() { return CFileUtil::kMaxFileNameBytes - LongestExtensionBytes(); }

QString CDBProxy::RecordPath(const QString& pClassID, const QString& pFileName) const {
  const int32_t index = TableOfClass(pClassID);
  // A class without a table raises SubscriptOutOfRange, and a refused name raises DBInvRecID; both
  // end the path building.
  if (index < 1) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  if (!IsValidRecordName(pFileName)) CErrorService::Check(ErrorNumber(DBInvRecID));
  const RecordTable& table = Table(index);
  // E.g. class CResults and name "Run1" give <base>/Data/Results/Run1.res.
  return mBaseDir + QLatin1Char('/') + table.Area + QLatin1Char('/') + table.Folder + QLatin1Char('/') + pFileName +
         table.Extension;
}

void CDBProxy::Require(const QString& pClassID, const QString& pAction, Message pMessage) const {
  // CheckRight gives 0 when the right is held, or the message's number; Check raises that number.
  CErrorService::Check(CheckRight(pClassID, pAction, pMessage));
}

int32_t CDBProxy::Load(LoadKind pKind, const QString& pFileName, const CRecordRef& pRecord) {
  PlatformError::CFileContext context;
  QString path;
  try {
    const QString classID = ClassOf(pRecord);
    // Forced loads skip the read right; Import takes pFileName as a path outside any table.
    if (pKind != LoadKind::Forced) Require(classID, QStringLiteral("Load"), InvRightLoad);
    path = pKind == LoadKind::Import ? pFileName : RecordPath(classID, pFileName);
    // Only nothing at all is a missing record: a folder, a device or a
    // dangling link in its place fails with an error of its own, and so
    // does a name the system cannot look up (a folder on the way this
    // account may not search, a loop of links, an I/O error), so that a
    // user list made unreadable never passes for no user list.
    const int32_t found = SafeFile::LookUp(path);
    // A missing file becomes DBNoRecord; any other look-up error is then raised as it is.
    if (found == PlatformError::FileNotFound) CErrorService::Check(ErrorNumber(DBNoRecord));
    CErrorService::Check(found);
    CRecordRef target = pRecord;
    CRecordFile::Load(path, target);
    qCDebug(lcStore).noquote() << "loaded" << path;
    return 0;
  } catch (const KvError& error) {
    // The error names the built path when there is one, and otherwise the name as given.
    return Failed("load", error, path.isEmpty() ? pFileName : path, context);
  }
}

int32_t CDBProxy::Save(SaveKind pKind, const QString& pFileName, const CRecordRef& pRecord) {
  PlatformError::CFileContext context;
  QString path;
  try {
    const QString classID = ClassOf(pRecord);
    const bool exported = pKind == SaveKind::Export || pKind == SaveKind::ExportNew;
    // Every save except a forced one needs the create right.
    if (pKind != SaveKind::Forced) Require(classID, QStringLiteral("Create"), InvRightCreate);
    // Both export kinds write to pFileName as given; all other kinds write inside the store.
    path = exported ? pFileName : RecordPath(classID, pFileName);
    // Overwriting an existing file also needs the modify right, except for ExportNew and forced
    // saves.
    if (pKind != SaveKind::Forced && pKind != SaveKind::ExportNew && CFileUtil::FileExists(path))
      Require(classID, QStringLiteral("Modify"), InvRightModify);
    // Only its owner writes the user list, and others never read it.
    const SafeFile::EAccess access = TableOfClass(classID) == TableIndex(QStringLiteral("UserInfo"))
                                         ? SafeFile::EAccess::Private
                                         : SafeFile::EAccess::Shared;
    if (pKind == SaveKind::ExportNew) {
      CRecordFile::SaveNew(path, *pRecord, access);
    } else {
      // A file the user exports to may be a link of the user's own; inside
      // the store a link is refused.
      const SafeFile::ELinks links = pKind == SaveKind::Export ? SafeFile::ELinks::Follow : SafeFile::ELinks::Refuse;
      CRecordFile::Save(path, *pRecord, links, access);
    }
    qCDebug(lcStore).noquote() << "saved" << path;
    return 0;
  } catch (const KvError& error) {
    return Failed("save", error, path.isEmpty() ? pFileName : path, context);
  }
}

int32_t CDBProxy::LoadRecord(const QString& pFileName, const CRecordRef& pRecord) {
  return Load(LoadKind::Checked, pFileName, pRecord);
}

// Forced loads skip the right check; the configuration and system records below load this way.
int32_t CDBProxy::ForceLoadRecord(const QString& pFileName, const CRecordRef& pRecord) {
  return Load(LoadKind::Forced, pFileName, pRecord);
}

int32_t CDBProxy::ImportRecord(const QString& pFileName, const CRecordRef& pRecord) {
  return Load(LoadKind::Import, pFileName, pRecord);
}

int32_t CDBProxy::SaveRecord(const QString& pFileName, const CRecordRef& pRecord) {
  return Save(SaveKind::Checked, pFileName, pRecord);
}

int32_t CDBProxy::ForceSaveRecord(const QString& pFileName, const CRecordRef& pRecord) {
  return Save(SaveKind::Forced, pFileName, pRecord);
}

int32_t CDBProxy::ExportRecord(const QString& pFileName, const CRecordRef& pRecord) {
  return Save(SaveKind::Export, pFileName, pRecord);
}

int32_t CDBProxy::ExportNewRecord(const QString& pFileName, const CRecordRef& pRecord) {
  return Save(SaveKind::ExportNew, pFileName, pRecord);
}

int32_t CDBProxy::DeleteRecord(const QString& pFileName, const CRecordRef& pRecord) {
  try {
    const QString classID = ClassOf(pRecord);
    // The name is checked before its extension goes, so ".." is not taken
    // for a record named ".".
    const QString file = CFileUtil::StripDirectory(pFileName);
    // The character check applies only to known classes; an unknown class fails in RecordPath with
    // SubscriptOutOfRange.
    if (TableOfClass(classID) > 0 && RecordNameFault(file) == ENameFault::Characters)
      CErrorService::Check(ErrorNumber(DBInvRecID));
    const QString path = RecordPath(classID, CFileUtil::StripExtension(file));
    // Only a record that is plainly not there leaves nothing to delete: one
    // the system cannot look up (a folder on the way this account may not
    // search, an I/O error) fails with the file and why.
    const int32_t found = SafeFile::LookUp(path);
    // A record that is not there returns 0, so deleting it twice succeeds.
    if (found == PlatformError::FileNotFound) return 0;
    CErrorService::Check(found);
    // The delete right is checked only once the file has been found, so a missing record returns 0
    // even without that right.
    Require(pRecord->ClassID(), QStringLiteral("Delete"), InvRightDelete);
    CErrorService::Check(SafeFile::Remove(path));
    qCDebug(lcStore).noquote() << "deleted" << path;
    return 0;
  } catch (const KvError& error) {
    // Unlike load and save, no file context is used; the error number is returned as it is.
    qCDebug(lcStore).noquote() << "delete" << pFileName << "failed:" << error.Number();
    return error.Number();
  }
}

// Configuration and system records.

int32_t CDBProxy::LoadConfig(const QString& pPrefix, const QString& pOwnerID, const std::shared_ptr<CConfig>& pConfig) {
  // E.g. prefix "App_" and owner "Lab" load the record "App_Lab", without any right check.
  const int32_t result = ForceLoadRecord(pPrefix + pOwnerID, pConfig);
  // Set even after a failed load, so that the next save writes the record
  // under its owner's name.
  if (pConfig) pConfig->SetOwnerID(pOwnerID);
  return result;
}

QString CDBProxy::ConfigName(const QString& pPrefix, const std::shared_ptr<CConfig>& pConfig) {
  // A null configuration gives the bare prefix.
  return pPrefix + (pConfig ? pConfig->OwnerID() : QString());
}

QString CDBProxy::ConfigFile(const QString& pPrefix, const std::shared_ptr<CConfig>& pConfig) const {
  if (!pConfig) return QString();
  try {
    // Any error, from an unknown class or a refused name, gives an empty path instead of being
    // raised.
    return RecordPath(pConfig->ClassID(), ConfigName(pPrefix, pConfig));
  } catch (const KvError&) {
    return QString();
  }
}

CDBProxy::ENameFault CDBProxy::UserIDFault(const QString& pUserID) {
  // The user ID is checked as it will be stored, with the prefix in front.
  return RecordNameFault(QLatin1String(kUserConfigPrefix) + pUserID);
}

qsizetype CDBProxy::MaxUserIDBytes() {
  // The prefix's bytes come off the record limit, so a user ID of this length still makes a name
  // that fits.
  return MaxRecordNameBytes() - static_cast<qsizetype>(std::strlen(kUserConfigPrefix));
}

QString CDBProxy::UserConfigFile(const std::shared_ptr<CConfig>& pConfig) const {
  return ConfigFile(QLatin1String(kUserConfigPrefix), pConfig);
}

QString CDBProxy::AppConfigFile(const std::shared_ptr<CConfig>& pConfig) const {
  return ConfigFile(QStringLiteral("App_"), pConfig);
}

int32_t CDBProxy::LoadUserConfig(const QString& pUserID, const std::shared_ptr<CConfig>& pConfig) {
  return LoadConfig(QLatin1String(kUserConfigPrefix), pUserID, pConfig);
}

int32_t CDBProxy::SaveUserConfig(const std::shared_ptr<CConfig>& pConfig) {
  // Saved without right checks, under the owner ID that LoadConfig set.
  return ForceSaveRecord(ConfigName(QLatin1String(kUserConfigPrefix), pConfig), pConfig);
}

int32_t CDBProxy::LoadAppConfig(const QString& pAppID, const std::shared_ptr<CConfig>& pConfig) {
  return LoadConfig(QStringLiteral("App_"), pAppID, pConfig);
}

int32_t CDBProxy::SaveAppConfig(const std::shared_ptr<CConfig>& pConfig) {
  return ForceSaveRecord(ConfigName(QStringLiteral("App_"), pConfig), pConfig);
}

int32_t CDBProxy::LoadSystemConfig(const std::shared_ptr<CConfig>& pConfig) {
  return LoadConfig(QString(), QStringLiteral("System"), pConfig);
}

int32_t CDBProxy::SaveSystemConfig(const std::shared_ptr<CConfig>& pConfig) {
  // Unlike the user and application saves, this one is checked, so it needs the create right, and
  // the modify right when the file exists; the name is the owner ID alone, "System" after
  // LoadSystemConfig.
  return SaveRecord(ConfigName(QString(), pConfig), pConfig);
}

int32_t CDBProxy::LoadModuleInfo(const std::shared_ptr<CModuleInfo>& pInfo) {
  // A null info gives an empty name; Load then fails on the null record and returns that number.
  return ForceLoadRecord(pInfo ? pInfo->RecordID()->IDText() : QString(), pInfo);
}

int32_t CDBProxy::SaveModuleInfo(const std::shared_ptr<CModuleInfo>& pInfo) {
  return SaveRecord(pInfo ? pInfo->RecordID()->IDText() : QString(), pInfo);
}

int32_t CDBProxy::LoadUserInfo(const CRecordRef& pUserInfo) {
  // The user list is always the single record "UserInfo".
  return ForceLoadRecord(QStringLiteral("UserInfo"), pUserInfo);
}

int32_t CDBProxy::SaveUserInfo(const CRecordRef& pUserInfo) { return SaveRecord(QStringLiteral("UserInfo"), pUserInfo); }

int32_t CDBProxy::LoadInstInfo(const std::shared_ptr<CInstInfo>& pInstInfo) {
  // Instrument records are named "Inst_" plus the record ID text.
  return ForceLoadRecord(QStringLiteral("Inst_") + (pInstInfo ? pInstInfo->RecordID()->IDText() : QString()),
                         pInstInfo);
}

int32_t CDBProxy::SaveInstInfo(const std::shared_ptr<CInstInfo>& pInstInfo) {
  return SaveRecord(QStringLiteral("Inst_") + (pInstInfo ? pInstInfo->RecordID()->IDText() : QString()), pInstInfo);
}

int32_t CDBProxy::LoadProjectGroups(CProjectGroups& pProjectGroups) {
  try {
    // Nothing is read from the store: the result is always a single group named "None" with its
    // defaults.
    pProjectGroups.SetCount(1);
    pProjectGroups.Item(1)->SetName(QStringLiteral("None"));
    pProjectGroups.Item(1)->SetDefaults();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// Nothing is written; the call always returns 0.
int32_t CDBProxy::SaveProjectGroups(CProjectGroups&) { return 0; }

// Record dialogs.

int32_t CDBProxy::DlgLoadRecord(const QString& pTitle, const QString& pClassID, QString& pFName) {
  const int32_t index = TableOfClass(pClassID);
  int32_t result = -1;
  // A class without a table shows no dialog and returns -1; pFName is still reduced below.
  if (index > 0) {
    const QString ext = Table(index).Extension;
    // The table's extension serves both as the filter and as the default extension, and the
    // table's folder is the starting directory.
    result = DlgFile::ShowOpenDialog(mOwner, pTitle, ext, Directory(Table(index).TableID), ext, pFName);
  }
  // The caller gets the record name, also after Cancel.
  pFName = CFileUtil::StripExtension(CFileUtil::StripDirectory(pFName));
  return result;
}

QString CDBProxy::ReplaceRefusal(const QString& pClassID, const QString& pPath) const {
  // The create right is checked first, and the modify right only when create is allowed; an empty
  // result lets the replace go ahead.
  int32_t number = CheckRight(pClassID, QStringLiteral("Create"), InvRightCreate);
  if (number == 0) number = CheckRight(pClassID, QStringLiteral("Modify"), InvRightModify);
  if (number == 0) return QString();
  // The refusal names the file as the save's own would; the context of
  // whatever failed before stays.
  const CErrorContextKeeper before;
  CErrorService::SetContext(pPath);
  const QString refusal = CErrorService::ErrorText(number);
  // The dialog shows it and stays open: a refused save is recorded as a
  // failed one is.
  ModAppFct::LogError(QStringLiteral("Refused saving over ") + pPath, refusal);
  return refusal;
}

int32_t CDBProxy::DlgSaveRecord(const QString& pTitle, const QString& pClassID, QString& pFName) {
  const int32_t index = TableOfClass(pClassID);
  int32_t result = -1;
  if (index > 0) {
    const QString ext = Table(index).Extension;
    // The save dialog calls this with the chosen path before replacing a file; pClassID is
    // captured by value because the dialog outlives nothing here but the call.
    result = DlgFile::ShowSaveDialog(mOwner, pTitle, ext, Directory(Table(index).TableID), ext, pFName,
                                     [this, pClassID](const QString& pPath) { return ReplaceRefusal(pClassID, pPath); });
  }
  pFName = CFileUtil::StripExtension(CFileUtil::StripDirectory(pFName));
  return result;
}

int32_t CDBProxy::DlgImportRecord(const QString& pTitle, const QString& pFilter, const QString& pPath,
                                  const QString& pExtn, QString& pFName) {
  return DlgFile::ShowOpenDialog(mOwner, pTitle, pFilter, pPath, pExtn, pFName);
}

int32_t CDBProxy::DlgExportRecord(const QString& pTitle, const QString& pFilter, const QString& pPath,
                                  const QString& pExtn, QString& pFName, const QString& pClassID) {
  DlgFile::ReplaceCheck check;
  // Without a class there is no replace check, and any file may be replaced.
  if (!pClassID.isEmpty()) {
    // ".res" and "res" both become "res", to match CFileUtil::Extension, which is compared without
    // a dot.
    const QString extension = pExtn.startsWith(QLatin1Char('.')) ? pExtn.mid(1) : pExtn;
    check = [this, pClassID, extension](const QString& pChosen) {
      // Only files with the record extension are checked for rights; other files are exported
      // without a check.
      const bool record = CFileUtil::Extension(pChosen).compare(extension, Qt::CaseInsensitive) == 0;
      return record ? ReplaceRefusal(pClassID, pChosen) : QString();
    };
  }
  return DlgFile::ShowSaveDialog(mOwner, pTitle, pFilter, pPath, pExtn, pFName, check);
}

// Text files.

int32_t CDBProxy::ImportAscii(const QString& pFileName, CStringList& pContents) {
  PlatformError::CFileContext context;
  try {
    // A missing file is reported as DBNoRecord rather than as a file error.
    if (!CFileUtil::FileExists(pFileName)) CErrorService::Check(ErrorNumber(DBNoRecord));
    CFileUtil::ReadTrimmedLines(pFileName, pContents);
    qCDebug(lcStore).noquote() << "imported" << pFileName;
    return 0;
  } catch (const KvError& error) {
    return Failed("import", error, pFileName, context);
  }
}

int32_t CDBProxy::ExportAscii(const QString& pFileName, const CStringList& pContents) {
  PlatformError::CFileContext context;
  try {
    // Text files are written without any right check.
    CFileUtil::WriteLines(pFileName, pContents);
    qCDebug(lcStore).noquote() << "exported" << pFileName;
    return 0;
  } catch (const KvError& error) {
    return Failed("export", error, pFileName, context);
  }
}
