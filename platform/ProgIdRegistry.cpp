/*
 * Creates controls and objects from factories kept under lower-cased ProgIDs, in one registry per
 * process. On a miss, CreateControl and CreateObject load the library named by the ProgID's first
 * section from the plug-in folders, then look again. Its entry point registers the factories. Load
 * failures are kept per library for LastLoadError. A library is searched for once, until
 * AddPluginPath clears the tried list. Every creation failure ends in CannotCreate, which throws
 * 429 with a reason.
 */
#include "ProgIdRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>

#include "AxControl.h"
#include "Diagnostics.h"
#include "PlatformErrors.h"

CProgIdRegistry& CProgIdRegistry::Instance() {
  static CProgIdRegistry registry;
  return registry;
}

// The environment's folders come first, in their order, with empty parts skipped: "a::b" gives "a"
// and "b".
CProgIdRegistry::CProgIdRegistry() {
  const QString env = qEnvironmentVariable("TAVRIX_PLUGIN_PATH");
  for (const QString& folder : env.split(QLatin1Char(':'), Qt::SkipEmptyParts)) mPaths << folder;
}

// A second registration under the same ProgID, in any case, replaces the first.
void CProgIdRegistry::RegisterControl(const QString& pProgId, ControlFactory pFactory) {
  mControls.insert(pProgId.toLower(), std::move(pFactory));
}

void CProgIdRegistry::RegisterObject(const QString& pProgId, ObjectFactory pFactory) {
  mObjects.insert(pProgId.toLower(), std::move(pFactory));
}

bool CProgIdRegistry::IsRegistered(const QString& pProgId) const {
  const QString key = pProgId.toLower();
  return mControls.contains(key) || mObjects.contains(key);
}

void CProgIdRegistry::AddPluginPath(const QString& pFolder) {
  if (!mPaths.contains(pFolder)) mPaths << pFolder;
  // A library not found so far may be in the new folder.
  mTriedLibraries.clear();
}

// The program's own folder is added on each call and never stored, and only while an application
// object exists.
QStringList CProgIdRegistry::PluginPaths() const {
  QStringList paths = mPaths;
  if (QCoreApplication::instance()) {
    const QString own = QCoreApplication::applicationDirPath();
    if (!paths.contains(own)) paths << own;
  }
  return paths;
}

namespace {
// Library files keep the case of their names, while ProgIDs are compared
// without regard to case: a ProgID stored in another case still finds its
// library, as long as the name is the same.
QString LibraryFile(const QString& pFolder, const QString& pLibrary) {
  // The exact "lib<name>.so" wins; otherwise the first case-insensitive match in the folder's
  // listing is taken.
  const QDir folder(pFolder);
  const QString name = QStringLiteral("lib%1.so").arg(pLibrary);
  if (folder.exists(name)) return folder.filePath(name);
  for (const QString& entry : folder.entryList({QStringLiteral("lib*.so")}, QDir::Files))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder.filePath(entry);
  return QString();
}
}  // namespace

void CProgIdRegistry::LoadLibraryFor(const QString& pProgId) {
  // "Charts.Plot" gives "Charts"; a ProgID without a dot gives itself whole.
  const QString library = pProgId.section(QLatin1Char('.'), 0, 0);
  // Only plain library names: a ProgID must not steer the loader to a path.
  static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
  if (!plainName.match(library).hasMatch()) return;
  // A library that failed is not searched for again, so repeated creations do not rescan the
  // folders.
  if (mTriedLibraries.contains(library, Qt::CaseInsensitive)) return;
  mTriedLibraries << library;
  const QString key = library.toLower();
  QStringList reasons;
  // The first folder whose library loads and exports the entry point ends the search; reasons
  // gathered from earlier folders are then dropped.
  for (const QString& folder : PluginPaths()) {
    const QString path = LibraryFile(folder, library);
    if (path.isEmpty()) continue;
    QLibrary lib(path);
    // Bound at once and kept local: see the class comment.
    lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!lib.load()) {
      reasons << lib.errorString();
      qCWarning(lcControls).noquote() << "not loaded:" << lib.errorString();
      continue;
    }
    auto fn = reinterpret_cast<TavrixRegisterClassesFn>(lib.resolve(TAVRIX_REGISTER_CLASSES_SYMBOL));
    if (!fn) {
      const QString reason = QStringLiteral("%1 has no %2").arg(path, QLatin1String(TAVRIX_REGISTER_CLASSES_SYMBOL));
      reasons << reason;
      qCWarning(lcControls).noquote() << "not loaded:" << reason;
      continue;
    }
    fn(this);
    qCDebug(lcControls).noquote() << "loaded" << path;
    mLoadErrors.remove(key);
    return;
  }
  // No file was found in any folder, so the reason lists the folders searched.
  if (reasons.isEmpty())
    reasons << QStringLiteral("lib%1.so not found in %2").arg(library, PluginPaths().join(QLatin1Char(':')));
  mLoadErrors.insert(key, reasons.join(QStringLiteral("; ")));
  qCWarning(lcControls).noquote() << library << "gives no classes:" << mLoadErrors.value(key);
}

QString CProgIdRegistry::LastLoadError(const QString& pProgId) const {
  // A ProgID whose library loaded, or whose name failed the plain-name check, has no entry here
  // and gives "".
  return mLoadErrors.value(pProgId.section(QLatin1Char('.'), 0, 0).toLower());
}

void CProgIdRegistry::CannotCreate(const QString& pProgId, const QString& pReason) {
  // The reason is the one given, else the library's load error, else "not registered". A library
  // that loaded but lacks the class has no load error, so it gets "not registered".
  QString reason = pReason.isEmpty() ? LastLoadError(pProgId) : pReason;
  if (reason.isEmpty()) reason = QStringLiteral("%1 is not registered").arg(pProgId);
  PlatformError::SetContext(reason);
  throw KvError(PlatformError::CannotCreateObject);
}

CAxControl* CProgIdRegistry::CreateControl(const QString& pProgId, QWidget* pParent) {
  const QString key = pProgId.toLower();
  // The lookup is repeated after loading, because the entry point may have added the key.
  if (!mControls.contains(key)) LoadLibraryFor(pProgId);
  auto it = mControls.find(key);
  if (it == mControls.end()) CannotCreate(pProgId);
  // A factory that answers null fails with its own reason instead of handing null to the caller.
  CAxControl* control = it.value()(pParent);
  if (!control) CannotCreate(pProgId, QStringLiteral("%1 made no control").arg(pProgId));
  return control;
}

std::shared_ptr<CAutoObject> CProgIdRegistry::CreateObject(const QString& pProgId) {
  const QString key = pProgId.toLower();
  if (!mObjects.contains(key)) LoadLibraryFor(pProgId);
  auto it = mObjects.find(key);
  if (it == mObjects.end()) CannotCreate(pProgId);
  std::shared_ptr<CAutoObject> object = it.value()();
  if (!object) CannotCreate(pProgId, QStringLiteral("%1 made no object").arg(pProgId));
  return object;
}
