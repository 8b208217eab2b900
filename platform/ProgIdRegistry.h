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
// folders and asked to register its classes through its exported
// TavrixRegisterClasses function. Failures raise the platform's "can't
// create object" (429).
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

  // Folders searched for plug-in libraries, in order: those of
  // $TAVRIX_PLUGIN_PATH (colon-separated), those added, then the program's
  // own folder.
  void AddPluginPath(const QString& pFolder);
  QStringList PluginPaths() const;

 private:
  CProgIdRegistry();
  void LoadLibraryFor(const QString& pProgId);

  QHash<QString, ControlFactory> mControls;  // keys in lower case
  QHash<QString, ObjectFactory> mObjects;
  QStringList mPaths;
  QStringList mTriedLibraries;
};

// What a plug-in library exports to register its classes.
extern "C" {
typedef void (*TavrixRegisterClassesFn)(CProgIdRegistry*);
}
#define TAVRIX_REGISTER_CLASSES_SYMBOL "TavrixRegisterClasses"
