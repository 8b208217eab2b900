// A module control that records the host's calls, for the navigation bar's
// tests. Each call is logged with what the module could see at that moment
// (its size in pixels and whether it was visible), so a test can check the
// order in which the host sizes, pages and shows it.
#include <QStringList>

#include "platform/AxControl.h"
#include "platform/ProgIdRegistry.h"

namespace {
class UCProbe : public CAxControl {
 public:
  explicit UCProbe(QWidget* pParent) : CAxControl(pParent) {
    DefineMethod(QStringLiteral("DisplayPage"), [this](Args& pArgs) {
      RequireArgs(pArgs, 2);
      Note(QStringLiteral("DisplayPage(%1,%2)").arg(pArgs[0].ToLong()).arg(pArgs[1].ToBool() ? "True" : "False"));
      return Variant(int32_t(0));
    });
    DefineMethod(QStringLiteral("Terminate"), [this](Args&) {
      Note(QStringLiteral("Terminate"));
      return Variant(int32_t(0));
    });
    DefineMethod(QStringLiteral("ReleaseExtender"), [this](Args&) {
      Note(QStringLiteral("ReleaseExtender"));
      return Variant();
    });
    // The log: "call" entries, or "call@WxH:shown|hidden" with Detailed set.
    DefineProperty(QStringLiteral("CallLog"), [this](Args&) { return Variant(mLog.join(QLatin1Char(';'))); },
                   [this](Args&, const Variant& pValue) { mLog = pValue.ToString().split(';', Qt::SkipEmptyParts); });
    DefineProperty(QStringLiteral("Detailed"), [this](Args&) { return Variant(mDetailed); },
                   [this](Args&, const Variant& pValue) { mDetailed = pValue.ToBool(); });
    DefineMethod(QStringLiteral("Raise"), [this](Args& pArgs) {
      RaiseEvent(ArgAt(pArgs, 0).ToString(), Args(pArgs.begin() + 1, pArgs.end()));
      return Variant();
    });
  }

 private:
  void Note(const QString& pCall) {
    if (!mDetailed) {
      mLog << pCall;
      return;
    }
    mLog << QStringLiteral("%1@%2x%3:%4")
                .arg(pCall)
                .arg(width())
                .arg(height())
                .arg(isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"));
  }

  QStringList mLog;
  bool mDetailed = false;
};
}  // namespace

TAVRIX_REGISTER_CLASSES(pRegistry) {
  pRegistry->RegisterControl(QStringLiteral("WbProbe.UCProbe"),
                             [](QWidget* pParent) -> CAxControl* { return new UCProbe(pParent); });
}
