#pragma once
#include <functional>
#include <memory>
#include <QHash>
#include <QString>
#include <QStringList>

class CAutoObject;
class CAxControl;
class QWidget;

// Creates controls and objects by ProgID ("Library.Class"). A library that
// is not yet loaded is looked for as "lib<Library>.so" in the plug-in
// folders and asked to register its classes through its exported entry
// point (TAVRIX_REGISTER_CLASSES). Failures raise "Cannot create object"
// (429) with the reason as the error's context.
//
// Libraries are loaded with every symbol bound at once and kept to
// themselves: a library that lacks a symbol fails to load here, with the
// loader's reason, instead of ending the program at its first call, and two
// libraries that use the same name for a class of their own each run their
// own.
class CProgIdRegistry {
 public:
  using ControlFactory = std::function<CAxControl*(QWidget* pParent)>;
  using ObjectFactory = std::function<std::shared_ptr<CAutoObject>()>;

  static CProgIdRegistry& Instance();

  void RegisterControl(const QString& pProgId, ControlFactory pFactory);
  void RegisterObject(const QString& pProgId, ObjectFactory pFactory);
  bool IsRegistered(const QString& pProgId) const;

  CAxControl* CreateControl(const QString& pProgId, QWidget* pParent);
  std::shared_ptr<CAutoObject> CreateObject(const QString& pProgId);

  // Why the library of pProgId gave nothing to create: the loader's text
  // with the file, no file found, no entry point, or a class the library
  // does not register. "" when its library loaded and registered it, or
  // was never looked for.
  QString LastLoadError(const QString& pProgId) const;

  // Folders searched for plug-in libraries, in order: those of
  // $TAVRIX_PLUGIN_PATH (colon-separated), those added, then the program's
  // own folder.
  void AddPluginPath(const QString& pFolder);
  QStringList PluginPaths() const;

 private:
  CProgIdRegistry();
  void LoadLibraryFor(const QString& pProgId);
  // Sets the reason as the error's context and raises 429.
  [[noreturn]] void CannotCreate(const QString& pProgId, const QString& pReason = QString());

  QHash<QString, ControlFactory> mControls;  // keys in lower case
  QHash<QString, ObjectFactory> mObjects;
  QStringList mPaths;
  QStringList mTriedLibraries;
  QHash<QString, QString> mLoadErrors;  // library name in lower case -> reason
};

// What a control library exports to register its classes, spelled once:
//   TAVRIX_REGISTER_CLASSES(pRegistry) { pRegistry->RegisterControl(...); }
// Everything else in a control library stays hidden.
extern "C" {
typedef void (*TavrixRegisterClassesFn)(CProgIdRegistry*);
}
#define TAVRIX_REGISTER_CLASSES_SYMBOL "TavrixRegisterClasses"
#define TAVRIX_REGISTER_CLASSES(pRegistry) \
  extern "C" __attribute__((visibility("default"))) void TavrixRegisterClasses(CProgIdRegistry* pRegistry)
