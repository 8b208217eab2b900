/*
 * Holds the server's fixed table of keyed messages and builds and takes apart answers of the form
 * "Key:text" or "Key:text (detail)". Answer, KeyOf and DetailOf are inverses of one another.
 * DetailOf rebuilds the plain answer from the key to find where the detail starts, so it only
 * recognises answers whose text is the table's own. Raise turns such an answer into a registered
 * error.
 */
#include "LumMessages.h"

#include "kvbase/CErrorService.h"

namespace LumMsg {
const QList<SMessage>& Table() {
  // Built once on first call and kept for the process; MessageTable sends the messages in this
  // order.
  static const QList<SMessage> sTable = {
      {EOD, QStringLiteral("End of data")},
      {Stopped, QStringLiteral("Action stopped by emergency stop")},
      {Offline, QStringLiteral("Instrument is not connected")},
      {NotReady, QStringLiteral("Instrument is initialising")},
      {Syntax, QStringLiteral("Command syntax error")},
      {UnknownCmd, QStringLiteral("Unknown command")},
      {UnknownProp, QStringLiteral("Unknown property")},
      {InvValue, QStringLiteral("Invalid value")},
      {NotFitted, QStringLiteral("Accessory or option not fitted")},
      {AccOffline, QStringLiteral("Accessory does not respond")},
      {InstBusy, QStringLiteral("Instrument is busy")},
      {CmdRunning, QStringLiteral("A command of this client is still running")},
      {Locked, QStringLiteral("Instrument is locked by another client")},
      {NotEnabled, QStringLiteral("Measurement is not set up")},
      {PhosTiming, QStringLiteral("Invalid phosphorescence timing")},
      {MirrorIn, QStringLiteral("Not possible with the total emission mirror in")},
      {NeedleDown, QStringLiteral("Autosampler needle is down")},
      {LampOn, QStringLiteral("Switch the lamp off first")},
      {SimSetting, QStringLiteral("Simulation setting refused")},
  };
  return sTable;
}

QString TextOf(const QString& pKey) {
  for (const auto& message : Table()) {
    // Case-insensitive, so "lumeod" finds the LumEOD text.
    if (message.Key.compare(pKey, Qt::CaseInsensitive) == 0) {
      return message.Text;
    }
  }
  return QString();
}

QString DetailOf(const QString& pAnswer) {
  const QString plain = Answer(KeyOf(pAnswer));
  const QString open = plain + QStringLiteral(" (");
  if (!pAnswer.startsWith(open) || !pAnswer.endsWith(QLatin1Char(')'))) {
    return QString();
  }
  // For "LumInvValue:Invalid value (Temp)" the prefix is "LumInvValue:Invalid value (", and the
  // closing parenthesis is cut off, leaving "Temp".
  return pAnswer.mid(open.size(), pAnswer.size() - open.size() - 1);
}

QString Answer(const QString& pKey, const QString& pDetail) {
  QString text = TextOf(pKey);
  if (text.isEmpty()) {
    // An unknown key still yields a keyed answer, "Key:Error".
    text = QStringLiteral("Error");
  }
  if (!pDetail.isEmpty()) {
    text += QStringLiteral(" (") + pDetail + QStringLiteral(")");
  }
  return pKey + QLatin1Char(':') + text;
}

void Raise(const QString& pAnswer) {
  const QString key = KeyOf(pAnswer);
  int32_t handle = 0;
  CErrorService::RegisterError(QString::fromLatin1(Group), key, TextOf(key), 0, handle);
  // The context is set before Check so the raised error carries the detail; an answer without a
  // detail sets an empty context.
  CErrorService::SetContext(DetailOf(pAnswer));
  CErrorService::Check(CErrorService::ErrNumber(handle));
}

// Everything before the first colon; a text without a colon, such as BusyText, comes back whole.
QString KeyOf(const QString& pAnswer) { return pAnswer.section(QLatin1Char(':'), 0, 0); }

QString BusyText() { return QStringLiteral("*BUSY*"); }

QString EndOfDataText() { return Answer(QString::fromLatin1(EOD)); }
}  // namespace LumMsg
