#include "StoreSetup.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "kvbase/CConfig.h"
#include "CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CModuleInfo.h"
#include "ModInst.h"
#include "StoreConfig.h"
#include "platform/SafeFile.h"

namespace {

struct ModuleRow {
  const char* ID;
  const char* Type;
  const char* ProgID;
  const char* Caption;
  const char* Product;  // its name without blanks names the language resource
};

// The modules of an installation. The acquisition ids are those the
// modules write into their methods; the instrument's two control modules
// are found by the instrument type followed by "Sampler" and "Manual".
const ModuleRow kModules[] = {
    {"ZOLKTD", "ModAcq", "ZOLKTimeDrive.UCTimeDrive", "Time Drive", "ZOLK Time Drive"},
    {"ZOLKWLScan", "ModAcq", "ZOLKWLScan.UCWLScan", "Wavelength Scan", "ZOLK WL Scan"},
    {"ZOLKScan3D", "ModAcq", "ZOLKScan3D.UCScan3D", "3D Scan", "ZOLK Scan 3D"},
    {"ZOLKRead", "ModAcq", "ZOLKRead.UCRead", "Read", "ZOLK Read"},
    {"ZOLKSampler", "Control", "ZOLKSamplePrep.UCSamplePrep", "Sample Preparation", "ZOLK Sample Prep"},
    {"ZOLKManual", "Control", "ZOLKManual.UCManual", "Manual Control", "ZOLK Manual"},
    {"KVCalc", "ModCalc", "KVCalc.UCDataCalc", "Calculation", "KV Calc"},
    {"KVPresent", "ModPresent", "KVPresent.UCReport", "Presentation", "KV Present"},
};

// The group's id for a store shared by a group; refused when there is no
// such group or the caller may not give files to it.
gid_t SharingGroup(const QString& pGroup) {
  const group* found = ::getgrnam(pGroup.toLocal8Bit().constData());
  if (!found) {
    CErrorService::SetContext(pGroup);
    CErrorService::Check(PlatformError::InvalidCall);
  }
  const gid_t gid = found->gr_gid;
  if (::geteuid() == 0 || ::getegid() == gid) return gid;
  std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<size_t>(i)] == gid) return gid;
  CErrorService::SetContext(pGroup);
  CErrorService::Check(PlatformError::PermissionDenied);
  return gid;
}

// Gives pPath to the group with pMode (others get nothing).
void GiveToGroup(const QString& pPath, gid_t pGroup, mode_t pMode) {
  const QByteArray path = QFile::encodeName(pPath);
  if (::chown(path.constData(), static_cast<uid_t>(-1), pGroup) != 0 || ::chmod(path.constData(), pMode) != 0) {
    CErrorService::SetContext(pPath);
    CErrorService::Check(PlatformError::PathFileAccess);
  }
}

// Gives pFolder to the group: set-group-id, the group writing (pGroupWrites)
// or only reading and entering it. No sticky bit: the members save over one
// another's files, each save a rename over the file, which a sticky folder
// refuses to all but the file's and the folder's owner. A link one member
// plants for another's save is refused by the save itself (SafeFile).
void ShareFolder(const QString& pFolder, gid_t pGroup, bool pGroupWrites) {
  GiveToGroup(pFolder, pGroup, pGroupWrites ? 02770 : 02750);
}

// The ini file as a save writes it: whole, in the folder the system walks
// its name to (a ".." after a link leads up from the link's target).
void WriteText(const QString& pPath, const QString& pText) {
  CErrorService::Check(
      SafeFile::Replace(pPath, pText.toLocal8Bit(), SafeFile::ELinks::Follow, SafeFile::EAccess::Shared));
}

}  // namespace

