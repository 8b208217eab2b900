#pragma once
#include <QString>

// The program's version as its About boxes show it. The version itself is
// the application's (QCoreApplication::applicationVersion, set by each
// program's main from the project version); the comments are fixed when
// the platform library is built (TAVRIX_VERSION_COMMENTS, empty by default).
class CAppVersion {
 public:
  // "Version <major>.<minor, 2 digits>.<revision, 2 digits>" of a version
  // text "1.2.4" (missing parts are 0; an empty text is the project's own
  // version), followed by " (<comments>)" when pComments is not empty.
  static QString RevisionOf(const QString& pVersion, const QString& pComments = QString());
  // The comments the build gave the version; "" without.
  static QString Comments();
  // The running program's revision text with the build's comments.
  static QString Revision();
};
