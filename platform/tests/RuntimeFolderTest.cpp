#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kvbase/testsupport/ScopedEnv.h"
#include "platform/LocalService.h"
#include "platform/RuntimeFolder.h"
#include "platform/SystemInfo.h"

namespace {
// What stands at the folder's place before the program looks.
enum class Place { Nothing, PrivateFolder, OpenFolder, LinkToPrivateFolder, File, ForeignFolder };

struct RuntimeCase {
  const char* Name;
  bool FromEnvironment;  // XDG_RUNTIME_DIR names the place; else it is unset
  Place Found;
  const char* Suffix;   // appended to the XDG_RUNTIME_DIR value
  const char* Problem;  // "" when the place is taken
};

void Arrange(Place pPlace, const QString& pPath, const QString& pElsewhere) {
  const QByteArray path = QFile::encodeName(pPath);
  switch (pPlace) {
    case Place::Nothing:
      break;
    case Place::PrivateFolder:
      ASSERT_EQ(mkdir(path.constData(), 0700), 0);
      break;
    case Place::OpenFolder:
      ASSERT_EQ(mkdir(path.constData(), 0700), 0);
      ASSERT_EQ(chmod(path.constData(), 0755), 0);
      break;
    case Place::LinkToPrivateFolder:
      ASSERT_EQ(mkdir(QFile::encodeName(pElsewhere).constData(), 0700), 0);
      ASSERT_EQ(symlink(QFile::encodeName(pElsewhere).constData(), path.constData()), 0);
      break;
    case Place::File: {
      QFile file(pPath);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      break;
    }
    case Place::ForeignFolder:
      ASSERT_EQ(mkdir(path.constData(), 0700), 0);
      ASSERT_EQ(chown(path.constData(), 65534, 65534), 0);
      break;
  }
}
}  // namespace

// Sockets and locks go where no other account can reach: another account
// that made the folder first, or a link to somewhere else, must never get
// them; the program then has no runtime folder and says why.
TEST(RuntimeFolder, OnlyAPrivateFolderOfThisAccountIsTaken) {
  const RuntimeCase cases[] = {
      {"given private folder", true, Place::PrivateFolder, "", ""},
      {"given folder open to others", true, Place::OpenFolder, "", "is open to other accounts (mode 0755)"},
      {"given link to a private folder", true, Place::LinkToPrivateFolder, "", "is a symbolic link"},
      {"given link with a trailing slash", true, Place::LinkToPrivateFolder, "/", "is a symbolic link"},
      {"given file", true, Place::File, "", "is not a folder"},
      {"given folder that is missing", true, Place::Nothing, "", "cannot be used"},
      {"made when missing", false, Place::Nothing, "", ""},
      {"found private", false, Place::PrivateFolder, "", ""},
      {"link planted in its place", false, Place::LinkToPrivateFolder, "", "is a symbolic link"},
      {"made first by another account", false, Place::ForeignFolder, "", "belongs to another account"},
  };
  for (const RuntimeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Found == Place::ForeignFolder && geteuid() != 0) continue;  // only root can give a folder away
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString place = c.FromEnvironment ? base.filePath(QStringLiteral("run"))
                                            : base.filePath(QStringLiteral("runtime-") + CSystemInfo::AccountName());
    Arrange(c.Found, place, base.filePath(QStringLiteral("elsewhere")));
    CScopedEnv env;
    env.Set("TMPDIR", QFile::encodeName(base.path()));
    env.Set("XDG_RUNTIME_DIR", c.FromEnvironment ? std::optional(QFile::encodeName(place) + c.Suffix) : std::nullopt);
    CRuntimeFolder::Reset();

    const QString path = CRuntimeFolder::Path();
    const QString problem = CRuntimeFolder::Problem();
    if (QString::fromLatin1(c.Problem).isEmpty()) {
      EXPECT_EQ(path, place);
      EXPECT_EQ(problem, QString());
      struct stat info {};
      ASSERT_EQ(lstat(QFile::encodeName(path).constData(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0700u);
      // Qt and the programs started from here find the same folder.
      EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), QFile::encodeName(place));
    } else {
      EXPECT_EQ(path, QString());
      EXPECT_TRUE(problem.contains(QLatin1String(c.Problem))) << problem.toStdString();
      EXPECT_TRUE(problem.startsWith(c.FromEnvironment ? QStringLiteral("XDG_RUNTIME_DIR \"")
                                                       : QStringLiteral("The runtime folder \"")))
          << problem.toStdString();
      EXPECT_TRUE(problem.endsWith(QStringLiteral("set XDG_RUNTIME_DIR to a folder of your own that only you can enter")));
      // Nothing falls back to a shared folder: no socket name, no lock.
      EXPECT_EQ(LocalService::SocketName("TAVRIX_TEST_NO_SUCH_NAME", QStringLiteral("calc")), QString());
      QString detail;
      EXPECT_EQ(LocalService::CheckName(QString(), detail), LocalService::NameProblem::NoRuntimeFolder);
      EXPECT_EQ(detail, problem);
      CSingleInstance instance(QStringLiteral("KVAcquisition"));
      EXPECT_EQ(instance.LockPath(), QString());
      EXPECT_FALSE(instance.PrevInstance());
      EXPECT_TRUE(QDir(base.path()).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden).isEmpty());
    }
  }
  CRuntimeFolder::Reset();
}
