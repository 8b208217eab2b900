/*
 * Builds the About-box revision text from a version string, falling back to TAVRIX_VERSION
 * ("1.0.0" unless the build defines it) when the given text is blank, and appends the build's
 * comments.
 */
#include "AppVersion.h"

#include <QCoreApplication>
#include <QVersionNumber>

#ifndef TAVRIX_VERSION
#define TAVRIX_VERSION "1.0.0"
#endif
#ifndef TAVRIX_VERSION_COMMENTS
#define TAVRIX_VERSION_COMMENTS ""
#endif

QString CAppVersion::RevisionOf(const QString& pVersion, const QString& pComments) {
  // For example, "1.2.4" with comments "beta" gives "Version 1.02.04 (beta)", while "3" gives
  // "Version 3.00.00", with missing parts read as 0.
  const QString text = pVersion.trimmed().isEmpty() ? QStringLiteral(TAVRIX_VERSION) : pVersion.trimmed();
  const QVersionNumber version = QVersionNumber::fromString(text);
  const auto twoDigits = [](int pPart) { return QStringLiteral("%1").arg(pPart, 2, 10, QLatin1Char('0')); };
  QString revision = QStringLiteral("Version ") + QString::number(version.majorVersion()) + QLatin1Char('.') +
                     twoDigits(version.minorVersion()) + QLatin1Char('.') + twoDigits(version.microVersion());
  if (!pComments.isEmpty()) revision += QStringLiteral(" (") + pComments + QLatin1Char(')');
  return revision;
}

QString CAppVersion::Comments() { return QStringLiteral(TAVRIX_VERSION_COMMENTS); }

QString CAppVersion::Revision() { return RevisionOf(QCoreApplication::applicationVersion(), Comments()); }
