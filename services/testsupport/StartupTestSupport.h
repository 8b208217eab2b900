#pragma once
#include <QDir>
#include <QDirIterator>
#include <QMap>

#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CEventLog.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CUser.h"
#include "kvbase/CUserGroups.h"
#include "services/CUserInfo.h"
#include "platform/Desktop.h"
#include "services/ModLogin.h"
#include "services/ModMain.h"
#include "platform/ScriptedUserPrompt.h"
#include "services/testsupport/StoreTestSupport.h"

// Answers the login dialog from the test: the name it returns ("" for
// Cancel) and the caption it was asked with.
class CFakeLoginDialog : public ILoginDialog {
 public:
  CFakeLoginDialog() { mPrevious = ModLogin::SetDialog(this); }
  ~CFakeLoginDialog() override { ModLogin::SetDialog(mPrevious); }
  QString Ask(const QString& pCaption, const CUserInfo&) override {
    ++mAsked;
    mCaption = pCaption;
    return mAnswer;
  }
  QString mAnswer;
  QString mCaption;
  int mAsked = 0;
  ILoginDialog* mPrevious = nullptr;
};

// A fresh store with the program's start-up keys, a scripted prompt, a
// recording desktop and a lock folder of its own.
class StartupTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    mKeys.AppName = QStringLiteral("KVAcquisition");
    mKeys.ShortName = QStringLiteral("Acquis");
    mKeys.Messages = ModMain::WorkbenchMessages();
    mKeys.AppID = QStringLiteral("KVAcquisition");
    mKeys.LockFolder = mDir.path() + QStringLiteral("/locks");
    QDir().mkpath(mKeys.LockFolder);
    mKeys.CfgFile = mCfg;
    mWindowsUser = CAppServices::WindowsUser();
    // The set-up switches event recording on; these tests look at the
    // store's files and switch it on where they need it.
    SetRecordEvents(QStringLiteral("False"));
  }
  void TearDown() override {
    ModMain::ExitApplication();
    StoreTest::TearDown();
  }

  static CUser User(const QString& pLogin, const QStringList& pGroups, bool pActive = true) {
    CUser user;
    user.SetLoginName(pLogin);
    user.SetDisplayName(pLogin + QStringLiteral(" (display)"));
    user.SetActive(pActive);
    for (const QString& name : pGroups) {
      auto group = std::make_shared<CUserGroup>();
      group->SetName(name);
      user.AddRightGroup(group);
    }
    user.Rights()->DetachGroups();
    return user;
  }
  void SaveUserList(const std::shared_ptr<CUserInfo>& pInfo) { ASSERT_EQ(mProxy->SaveUserInfo(pInfo), 0); }
  // A null text removes the key.
  void SetRecordEvents(const QString& pValue) {
    auto config = std::make_shared<CConfig>();
    mProxy->LoadSystemConfig(config);
    const auto values = config->Values();
    if (pValue.isNull()) {
      if (values->IndexOf(QStringLiteral("RecordEvents")) >= 1)
        values->Remove(values->IndexOf(QStringLiteral("RecordEvents")));
    } else {
      config->SetText(QStringLiteral("RecordEvents"), pValue);
    }
    ASSERT_EQ(mProxy->SaveSystemConfig(config), 0);
  }
  // Every file of the store (the event counter and logs included) with
  // its bytes, by path below the base folder.
  QMap<QString, QByteArray> Snapshot() const {
    QMap<QString, QByteArray> files;
    QDirIterator it(mBase, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files.insert(QDir(mBase).relativeFilePath(path), ReadAll(path));
    }
    return files;
  }
  // The paths that differ between two snapshots (new, gone or changed).
  static QStringList Changed(const QMap<QString, QByteArray>& pBefore, const QMap<QString, QByteArray>& pAfter) {
    QStringList changed;
    for (auto it = pAfter.begin(); it != pAfter.end(); ++it)
      if (pBefore.value(it.key(), QByteArray("\x01missing")) != it.value()) changed.append(it.key());
    for (auto it = pBefore.begin(); it != pBefore.end(); ++it)
      if (!pAfter.contains(it.key())) changed.append(it.key());
    changed.sort();
    return changed;
  }
  // The texts of this month's recorded events, in order.
  QStringList EventTexts() {
    CEventLog period;
    period.SetPeriod(CEventEntry().Date(), CEventLog::kMonth);
    auto log = std::make_shared<CEventLog>();
    if (mProxy->ForceLoadRecord(period.RecordID()->IDText(), log) != 0) return {};
    QStringList texts;
    for (int32_t i = 1; i <= log->Count(); ++i) texts.append(log->Entry(i)->Text());
    return texts;
  }
  QString UserListPath() const { return Path(QStringLiteral("System/User/UserInfo.cfg")); }

  CStartupKeys mKeys;
  QString mWindowsUser;
  CRecordingDesktop mDesktop;
  CScriptedUserPrompt mPrompt{[](const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); }};
  CFakeLoginDialog mDialog;
};
