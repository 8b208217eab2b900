#include "StoreSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "kvbase/CConfig.h"
#include "CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CModuleInfo.h"
#include "StoreConfig.h"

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

void WriteText(const QString& pPath, const QString& pText) {
  QSaveFile out(pPath);
  const QByteArray bytes = pText.toLocal8Bit();
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    CErrorService::SetContext(pPath);
    CErrorService::Check(PlatformError::PathFileAccess);
  }
}

}  // namespace

int32_t CStoreSetup::CreateStore(const QString& pBaseDir, const QString& pCfgFile) {
  try {
    const QString base = CFileUtil::FullPath(pBaseDir);
    // Set up over a store, the store would lose its system settings and
    // its default instrument's configuration: a store is only made anew.
    for (const char* area : {"System", "Data"}) {
      if (QFileInfo(base + u'/' + QLatin1String(area)).exists()) {
        CErrorService::SetContext(base);
        CErrorService::Check(PlatformError::FileExists);
      }
    }
    if (!QDir().mkpath(base)) {
      CErrorService::SetContext(base);
      CErrorService::Check(PlatformError::PathFileAccess);
    }
    // The proxy reads the base folder from an ini file: the caller's, or a
    // passing one inside the store when the caller wants none written.
    const QString cfg = pCfgFile.isEmpty() ? base + QStringLiteral("/.setup.cfg") : CFileUtil::FullPath(pCfgFile);
    QDir().mkpath(QFileInfo(cfg).absolutePath());
    WriteText(cfg, CStoreConfig::CfgText(base));
    CDBProxy proxy(cfg);
    proxy.Setup(QString());
    if (pCfgFile.isEmpty()) QFile::remove(cfg);
    for (int32_t i = 1; i <= proxy.TableCount(); ++i) {
      const QString folder = proxy.Directory(proxy.Table(i).TableID);
      if (!QDir().mkpath(folder)) {
        CErrorService::SetContext(folder);
        CErrorService::Check(PlatformError::PathFileAccess);
      }
    }

    auto modules = std::make_shared<CModuleInfo>();
    for (const ModuleRow& row : kModules) {
      const QString product = QString::fromLatin1(row.Product);
      const int32_t productRow = modules->AddProduct(product);
      modules->AddModule(QString::fromLatin1(row.ID), QString::fromLatin1(row.Type), QString::fromLatin1(row.ProgID),
                         QString::fromLatin1(row.Caption), true, QString(product).remove(QLatin1Char(' ')),
                         QString::number(productRow));
    }
    CErrorService::Check(proxy.SaveModuleInfo(modules));

    auto instrument = std::make_shared<CInstInfo>();
    QString id = QString::fromLatin1(kDefaultInstrument);
    instrument->SetInstType(id.section(QLatin1Char('#'), 0, 0));
    instrument->SetSerialNo(id.section(QLatin1Char('#'), 1));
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
