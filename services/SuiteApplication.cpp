#include "SuiteApplication.h"

#include <exception>
#include <QApplication>

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "platform/Diagnostics.h"
#include "services/ModAppFct.h"

namespace {

// The receiver as the log names it: its object name, else its class.
QString ReceiverName(const QObject* pReceiver) {
  if (!pReceiver) return QString();
  return pReceiver->objectName().isEmpty() ? QString::fromLatin1(pReceiver->metaObject()->className())
                                           : pReceiver->objectName();
}

void ReportEscaped(const QString& pText, const QObject* pReceiver) {
  const QString where = ReceiverName(pReceiver);
  // The failure's context belongs to this failure only.
  CErrorService::SetContext(QString());
  qCWarning(lcUi).noquote() << "a failure escaped the handler of an event for" << where << "->" << pText;
  CAppServices::ShowError(pText);
  ModAppFct::LogError(QStringLiteral("Unhandled error in ") + where, pText);
}

}  // namespace

bool CSuiteApplication::notify(QObject* pReceiver, QEvent* pEvent) { return DeliverGuarded(pReceiver, pEvent); }

bool CSuiteApplication::DeliverGuarded(QObject* pReceiver, QEvent* pEvent) {
  try {
    // The application object's own delivery, not this override again.
    return qApp->QApplication::notify(pReceiver, pEvent);
  } catch (const KvError& error) {
    ReportEscaped(CErrorService::ErrorText(error.Number()), pReceiver);
  } catch (const std::exception& error) {
    ReportEscaped(QString::fromLocal8Bit(error.what()), pReceiver);
  }
  return false;
}
