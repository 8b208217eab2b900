#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "services/CDBProxy.h"
#include "kvbase/CErrorService.h"
#include "services/ModAppFct.h"
#include "services/ModInst.h"
#include "services/StoreSetup.h"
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
