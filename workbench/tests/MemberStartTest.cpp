// A member of a shared store's group starts the programs and the user
// list's tool where the user list is out of her reach: each stops with the
// reason, and none lets her in as if the store had no user list.
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include "kvbase/testsupport/QtPrinters.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "kvbase/testsupport/ScopedEnv.h"
#include "platform/RuntimeFolder.h"
#include "services/testsupport/StartupTestSupport.h"
#include "validation/ValidStartup.h"

namespace {

// The member: the account "nobody" in the group of the same number, which
// CReadOnlyFolder takes meanwhile.
constexpr uid_t kMember = 65534;
constexpr gid_t kMemberGroup = 65534;

class MemberStart : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "only root starts a program as a member of the store's group";
    const group* lab = ::getgrgid(kMemberGroup);
    ASSERT_NE(lab, nullptr);
    // The store as the administrator makes it for the group, its user list
    // in the account mode with the member an active Analyst.
    ASSERT_TRUE(QDir(mBase).removeRecursively());
    ASSERT_EQ(CStoreSetup::CreateStore(mBase, mCfg, QString::fromLocal8Bit(lab->gr_name)), 0)
        << qPrintable(CErrorService::Context());
    // Her own runtime folder: the start refuses one of another account.
    const QString runtime = mDir.filePath(QStringLiteral("member-runtime"));
    ASSERT_TRUE(QDir().mkdir(runtime));
    ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), kMember, kMemberGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    mEnv->Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    CRuntimeFolder::Reset();
    auto users = std::make_shared<CUserInfo>();
    users->SetLoginMode(1);
    users->AddUser(User(QStringLiteral("nobody"), {QStringLiteral("Analyst")}));
    SaveUserList(users);
  }

  void TearDown() override {
    StartupTest::TearDown();
    mEnv.reset();
    CRuntimeFolder::Reset();
  }

  // How a start ended: let in, and what it said: why it stopped (the
  // message box, the tool's standard error), else the program's first
  // event or the tool's list.
  struct SStart {
    bool LetIn = false;
    QString Said;
  };
  // pRefused: the start is to show why it stops.
  SStart StartProgram(const CStartupKeys& pKeys, bool pRefused) {
    if (pRefused) mPrompt.AnswerMessageBox(MsgAnswer::OK);
    const qsizetype asked = mPrompt.MessageTexts().size();
    const qsizetype events = EventTexts().size();
    const bool ready = ModMain::Start(pKeys) == StartupResult::Ready;
    const QString said = ready ? EventTexts().value(events) : mPrompt.MessageTexts().mid(asked).join(u'\n');
    ModMain::ExitApplication();
    return {ready, said};
  }
  SStart RunUsersTool() {
    QProcess tool;
    tool.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavrix-users")),
               {QStringLiteral("--cfg"), mCfg, QStringLiteral("list")});
    EXPECT_TRUE(tool.waitForFinished(30000));
    const bool listed = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return {listed, QString::fromLocal8Bit(listed ? tool.readAllStandardOutput() : tool.readAllStandardError())};
  }
  // The validation program's own keys, on this store.
  CStartupKeys ValidationKeys() const {
    CStartupKeys keys = Validation::ValidStartup::Keys();
    keys.AppID = QStringLiteral("KVValidation");
    keys.LockFolder = mKeys.LockFolder;
    keys.CfgFile = mKeys.CfgFile;
    return keys;
  }

  std::optional<CScopedEnv> mEnv{std::in_place};
};

// With "System/User" closed to the group (the administrator's
// "chmod g-x", a restore that lost the modes) or a loop of links in its
// place, the workbench, the validation program and tavrix-users each stop
// with the reason that names the user list's folder; none logs the member
// in or starts without a login. With the folder open she logs in.
TEST_F(MemberStart, AUserListOutOfTheMembersReachStopsEveryReaderWithTheReason) {
  const QString users = Path(QStringLiteral("System/User"));
  const QString kept = Path(QStringLiteral("System/User.kept"));
  const struct {
    const char* Reader;
    std::function<SStart(bool pRefused)> Start;
    const char* LetIn;  // what it says when it lets her in
  } readers[] = {
      {"the workbench", [&](bool pRefused) { return StartProgram(mKeys, pRefused); }, "Logged in"},
      {"the validation program", [&](bool pRefused) { return StartProgram(ValidationKeys(), pRefused); },
       "Logged in"},
      {"tavrix-users", [&](bool) { return RunUsersTool(); }, "\nnobody\t"},
  };
  const struct {
    const char* Meaning;
    mode_t Mode;  // of the user list's folder
    bool Loop;
    const char* Reason;  // nullptr: she is let in
  } ways[] = {
      {"the folder open to the group", 02750, false, nullptr},
      {"the folder closed to the group", 02740, false, "Permission denied"},
      {"a loop of links in the folder's place", 02750, true, "Too many levels of symbolic links"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Meaning);
    if (way.Loop) {
      ASSERT_TRUE(QDir().rename(users, kept));
      ASSERT_EQ(::symlink("User", QFile::encodeName(users).constData()), 0);
    }
    {
      const CReadOnlyFolder member(way.Loop ? kept : users, way.Mode);
      ASSERT_TRUE(member.Holds());
      for (const auto& reader : readers) {
        SCOPED_TRACE(reader.Reader);
        const QStringList before = EventTexts();
        const SStart start = reader.Start(way.Reason != nullptr);
        const QStringList events = EventTexts().mid(before.size());
        if (!way.Reason) {
          EXPECT_TRUE(start.LetIn) << qPrintable(start.Said);
          EXPECT_TRUE(start.Said.contains(QLatin1String(reader.LetIn))) << qPrintable(start.Said);
          continue;
        }
        EXPECT_FALSE(start.LetIn) << qPrintable(start.Said);
        EXPECT_TRUE(start.Said.contains(QStringLiteral("Path/File access error (") + users)) << qPrintable(start.Said);
        EXPECT_TRUE(start.Said.contains(QStringLiteral(": ") + QLatin1String(way.Reason) + QStringLiteral(")")))
            << qPrintable(start.Said);
        EXPECT_EQ(events, QStringList());
      }
    }
    if (way.Loop) {
      ASSERT_TRUE(QFile::remove(users));
      ASSERT_TRUE(QDir().rename(kept, users));
    }
  }
}

}  // namespace
