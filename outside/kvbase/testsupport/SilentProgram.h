#pragma once
// A service program that never reports its start: a shell script in a
// folder of its own that starts a child in a process group of its own,
// which notes the start, and waits with the child for ever. Every process
// it makes names the folder on its command line, so that a test counts
// what a start left running; whatever is still alive when the object goes
// is killed.
//
// A start's wait for the report is bounded on the application clock. While
// the object lives, the test clock is moved past that bound as soon as a
// start has run the program, so that a wait in vain costs no real time.
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "TestClock.h"

class CSilentProgram {
 public:
  CSilentProgram() {
    // Opening a fifo for reading waits for a writer, which never comes.
    const QByteArray gate = QFile::encodeName(mDir.filePath(QStringLiteral("gate")));
    const QByteArray starts = QFile::encodeName(mDir.filePath(QStringLiteral("starts")));
    const QByteArray child = QFile::encodeName(mDir.filePath(QStringLiteral("child")));
    // The child runs in a process group of its own, as a server may put
    // what it starts, and notes the start once it does.
    Write(child, "#!/bin/sh\necho $$ >> '" + starts + "'\nread line < '" + gate + "'\n");
    Write(QFile::encodeName(Program()),
          "#!/bin/sh\nperl -e 'setpgrp(0, 0); exec @ARGV' '" + child + "' &\nread line < '" + gate + "'\n");
    mValid = mDir.isValid() && ::mkfifo(gate.constData(), 0600) == 0;
    mLook = TestClock().Schedule(kLookMs, [this] { Look(); });
  }
  ~CSilentProgram() {
    TestClock().Cancel(mLook);
    for (const qint64 pid : Running()) ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
  CSilentProgram(const CSilentProgram&) = delete;
  CSilentProgram& operator=(const CSilentProgram&) = delete;

  bool Valid() const { return mValid; }
  QString Program() const { return mDir.filePath(QStringLiteral("silent-server")); }
  // How often the program has been started.
  int Starts() const {
    QFile file(mDir.filePath(QStringLiteral("starts")));
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
  }
  // The processes of the program and its children that still run (a
  // zombie has ended: the system has closed all it held).
  QList<qint64> Running() const {
    QList<qint64> pids;
    const QByteArray folder = QFile::encodeName(mDir.path());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      bool number = false;
      const qint64 pid = entry.toLongLong(&number);
      if (!number) continue;
      QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains(folder)) continue;
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray text = stat.readAll();
      const qsizetype close = text.lastIndexOf(')');
      if (close >= 0 && text.mid(close + 2, 1) != "Z") pids.append(pid);
    }
    return pids;
  }

 private:
  // Longer than any start waits for a report.
  static constexpr int64_t kPastTheBoundMs = 60000;
  static constexpr int64_t kLookMs = 50;

  // Each start seen since the last look is waited out at once.
  void Look() {
    mLook = TestClock().Schedule(kLookMs, [this] { Look(); });
    const int starts = Starts();
    if (starts == mSeen) return;
    mSeen = starts;
    TestClock().Advance(kPastTheBoundMs);
  }
  static void Write(const QByteArray& pPath, const QByteArray& pText) {
    QFile script(QFile::decodeName(pPath));
    if (!script.open(QIODevice::WriteOnly)) return;
    script.write(pText);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  QTemporaryDir mDir;
  bool mValid = false;
  int64_t mLook = 0;
  int mSeen = 0;
};

// What a start may find at a program's path instead of a program it can
// run: nothing, a file that may not be executed, a folder. Places it at
// pPath; false when it could not.
enum class EUnrunnable { Missing, NotExecutable, Folder };
inline bool PlaceUnrunnable(const QString& pPath, EUnrunnable pKind) {
  if (pKind == EUnrunnable::Folder) return QDir().mkdir(pPath);
  if (pKind == EUnrunnable::Missing) return !QFileInfo::exists(pPath);
  QFile file(pPath);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write("#!/bin/sh\n");
  file.close();
  return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}
