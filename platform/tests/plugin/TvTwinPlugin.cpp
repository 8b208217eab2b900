// Built twice, as TvTwinA and TvTwinB: each library has a helper class of
// the same name in global scope that answers its own library's letter, so a
// test sees whether each library runs its own code.
#include "platform/AxControl.h"
#include "platform/ProgIdRegistry.h"

class TwinHelper {
 public:
  QString Letter() const;
  virtual ~TwinHelper() = default;
};

QString TwinHelper::Letter() const { return QStringLiteral(TV_TWIN_LETTER); }

namespace {
class Twin : public CAxControl {
 public:
  explicit Twin(QWidget* pParent) : CAxControl(pParent) {
    DefineMethod("Letter", [](Args&) { return Variant(TwinHelper().Letter()); });
  }
};
}  // namespace

TAVRIX_REGISTER_CLASSES(pRegistry) {
  pRegistry->RegisterControl(QStringLiteral("TvTwin" TV_TWIN_LETTER ".Twin"),
                             [](QWidget* pParent) -> CAxControl* { return new Twin(pParent); });
}