int32_t CStoreSetup::CreateStore(const QString& pBaseDir, const QString& pCfgFile, const QString& pGroup) {
  try {
    const QString base = CFileUtil::FullPath(pBaseDir);
    // The ini file names the store as it is here.
    if (const QString fault = CStoreConfig::DataDirFault(base); !fault.isEmpty()) {
      CErrorService::SetContext(base + QStringLiteral(": ") + fault);
      CErrorService::Check(PlatformError::BadFileName);
    }
    const bool shared = !pGroup.isEmpty();
    const gid_t group = shared ? SharingGroup(pGroup) : 0;
    // Set up over a store, the store would lose its system settings and
    // its default instrument's configuration: a store is only made anew.
    // A folder whose areas cannot be looked up may hold a store: refused
    // with the reason.
    for (const char* area : {"System", "Data"}) {
      const QString path = base + u'/' + QLatin1String(area);
      const int32_t found = SafeFile::LookUp(path);
      if (found != PlatformError::FileNotFound) CErrorService::Check(found);
      if (QFileInfo(path).exists()) {
        CErrorService::SetContext(base);
        CErrorService::Check(PlatformError::FileExists);
      }
    }
    if (!QDir().mkpath(base)) {
      CErrorService::SetContext(base);
      CErrorService::Check(PlatformError::PathFileAccess);
    }
    // The group enters the store folder but cannot rename or replace what
    // is in it: a member who could would swap the ini file or the system
    // area, and with them the user list, for one of their own.
    if (shared) ShareFolder(base, group, false);
    // The proxy reads the base folder from an ini file: the caller's, or a
    // passing one inside the store when the caller wants none written.
    const QString cfg = pCfgFile.isEmpty() ? base + QStringLiteral("/.setup.cfg") : CFileUtil::FullPath(pCfgFile);
    QDir().mkpath(QFileInfo(cfg).path());
    WriteText(cfg, CStoreConfig::CfgText(base));
    // Every account of the group reads the ini file to find the store,
    // whatever the administrator's umask; only the administrator changes it.
    if (shared && !pCfgFile.isEmpty()) GiveToGroup(cfg, group, 0640);
    CDBProxy proxy(cfg);
    proxy.Setup(QString());
    if (pCfgFile.isEmpty()) SafeFile::Remove(cfg);
    const QString userFolder = proxy.Directory(QStringLiteral("UserInfo"));
    for (int32_t i = 1; i <= proxy.TableCount(); ++i) {
      const QString folder = proxy.Directory(proxy.Table(i).TableID);
      if (!QDir().mkpath(folder)) {
        CErrorService::SetContext(folder);
        CErrorService::Check(PlatformError::PathFileAccess);
      }
      // The table's folder and those between it and the store's, before
      // any record is written, so that the records are the group's too.
      // The group writes in the table's folder only (the user list's
      // excepted): a folder between holds folders, and one the group could
      // write to would let a member put a folder of their own in place of
      // the user list's.
      if (!shared) continue;
      for (QString at = folder; at.size() > base.size() && at.startsWith(base + u'/'); at = QFileInfo(at).path())
        ShareFolder(at, group, at == folder && at != userFolder);
    }

    CErrorService::Check(InstallGuide(proxy.Directory(QStringLiteral("Docu"))));

    auto modules = std::make_shared<CModuleInfo>();
    for (const ModuleRow& row : kModules) {
      const QString product = QString::fromLatin1(row.Product);
      const int32_t productRow = modules->AddProduct(product);
      modules->AddModule(QString::fromLatin1(row.ID), QString::fromLatin1(row.Type), QString::fromLatin1(row.ProgID),
                         QString::fromLatin1(row.Caption), true, QString(product).remove(QLatin1Char(' ')),
                         QString::number(productRow));
    }
    CErrorService::Check(proxy.SaveModuleInfo(modules));

    const QString id = QString::fromLatin1(kDefaultInstrument);
    const auto instrument = ModInst::NewInstrument(id);
    instrument->SetName(instrument->InstType());
    CErrorService::Check(proxy.SaveInstInfo(instrument));

    auto system = std::make_shared<CConfig>();
    system->SetOwnerID(QStringLiteral("System"));
    system->SetText(QStringLiteral("InstID"), id);
    system->SetText(QStringLiteral("RecordEvents"), QStringLiteral("True"));
    CErrorService::Check(proxy.SaveSystemConfig(system));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

QString CStoreSetup::GuideFolder() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../doc"));
}

int32_t CStoreSetup::InstallGuide(const QString& pFolder) {
  const QDir guide(GuideFolder());
  // The HTML pages only: the build folder may still hold Markdown copies an
  // older build made, which no program of the machine shows.
  for (const QFileInfo& file :
       guide.entryInfoList({QStringLiteral("*.html")}, QDir::Files | QDir::Readable, QDir::Name)) {
    QByteArray bytes;
    if (const int32_t error = SafeFile::ReadRegular(file.filePath(), bytes)) return error;
    const QString target = pFolder + u'/' + file.fileName();
    QByteArray present;
    if (SafeFile::ReadRegular(target, present) == 0 && present == bytes) continue;
    if (const int32_t error = SafeFile::Replace(target, bytes, SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared)) {
      CErrorService::SetContext(target);
      return error;
    }
  }
  CErrorService::SetContext(QString());
  return 0;
}
