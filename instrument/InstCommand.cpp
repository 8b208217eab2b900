/*
 * Builds the instrument's command texts by plain joining, with no trimming or escaping, and says
 * which property writes and reads must run as started, polled commands.
 */
#include "InstCommand.h"

#include <QStringList>

namespace InstCommand {
QString Set(const QString& pID, const QString& pValue) {
  return QStringLiteral("Set ") + pID + QLatin1Char('=') + pValue;
}

QString Get(const QString& pID) { return QStringLiteral("Get ") + pID; }

QString SetM(const QString& pID, const QString& pFirst, const QString& pSecond) {
  // For example, SetM("Wl", "350.0", "450.0") gives "SetM Wl=350.0;450.0", both monochromators in
  // one command.
  return QStringLiteral("SetM ") + pID + QLatin1Char('=') + pFirst + QLatin1Char(';') + pSecond;
}

QString Enable(const QString& pGroup) { return QStringLiteral("Enable ") + pGroup; }

bool IsStartedWrite(const QString& pID) {
  static const QStringList kStarted = {QStringLiteral("EmWl"), QStringLiteral("ExWl"), QStringLiteral("EmFilter"),
                                       QStringLiteral("ExFilter"), QStringLiteral("EmCutFilter")};
  // The match ignores case, so "exwl" counts as started too.
  return kStarted.contains(pID, Qt::CaseInsensitive);
}

bool IsStartedRead(const QString& pID) { return pID.compare(QStringLiteral("Int"), Qt::CaseInsensitive) == 0; }
}  // namespace InstCommand
