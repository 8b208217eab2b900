#pragma once
#include <QString>

#include "KVControl.h"

class QPushButton;

// A push button with a caption. A click reaches the host as the event
// "Click" and C++ callers as Clicked().
class KVButton : public CKVControl {
  Q_OBJECT
 public:
  explicit KVButton(QWidget* pParent = nullptr);

  QString Caption() const;
  void SetCaption(const QString& pCaption);
  // Presses the button as a user would (tests and keyboard shortcuts).
  void Click();

 Q_SIGNALS:
  void Clicked();

 private:
  QPushButton* mButton;
};
