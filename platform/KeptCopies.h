#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// The names a file is kept under beside its own once another file is to
// take its name (the crash copy a session that did not end left): its
// name without the extension, the time it was kept for, and after the
// first copy of that second a counter, then its extension:
// "TempData_lab1(hh.mm.ss_dd.MM.yyyy).res", "TempData_lab1(...)_2.res",
// up to "_999". The one rule for the maker of such copies and for a look
// that finds the file among them after a crash (SafeFile::StillHolds):
// the look matches exactly these names, so that the copies of an account
// whose name begins as this one's ("lab12" beside "lab1") are not its.
namespace KeptCopies {
// The copies one second has at most.
constexpr int kPerSecond = 999;

// The name of the pCounter-th copy (1: the first, without a counter) of
// the file pPath kept for pTime, in the file's folder.
QString Name(const QString& pPath, const QDateTime& pTime, int pCounter);

// Whether pName, a name in the folder of the file named pOwn (its name
// alone), is one its copies are kept under.
bool Of(const QByteArray& pOwn, const char* pName);
}  // namespace KeptCopies
