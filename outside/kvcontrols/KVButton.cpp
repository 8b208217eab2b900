/*
 * Wraps a QPushButton as a host control with a Caption property; each press reaches C++ callers
 * and the host alike.
 */
#include "KVButton.h"

#include <QPushButton>
#include <QVBoxLayout>

KVButton::KVButton(QWidget* pParent) : CKVControl(pParent), mButton(new QPushButton(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mButton);
  setFocusProxy(mButton);
  connect(mButton, &QPushButton::clicked, this, [this] {
    Q_EMIT Clicked();
    // Clicked is emitted before the host event, so C++ listeners run first.
    RaiseEvent("Click");
  });
  DefineProperty("Caption", [this](Args&) { return Variant(Caption()); },
                 [this](Args&, const Variant& v) { SetCaption(v.ToString()); });
}

QString KVButton::Caption() const { return mButton->text(); }
void KVButton::SetCaption(const QString& pCaption) { mButton->setText(pCaption); }
// click() goes through the clicked signal, so it raises both notifications as a real press does.
void KVButton::Click() { mButton->click(); }
