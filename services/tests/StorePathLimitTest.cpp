// A store folder longer than the programs take from the ini file (254
// characters, what the classic profile-string call keeps): the set-up
// refuses to name one, and a program or tool that finds one in the ini
// file stops, rather than work on (or make) a store at the name cut short.
#include <QProcess>

#include "kvbase/testsupport/QtPrinters.h"
#include "kvbase/testsupport/ScopedEnv.h"
#include "services/testsupport/StartupTestSupport.h"

namespace {

// A path of pLength characters in pFolder: a folder of 100 characters
// there (made) and a name in it.
QString PathOfLength(const QString& pFolder, qsizetype pLength) {
  const QString parent = pFolder + QLatin1Char('/') + QString(100, u'p');
  EXPECT_TRUE(QDir().mkpath(parent));
  return parent + QLatin1Char('/') + QString(pLength - parent.size() - 1, u's');
}

struct SProgramRun {
  int Status = -1;
  QString Err;
};

SProgramRun RunProgram(const char* pProgram, const QStringList& pArgs, const QByteArray& pInput = QByteArray()) {
  QProcess process;
  process.start(QString::fromLocal8Bit(pProgram), pArgs);
  process.write(pInput);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(30000));
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromLocal8Bit(process.readAllStandardError())};
}

}  // namespace

// The longest store folder is made and named in the ini file; a longer one
// is refused with the limit before the administrator's password is asked,
// and nothing is made: no store at the folder, none at its first 254
// characters, no ini file.
TEST(StorePathLimit, TheSetUpRefusesAStoreFolderLongerThanTheProgramsTake) {
  for (const qsizetype length : {254, 255, 300}) {
    SCOPED_TRACE(length);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString store = PathOfLength(dir.path(), length);
    const QString cfg = dir.filePath(QStringLiteral("Tavrix.Cfg"));
    const SProgramRun setup = RunProgram(TAVRIX_SETUP_BIN, {store, cfg, "--admin", "boss"}, "secret\n");
    if (length == CStoreConfig::kMaxDataDir) {
      EXPECT_EQ(setup.Status, 0) << qPrintable(setup.Err);
      EXPECT_TRUE(QFileInfo(store + QStringLiteral("/System/User/UserInfo.cfg")).isFile());
      QFile ini(cfg);
      EXPECT_TRUE(ini.open(QIODevice::ReadOnly));
      EXPECT_EQ(ini.readAll(), CStoreConfig::CfgText(store).toLocal8Bit());
      continue;
    }
    EXPECT_EQ(setup.Status, 2);
    EXPECT_EQ(setup.Err, QStringLiteral("tavrix-setup: %1 is a store folder of %2 characters, longer than the 254 the "
                                        "programs take from the ini file; no store was made\n")
                             .arg(store)
                             .arg(length));
    EXPECT_EQ(QDir(QFileInfo(store).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(cfg));
  }
}

class StorePathLimitStart : public StartupTest {};

// An ini file whose store folder is longer than the programs take (as an
// earlier set-up wrote it): the workbench's start ends with a message that
// names the ini file and why, the store's tools stop with it (tavrix-store,
// which finds the ini file as the programs do, for scripts/start), and
// nothing is made where its first 254 characters lead.
TEST_F(StorePathLimitStart, AnIniFileNamingALongerStoreFolderStopsEveryReaderWithTheReason) {
  const QString store = PathOfLength(mDir.path(), 300);
  ASSERT_TRUE(QDir().rename(mBase, store));
  WriteAll(mCfg, CStoreConfig::CfgText(store).toLocal8Bit());
  const QString reason = QStringLiteral("Bad file name or number (") + mCfg +
                         QStringLiteral(": DataDir names a store folder of 300 characters, longer than the 254 the "
                                        "programs take from the ini file)");
  const QString folder = QFileInfo(store).path();

  mPrompt.AnswerMessageBox(MsgAnswer::OK);
  EXPECT_EQ(ModMain::Start(mKeys), StartupResult::ServicesFailed);
  EXPECT_EQ(mPrompt.MessageTexts(), QStringList{reason});
  ModMain::ExitApplication();
  const struct {
    const char* Program;
    QStringList Args;
  } tools[] = {
      {TAVRIX_USERS_BIN, {"--cfg", mCfg, "list"}}, {TAVRIX_EVENTS_BIN, {"--cfg", mCfg}}, {TAVRIX_STORE_BIN, {}}};
  CScopedEnv env;
  env.Set("TAVRIX_CFG", QFile::encodeName(mCfg));
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.Program);
    const SProgramRun run = RunProgram(tool.Program, tool.Args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, QFileInfo(QString::fromLocal8Bit(tool.Program)).fileName() + QStringLiteral(": ") + reason +
                           u'\n');
  }
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QFileInfo(store).fileName()});
}
