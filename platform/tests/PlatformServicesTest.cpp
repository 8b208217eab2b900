/*
 * Exercises the platform layer's services under Google Test: single-instance locks, account and
 * computer names, the desktop seam for beeps, folders and the clipboard, twip conversion, INI
 * reading, account checks, file-open error numbers, logging categories and version text. Tests
 * that need a scripted xdg-open point PATH at a temporary folder and restore it before their
 * checks, so later tests see the real environment. OpenFolder returns before xdg-open ends, so
 * those tests find the launched QProcess as a child of the application object and wait for it
 * themselves.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include "kvbase/testsupport/PastALink.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "platform/AppVersion.h"
#include "platform/Diagnostics.h"
#include "platform/AccountCheck.h"
#include "platform/Desktop.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"
#include "platform/SystemInfo.h"

namespace {
// A fatal ASSERT in a void helper returns only from this helper, so the calling test goes on after
// a failed open; QFile closes the file when it leaves scope.
void WriteFile(const QString& pPath, const QByteArray& pBytes) {
  QFile file(pPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pBytes);
}
}  // namespace

// Locks are kept per program id in the given folder: the same id sees the holder, another id does
// not, and ending the holder frees the lock.
TEST(SingleInstance, TheSecondInstanceSeesTheFirstUntilItEnds) {
  QTemporaryDir folder;
  auto first = std::make_unique<CSingleInstance>("KVAcquisition", folder.path());
  EXPECT_FALSE(first->PrevInstance());
  {
    CSingleInstance second("KVAcquisition", folder.path());
    EXPECT_TRUE(second.PrevInstance());
    CSingleInstance otherProgram("KVValidation", folder.path());
    EXPECT_FALSE(otherProgram.PrevInstance());
  }
  // Resetting the pointer runs the destructor, which has to give up the lock for the instance made
  // afterwards to find none.
  first.reset();
  CSingleInstance afterwards("KVAcquisition", folder.path());
  EXPECT_FALSE(afterwards.PrevInstance());
}

TEST(SingleInstance, ALockLeftByAnEndedProcessIsFree) {
  struct Case {
    const char* Name;
    QByteArray Holder;  // process id and program name in the lock file
    bool PrevInstance;
  };
  // The lock contents this test process would write itself, its pid and executable name, so the
  // "holder runs" case names a live process.
  const QByteArray self = QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
                          QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
  // Process ids near the top of the range are not in use: what a crashed
  // instance leaves behind.
  const Case cases[] = {{"holder has ended", "999999999\nKVAcquisition", false}, {"holder runs", self, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir folder;
    // The braced temporary only supplies the lock's path; it is destroyed at the closing brace, so
    // the file can be overwritten with the case's holder.
    QString path;
    { path = CSingleInstance("KVAcquisition", folder.path()).LockPath(); }
    // Lock contents are pid, program name and host name, one per line; the host is this machine's,
    // so the outcome turns on whether the named process still runs.
    WriteFile(path, c.Holder + "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    CSingleInstance next("KVAcquisition", folder.path());
    EXPECT_EQ(next.PrevInstance(), c.PrevInstance);
  }
}

// An id with "..", slashes and a blank must still place its lock directly in the given folder, and
// the file must be created there.
TEST(SingleInstance, AnIdCannotLeadTheLockOutOfItsFolder) {
  QTemporaryDir folder;
  CSingleInstance instance("../../etc/KV Acq", folder.path());
  // Both sides are made absolute so a relative temporary path cannot make equal folders compare
  // unequal.
  EXPECT_EQ(QFileInfo(instance.LockPath()).absolutePath(), QDir(folder.path()).absolutePath());
  EXPECT_TRUE(QFileInfo::exists(instance.LockPath()));
}

// USER and LOGNAME are set to a false name and restored before any check; the expected name comes
// from the password database for the effective user id.
TEST(SystemInfo, AccountNameComesFromTheUserIdNotTheEnvironment) {
  const QByteArray user = qgetenv("USER"), logname = qgetenv("LOGNAME");
  qputenv("USER", "impostor");
  qputenv("LOGNAME", "impostor");
  const QString name = CSystemInfo::AccountName();
  qputenv("USER", user);
  qputenv("LOGNAME", logname);
  const passwd* entry = getpwuid(geteuid());
  // getpwuid gives null when the id has no entry; the test stops there rather than dereference it.
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(name, QString::fromLocal8Bit(entry->pw_name));
}

TEST(SystemInfo, ComputerNameIsTheHostInUpperCaseWithoutDomain) {
  char host[256] = {};
  // gethostname need not terminate a truncated name, so the buffer starts zeroed and one byte is
  // kept free.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const QString name = CSystemInfo::ComputerName();
  EXPECT_FALSE(name.isEmpty());
  // Only the part before the first dot is kept and upper-cased: "lab-pc.local" gives "LAB-PC".
  EXPECT_EQ(name, QString::fromLocal8Bit(host).section('.', 0, 0).toUpper());
}

// While a CRecordingDesktop is in scope, CDesktop's static calls are recorded by it; a missing
// folder gets PathNotFound and is not recorded, so only the existing folder appears.
TEST(Desktop, BeepAndFolderGoThroughTheSeam) {
  QTemporaryDir folder;
  CRecordingDesktop desktop;
  CDesktop::Beep();
  EXPECT_EQ(CDesktop::OpenFolder(folder.path()), 0);
  EXPECT_EQ(CDesktop::OpenFolder(folder.filePath("missing")), PlatformError::PathNotFound);
  EXPECT_EQ(desktop.Beeps(), 1);
  EXPECT_EQ(desktop.OpenedFolders(), QStringList{folder.path()});
}

// The desktop's own: a folder that is there but that nothing can open
// names the program that is missing, not the folder.
TEST(Desktop, AFolderWithoutAProgramToOpenItNamesTheProgram) {
  QTemporaryDir folder;
  QTemporaryDir emptyPath;
  // PATH is pointed at an empty folder so no xdg-open can be found, and restored before the checks
  // so a failed expectation cannot leave it changed.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(emptyPath.path()));
  const int32_t opened = CDesktop::OpenFolder(folder.path());
  qputenv("PATH", path);
  EXPECT_EQ(opened, PlatformError::FileNotFound);
  EXPECT_EQ(PlatformError::Context(),
            QStringLiteral("xdg-open, the program that opens %1, is not installed").arg(folder.path()));
  // The context is shared state that later tests read; clearing it stops this message from leaking
  // into them.
  PlatformError::SetContext(QString());
}

// xdg-open finds the file manager only once it runs, after OpenFolder has
// returned: one that ends without showing the folder is reported with why,
// one that shows it is not. A stand-in xdg-open ends as the real one does.
TEST(Desktop, AFolderXdgOpenDoesNotShowIsReportedWithTheReason) {
  QTemporaryDir folder;
  QTemporaryDir bin;
  const QString xdgOpen = bin.filePath("xdg-open");
  const struct {
    const char* Case;
    int ExitCode;
    QString Reason;
  } cases[] = {
      {"no program for folders", 3,
       "no program that opens folders is installed: xdg-open found none for " + folder.path()},
      {"the file manager failed", 4, "xdg-open could not show " + folder.path() + " (exit code 4)"},
      {"shown", 0, ""},
  };
  const QByteArray path = qgetenv("PATH");
  // Only the script folder is on PATH, so the xdg-open run is this test's script.
  qputenv("PATH", QFile::encodeName(bin.path()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    QFile script(xdgOpen);
    // Every case rewrites the same script; Truncate drops the previous exit line.
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\nexit " + QByteArray::number(c.ExitCode) + "\n");
    script.close();
    // The shell needs read permission to interpret the script and execute permission to start it.
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QStringList reasons;
    // OpenFolder answers 0 at once; the callback hears only after the process ends, so nothing can
    // have been reported yet.
    EXPECT_EQ(CDesktop::OpenFolder(folder.path(), [&reasons](const QString& pReason) { reasons << pReason; }), 0);
    EXPECT_TRUE(reasons.isEmpty()) << "xdg-open has not ended yet";
    // findChild returns this case's process because each earlier case deletes its own at the end.
    auto* opener = QCoreApplication::instance()->findChild<QProcess*>();
    ASSERT_NE(opener, nullptr);
    // Waiting here delivers the process's end, which is when the callback decides what to report.
    ASSERT_TRUE(opener->waitForFinished(20000));
    // Exit 3 gives the "found none" reason, exit 4 the reason ending "(exit code 4)", and exit 0
    // no reason.
    EXPECT_EQ(reasons, c.Reason.isEmpty() ? QStringList() : QStringList{c.Reason});
    // Deleting the finished process keeps findChild in the next case from returning this one.
    delete opener;
  }
  qputenv("PATH", path);
}

// A file manager takes ".." in a folder's name as text: xdg-open gets the
// folder the system walks a name past a link and ".." to, not the one the
// name's text leads to.
TEST(Desktop, XdgOpenGetsTheFolderTheNameLeadsTo) {
  QTemporaryDir dir;
  const SPastALink docu(dir.path(), "Docu");
  ASSERT_TRUE(docu.Made);
  ASSERT_TRUE(QDir().mkdir(docu.Real));
  ASSERT_TRUE(QDir().mkdir(docu.Decoy));
  QTemporaryDir bin;
  const QString given = bin.filePath("given");
  QFile script(bin.filePath("xdg-open"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The script writes its first argument to the file "given", so the test sees exactly the path
  // OpenFolder passed.
  script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(given) + "'\n");
  script.close();
  ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin.path()));
  EXPECT_EQ(CDesktop::OpenFolder(docu.Named), 0);
  qputenv("PATH", path);
  auto* opener = QCoreApplication::instance()->findChild<QProcess*>();
  ASSERT_NE(opener, nullptr);
  // The file is only complete once the script has ended, so the process is waited for before
  // reading it.
  ASSERT_TRUE(opener->waitForFinished(20000));
  delete opener;
  QFile written(given);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // The canonical path is the folder the system resolves the name to, not the decoy its text
  // spells.
  EXPECT_EQ(QFile::decodeName(written.readAll()), QFileInfo(docu.Real).canonicalFilePath());
}

// The program ends while xdg-open still waits for the file manager it
// started: the child goes on, as a detached one would, and no failure is
// reported for it.
TEST(Desktop, XdgOpenStillRunningAtTheEndOfTheProgramGoesOn) {
  QTemporaryDir folder;
  QTemporaryDir bin;
  QFile script(bin.filePath("xdg-open"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // exec makes sleep the very process QProcess started, so killing it ends what xdg-open would
  // have been.
  script.write("#!/bin/sh\nexec sleep 600\n");
  script.close();
  ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const QByteArray path = qgetenv("PATH");
  // The script folder comes first and the old PATH after it, because the script itself needs to
  // find sleep.
  qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
  QStringList reasons;
  EXPECT_EQ(CDesktop::OpenFolder(folder.path(), [&reasons](const QString& pReason) { reasons << pReason; }), 0);
  qputenv("PATH", path);
  QProcess* opener = QCoreApplication::instance()->findChild<QProcess*>();
  ASSERT_NE(opener, nullptr);
  ASSERT_TRUE(opener->waitForStarted(20000));
  // Invoking aboutToQuit directly runs what the application does at its end without quitting the
  // test program.
  ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
  EXPECT_EQ(opener->parent(), nullptr) << "what the application deletes at its end would end xdg-open";
  EXPECT_EQ(opener->state(), QProcess::Running);
  // Killing the detached process keeps the sleep from outliving the test.
  opener->kill();
  ASSERT_TRUE(opener->waitForFinished(20000));
  delete opener;
  // The kill reports no reason, since the process was given up when the application announced its
  // end.
  EXPECT_TRUE(reasons.isEmpty());
}

TEST(Desktop, ClipboardKeepsTheTextWithItsLineEnds) {
  // The text carries CRLF line ends, which must come back unchanged from the clipboard.
  const QString text = "Company:           Lab\r\nAnalyst:          Ann\r\n";
  EXPECT_EQ(CDesktop::SetClipboardText(text), 0);
  EXPECT_EQ(CDesktop::ClipboardText(), text);
}

TEST(Twips, ConvertWithTheScreenResolution) {
  struct Case {
    const char* Name;
    double Dpi;
    double Twips;
    int Pixels;
  };
  const Case cases[] = {
      {"96 dpi, 15 a pixel", 96, 1500, 100},
      {"120 dpi, 12 a pixel", 120, 1200, 100},
      {"144 dpi, 10 a pixel", 144, 6000, 600},
      {"rounds to the nearest pixel", 96, 1507, 100},
      {"half a pixel rounds away from zero", 96, 1507.5, 101},
      {"negative places", 96, -300, -20},
      {"no resolution known: 96 dpi", 0, 150, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // PerPixelAt gives 1440 / dpi twips per pixel, 96 giving 15, and 0 dpi is taken as 96;
    // ToPixels divides and rounds half away from zero, so 1507.5 / 15 = 100.5 gives 101 and -300 /
    // 15 gives -20.
    EXPECT_EQ(CTwips::ToPixels(c.Twips, CTwips::PerPixelAt(c.Dpi)), c.Pixels);
  }
  // The screen's own factor turns pixels into twips and back.
  EXPECT_GT(CTwips::PerPixelX(), 0);
  // Converting screen pixels to twips and back must return the same count with the screen's own
  // factor.
  EXPECT_EQ(CTwips::ToPixelsX(CTwips::FromPixelsX(640)), 640);
  EXPECT_EQ(CTwips::ToPixelsY(CTwips::FromPixelsY(480)), 480);
}

TEST(IniFile, ReadsLikeTheProfileStringCall) {
  QTemporaryDir folder;
  const QString crlf = folder.filePath("Tavrix.Cfg");
  // CRLF file with a comment, padded key and value, an empty value, a quoted value, a repeated key
  // and a line without "=".
  WriteFile(crlf,
            "; store location\r\n"
            "[General]\r\n"
            "DataDir=/wrong\r\n"
            "[FileServer]\r\n"
            "  DataDir = /srv/tavrix data  \r\n"
            "Empty=\r\n"
            "Quoted=\"  padded  \"\r\n"
            "DataDir=/second\r\n"
            "NoEquals\r\n");
  const QString lf = folder.filePath("lf.cfg");
  WriteFile(lf, "[fileserver]\ndatadir=/lf\n");
  struct Case {
    const char* Name;
    QString File;
    QString Section;
    QString Key;
    QString Expected;
  };
  // The first matching section and key win: FileServer's later DataDir=/second is never returned,
  // and General's DataDir is not seen under FileServer.
  const Case cases[] = {
      {"exact names", crlf, "FileServer", "DataDir", "/srv/tavrix data"},
      {"section and key in other case", crlf, "FILESERVER", "datadir", "/srv/tavrix data"},
      {"the key of another section is not taken", crlf, "General", "DataDir", "/wrong"},
      {"present but empty", crlf, "FileServer", "Empty", ""},
      {"quotes dropped, blanks inside kept", crlf, "FileServer", "Quoted", "  padded  "},
      {"missing key", crlf, "FileServer", "Missing", "."},
      {"a line without '=' is no key", crlf, "FileServer", "NoEquals", "."},
      {"missing section", crlf, "Other", "DataDir", "."},
      {"LF line ends", lf, "FileServer", "DataDir", "/lf"},
      {"missing file", folder.filePath("none.cfg"), "FileServer", "DataDir", "."},
      {"a path through a file", crlf + "/Tavrix.Cfg", "FileServer", "DataDir", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The default "." comes back for a missing key, section or file, and for a path leading
    // through a file.
    EXPECT_EQ(CIniFile::ReadString(c.File, c.Section, c.Key, "."), c.Expected);
  }
}

// A file that is there but cannot be read never gives the default: that
// would stand in for what it says (say, the store another account shares).
TEST(IniFile, AFileThatIsThereButCannotBeReadIsRaisedWithItsNameAndTheReason) {
  QTemporaryDir folder;
  const QString locked = folder.filePath("locked/Tavrix.Cfg");
  ASSERT_TRUE(QDir().mkpath(folder.filePath("locked")));
  WriteFile(locked, "[FileServer]\nDataDir=/srv\n");
  struct Case {
    const char* Name;
    QString File;
    const char* Reason;
  };
  std::vector<Case> cases = {{"a folder in its place", folder.path(), "Is a directory"}};
  // Root reads past every mode.
  if (::geteuid() != 0) {
    // Mode 0 stops searching the folder, so the file inside exists but cannot be reached.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath("locked")).constData(), 0), 0);
    cases.push_back({"its folder cannot be searched", locked, "Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // LookUp must not report the file as missing, or the default would be the expected answer.
    EXPECT_NE(SafeFile::LookUp(c.File), PlatformError::FileNotFound);
    // Cleared first so the context compared below can only have come from ReadString.
    PlatformError::SetContext(QString());
    try {
      CIniFile::ReadString(c.File, "FileServer", "DataDir", ".");
      ADD_FAILURE() << "read";
    } catch (const KvError& error) {
      EXPECT_EQ(error.Number(), PlatformError::PathFileAccess);
      // The context is the file's path, a colon and the system's reason text.
      EXPECT_EQ(PlatformError::Context(), c.File + ": " + c.Reason);
    }
  }
  ::chmod(QFile::encodeName(folder.filePath("locked")).constData(), 0700);
  PlatformError::SetContext(QString());
  // With the mode restored, a file that is truly absent still reports FileNotFound.
  EXPECT_EQ(SafeFile::LookUp(folder.filePath("none.cfg")), PlatformError::FileNotFound);
}

TEST(AccountCheck, RefusesWhatItCannotVerify) {
  std::vector<unsigned> delays;
  // The callback records each delay it is asked for instead of pausing, so refused attempts run
  // quickly.
  CPamAccountCheck pam([&](unsigned us) { delays.push_back(us); });
  struct Case {
    const char* Name;
    QString Service;
    QString Account;
  };
  // Service names with path parts or none, an empty account and an unknown account are all
  // refused.
  const Case cases[] = {
      {"service name with a path", "../etc/passwd", "root"},
      {"service name with a slash", "pam.d/login", "root"},
      {"empty service", "", "root"},
      {"empty account", "login", ""},
      {"account that does not exist", "tavrix-test", "no-such-account-x9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(pam.Verify(c.Service, c.Account, "password"));
  }
}

TEST(AccountCheck, TheSeamAnswersForTheSystem) {
  class Fixed : public IAccountCheck {
   public:
    bool Verify(const QString& pService, const QString& pAccount, const QString& pPassword) override {
      Service = pService;
      return pAccount == "ann" && pPassword == "right";
    }
    QString Service;
  } fixed;
  // Set returns the check it replaces; putting it back at the end lets later tests use the system
  // one again.
  IAccountCheck* previous = CAccountCheck::Set(&fixed);
  EXPECT_TRUE(CAccountCheck::Verify("kvacquisition", "ann", "right"));
  EXPECT_FALSE(CAccountCheck::Verify("kvacquisition", "ann", "wrong"));
  EXPECT_EQ(fixed.Service, "kvacquisition");
  CAccountCheck::Set(previous);
  // After restoring, the instance in use is no longer the local Fixed, which is destroyed when the
  // test ends.
  EXPECT_NE(&CAccountCheck::Instance(), &fixed);
}

TEST(FileErrors, AFailedOpenGetsTheClassicNumber) {
  QTemporaryDir folder;
  WriteFile(folder.filePath("present.txt"), "x");
  struct Case {
    const char* Name;
    QString Path;
    QIODevice::OpenMode Mode;
    int32_t Number;
  };
  // Examples: an empty name gives BadFileName, an absent file FileNotFound, an absent folder
  // PathNotFound for reading or writing, and a folder in the file's place PathFileAccess.
  const Case cases[] = {
      {"no name", "", QIODevice::ReadOnly, PlatformError::BadFileName},
      {"missing file to read", folder.filePath("absent.txt"), QIODevice::ReadOnly, PlatformError::FileNotFound},
      {"missing folder to read from", folder.filePath("none/absent.txt"), QIODevice::ReadOnly, PlatformError::PathNotFound},
      {"missing folder to write to", folder.filePath("none/out.txt"), QIODevice::WriteOnly, PlatformError::PathNotFound},
      {"a folder in place of the file", folder.path(), QIODevice::ReadOnly, PlatformError::PathFileAccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile file(c.Path);
    ASSERT_FALSE(file.open(c.Mode));
    EXPECT_EQ(PlatformError::OfFileOpen(file, c.Mode), c.Number);
  }
}

TEST(Diagnostics, CategoriesAreOffUntilARuleTurnsThemOn) {
  const QLoggingCategory* categories[] = {&lcInstrument(), &lcControls(), &lcStore(), &lcUi()};
  for (const QLoggingCategory* category : categories) {
    SCOPED_TRACE(category->categoryName());
    EXPECT_FALSE(category->isDebugEnabled());
    EXPECT_FALSE(category->isWarningEnabled());
  }
  // The wildcard rule turns on every category whose name starts with "tavrix.".
  QLoggingCategory::setFilterRules(QStringLiteral("tavrix.*=true"));
  for (const QLoggingCategory* category : categories) EXPECT_TRUE(category->isDebugEnabled()) << category->categoryName();
  // Clearing the rules restores the default, in which these categories are off again.
  QLoggingCategory::setFilterRules(QString());
  EXPECT_FALSE(lcStore().isDebugEnabled());
}

TEST(AppVersion, RevisionHasTwoDigitPartsAndTheCommentsInParentheses) {
  const struct {
    const char* Version;
    const char* Comments;
    const char* Text;
  } cases[] = {
      {"1.2.4", "", "Version 1.02.04"},
      {"1.2.4", "beta", "Version 1.02.04 (beta)"},
      {"1.2.3", "", "Version 1.02.03"},
      {"2.10", "", "Version 2.10.00"},
      // No version of its own: the project's.
      {"", "", "Version 1.00.00"},
      {" 4.0.12 ", "", "Version 4.00.12"},
  };
  // Minor and patch are padded to two digits and a missing patch becomes 00, surrounding blanks
  // are dropped, empty falls back to 1.00.00, and non-empty comments follow in parentheses.
  for (const auto& c : cases)
    EXPECT_EQ(CAppVersion::RevisionOf(c.Version, c.Comments), c.Text) << c.Version << " / " << c.Comments;
}
