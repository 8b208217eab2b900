#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "services/CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "services/ModAppFct.h"
#include "services/ModInst.h"
#include "services/StoreConfig.h"
#include "services/StoreSetup.h"
#include "kvbase/testsupport/PastALink.h"
#include "kvbase/testsupport/TestClock.h"

// A fresh store in a temporary folder, made by the set-up, with its own
// ini file and a proxy set up on it.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    mCfg = mDir.path() + QStringLiteral("/Tavrix.Cfg");
    mBase = mDir.path() + QStringLiteral("/store");
    // A test that starts over within itself gets a fresh store again.
    QDir(mBase).removeRecursively();
    ASSERT_EQ(CStoreSetup::CreateStore(mBase, mCfg), 0) << qPrintable(CErrorService::Context());
    mProxy = std::make_shared<CDBProxy>(mCfg);
    mProxy->Setup(QString());
    ModAppFct::ResetState();
    ModInst::ClearInstruments();
    CErrorService::SetContext(QString());
  }
  void TearDown() override {
    ModAppFct::ResetState();
    ModInst::ClearInstruments();
  }

  int32_t Err(CDBProxy::Message pMessage) const { return mProxy->ErrorNumber(pMessage); }
  // The display text of a number, without the error context.
  static QString MessageText(int32_t pNumber) {
    const QString context = CErrorService::Context();
    CErrorService::SetContext(QString());
    const QString text = CErrorService::ErrorText(pNumber);
    CErrorService::SetContext(context);
    return text;
  }
  QString Path(const QString& pRelative) const { return mBase + QLatin1Char('/') + pRelative; }
  static QByteArray ReadAll(const QString& pPath) {
    QFile file(pPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static void WriteAll(const QString& pPath, const QByteArray& pBytes) {
    QFile file(pPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(pBytes), pBytes.size());
  }

  // The store moved and named in the ini file past a link and ".." (see
  // SPastALink), with a decoy holding the store's folders, empty, where the
  // name's text leads. mBase and the proxy take the new name; answers the
  // decoy. For a program started afterwards.
  QString NameStorePastALink() {
    const SPastALink store(mDir.path(), QStringLiteral("store"));
    EXPECT_TRUE(store.Made);
    EXPECT_TRUE(QDir().rename(mBase, store.Real));
    for (int32_t i = 1; i <= mProxy->TableCount(); ++i)
      EXPECT_TRUE(QDir().mkpath(store.Decoy + mProxy->Directory(mProxy->Table(i).TableID).mid(mBase.size())));
    mBase = store.Named;
    WriteAll(mCfg, CStoreConfig::CfgText(mBase).toUtf8());
    mProxy = std::make_shared<CDBProxy>(mCfg);
    mProxy->Setup(QString());
    return store.Decoy;
  }
  // The files below pFolder, hidden ones too, by path below it.
  static QStringList FilesBelow(const QString& pFolder) {
    QStringList files;
    QDirIterator it(pFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next().mid(pFolder.size() + 1);
    files.sort();
    return files;
  }

  QTemporaryDir mDir;
  QString mCfg;
  QString mBase;
  std::shared_ptr<CDBProxy> mProxy;
};

#include "kvbase/CDataBuffer.h"

// A record of any class identifier, for the classes whose records the
// store only has to place and guard (methods, results).
class CTestRecord : public CRecord {
 public:
  explicit CTestRecord(const QString& pClassID = QStringLiteral("CProcess"), const QString& pText = QString())
      : mClassID(pClassID), mText(pText) {}
  QString ClassID() const override { return mClassID; }
  QString Text() const { return mText; }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override { pBuffer.WriteString(mText); }
  void ReadItems(CDataBuffer& pBuffer, int32_t) override { mText = pBuffer.ReadString(); }

 private:
  QString mClassID;
  QString mText;
};
