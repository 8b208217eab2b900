// The crash copy on its own: accounts that share the store's temporary
// folder, and what a session leaves for the next.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "kvbase/AppClock.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CVector.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/FullDisk.h"
#include "platform/testsupport/FolderSyncs.h"
#include "workbench/CrashCopy.h"

namespace {

// A result with a standard pID and pPoints points of it.
std::shared_ptr<CResults> Measured(const QString& pID, int32_t pPoints) {
  auto result = std::make_shared<CResults>();
  result->SetName(pID);
  CParamSet info;
  info.Add(CAppServices::NewParamDef(QStringLiteral("SampleID"), CParamDef::TypeText, QStringLiteral("SampleID"),
                                     QString(), 1, QString(), QString(), QString(), true, 0, 0),
           Variant(pID));
  const auto data = result->AcqData(1);
  const int32_t item = data->AddStd(info);
  for (int32_t p = 1; p <= pPoints; ++p) data->StoreValues(item, p, CAcqData::ResStandard, CVector({p * 1.5}), 0);
  return result;
}

void AddPoint(CResults& pResult) {
  const auto data = pResult.AcqData(1);
  data->StoreValues(1, data->RecordCount() + 1, CAcqData::ResStandard, CVector({7.0}), 0);
}

QByteArray CopyBytes(const QString& pPath) {
  std::shared_ptr<CRecord> read;
  if (CDataServices::LoadRecordFile(pPath, read) != 0) return QByteArray();
  return CRecordFile::Bytes(*read);
}

QStringList Files(const QTemporaryDir& pDir) {
  QStringList files = QDir(pDir.path()).entryList(QDir::Files);
  files.sort();
  return files;
}

// One account's whole write neither replaces the other's file nor sends
// the other's later batches to a file it unlinked: each copy reads back as
// its own account's result.
TEST(CrashCopy, AccountsSharingAFolderEachKeepTheirOwnCopy) {
  QTemporaryDir dir;
  const auto mine = Measured(QStringLiteral("Mine"), 2);
  const auto theirs = Measured(QStringLiteral("Theirs"), 3);
  CCrashCopy alice(dir.path(), QStringLiteral("alice"));
  CCrashCopy bob(dir.path(), QStringLiteral("bob"));
  EXPECT_EQ(alice.Path(), CCrashCopy::PathFor(dir.path(), QStringLiteral("alice")));
  alice.Start(mine);
  bob.Start(theirs);
  AddPoint(*mine);
  alice.Update(mine);
  // Bob's result renamed: written whole again, while Alice appends.
  theirs->SetName(QStringLiteral("Theirs renamed"));
  bob.Update(theirs);
  AddPoint(*mine);
  alice.Update(mine);
  AddPoint(*theirs);
  bob.Update(theirs);
  EXPECT_EQ(CopyBytes(alice.Path()), CRecordFile::Bytes(*mine));
  EXPECT_EQ(CopyBytes(bob.Path()), CRecordFile::Bytes(*theirs));
  alice.EndSession();
  bob.EndSession();
  EXPECT_EQ(Files(dir), (QStringList{"TempData_alice.res", "TempData_bob.res"}));
}

// Sessions that do not end each leave a copy; the next session keeps it
// under its time, one left in the same second beside it. A session that
// ends normally has its copy written over by the next.
TEST(CrashCopy, ACopyLeftBySessionThatDidNotEndIsNeverWrittenOver) {
  QTemporaryDir dir;
  const QDateTime leftAt(QDate(2026, 12, 14), QTime(23, 59, 58));
  const auto crashed = [&](const QString& pID) {
    CCrashCopy session(dir.path(), QStringLiteral("carol"));
    session.Start(Measured(pID, 1));
    QFile copy(session.Path());
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    ASSERT_TRUE(copy.setFileTime(leftAt, QFileDevice::FileModificationTime));
  };
  crashed(QStringLiteral("First"));
  crashed(QStringLiteral("Second"));
  crashed(QStringLiteral("Third"));
  const QString kept = dir.filePath(QStringLiteral("TempData_carol(23.59.58_14.12.2026).res"));
  const QString keptToo = dir.filePath(QStringLiteral("TempData_carol(23.59.58_14.12.2026)_2.res"));
  EXPECT_EQ(CopyBytes(kept), CRecordFile::Bytes(*Measured(QStringLiteral("First"), 1)));
  EXPECT_EQ(CopyBytes(keptToo), CRecordFile::Bytes(*Measured(QStringLiteral("Second"), 1)));

  const auto fourth = Measured(QStringLiteral("Fourth"), 1);
  {
    CCrashCopy session(dir.path(), QStringLiteral("carol"));
    session.Start(fourth);
    session.EndSession();
  }
  CCrashCopy next(dir.path(), QStringLiteral("carol"));
  const auto fifth = Measured(QStringLiteral("Fifth"), 1);
  next.Start(fifth);
  EXPECT_EQ(CopyBytes(next.Path()), CRecordFile::Bytes(*fifth));
  // Third was kept by Fourth's session; Fourth's copy went.
  EXPECT_EQ(Files(dir), (QStringList{"TempData_carol(23.59.58_14.12.2026).res",
                                     "TempData_carol(23.59.58_14.12.2026)_2.res",
                                     "TempData_carol(23.59.58_14.12.2026)_3.res", "TempData_carol.open",
                                     "TempData_carol.res"}));
}

// A result kept as the system ends the session goes beside the copies
// kept before, under the time the session ends, never over one of them.
TEST(CrashCopy, AKeptResultGoesBesideTheOthersUnderTheTimeItEnds) {
  QTemporaryDir dir;
  const QDateTime now(QDate(2026, 12, 15), QTime(7, 30, 1));
  const CWallClock::Source previous = CWallClock::SetSource([now] { return now; });
  const QString taken = dir.filePath(QStringLiteral("TempData_erin(07.30.01_15.12.2026).res"));
  {
    QFile left(taken);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("left");
  }
  CCrashCopy session(dir.path(), QStringLiteral("erin"));
  const auto first = Measured(QStringLiteral("First"), 2);
  const auto second = Measured(QStringLiteral("Second"), 1);
  const QString keptFirst = session.Keep(*first);
  const QString keptSecond = session.Keep(*second);
  CWallClock::SetSource(previous);
  EXPECT_EQ(keptFirst, dir.filePath(QStringLiteral("TempData_erin(07.30.01_15.12.2026)_2.res")));
  EXPECT_EQ(keptSecond, dir.filePath(QStringLiteral("TempData_erin(07.30.01_15.12.2026)_3.res")));
  EXPECT_EQ(CopyBytes(keptFirst), CRecordFile::Bytes(*first));
  EXPECT_EQ(CopyBytes(keptSecond), CRecordFile::Bytes(*second));
  QFile left(taken);
  ASSERT_TRUE(left.open(QIODevice::ReadOnly));
  EXPECT_EQ(left.readAll(), "left");
}

// A batch the copy cannot take (the file system is full) says which file
// and the system's reason, and the copy holds what it held.
TEST(CrashCopy, ABatchThatCannotBeAddedNamesTheCopyAndTheReason) {
  QTemporaryDir dir;
  const auto mine = Measured(QStringLiteral("Mine"), 2);
  CCrashCopy copy(dir.path(), QStringLiteral("alice"));
  copy.Start(mine);
  const QByteArray held = CopyBytes(copy.Path());
  AddPoint(*mine);
  CErrorService::SetContext(QStringLiteral("an earlier failure"));
  {
    const CFullDisk full(8);
    EXPECT_EQ(ErrorOf([&] { copy.Update(mine); }), PlatformError::DeviceIO);
  }
  EXPECT_EQ(CErrorService::Context(), copy.Path() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EFBIG)));
  EXPECT_EQ(CopyBytes(copy.Path()), held);
  copy.EndSession();
}

// A copy left by a session that did not end, which cannot be kept for
// another reason than a name taken (here its kept name is longer than a
// name may be), is not written over: the next session's first write fails
// and the copy stays as it was, under its name.
TEST(CrashCopy, ALeftCopyThatCannotBeKeptStaysAndNothingIsWrittenOverIt) {
  QTemporaryDir dir;
  // The copy's name has room; its kept names, 21 characters longer, none.
  const QString account(240, QLatin1Char('a'));
  const QString path = CCrashCopy::PathFor(dir.path(), account);
  {
    CCrashCopy crashed(dir.path(), account);
    crashed.Start(Measured(QStringLiteral("Left"), 1));
  }
  const QByteArray left = CopyBytes(path);
  ASSERT_EQ(left, CRecordFile::Bytes(*Measured(QStringLiteral("Left"), 1)));
  CCrashCopy next(dir.path(), account);
  EXPECT_EQ(ErrorOf([&] { next.Start(Measured(QStringLiteral("Next"), 1)); }), PlatformError::BadFileName);
  EXPECT_EQ(CopyBytes(path), left);
  EXPECT_EQ(Files(dir), (QStringList{QFileInfo(path).completeBaseName() + QStringLiteral(".open"),
                                     QFileInfo(path).fileName()}));
}

// Each name the crash copy gives or takes away reaches the disk before its
// step answers, so that a power failure keeps what was measured up to the
// last whole batch: the session's marker and the copy as the session
// starts, the copy a session left kept under its time, a result kept at
// the end, the marker's removal as the session ends. A batch appended to
// the copy changes no name and syncs no folder.
TEST(CrashCopy, EachNameOfTheCopyReachesTheDiskBeforeItsStepAnswers) {
  QTemporaryDir dir;
  const auto result = Measured(QStringLiteral("Mine"), 2);
  {
    // A session that did not end leaves its copy and its marker.
    CCrashCopy left(dir.path(), QStringLiteral("dave"));
    left.Start(Measured(QStringLiteral("Left"), 1));
  }
  CCrashCopy copy(dir.path(), QStringLiteral("dave"));
  const CFolderSyncs syncs;
  const struct {
    const char* Step;
    std::function<void()> Do;
    bool ChangesNames;
  } steps[] = {
      {"the session starts, keeping the copy left", [&] { copy.Start(result); }, true},
      {"a batch",
       [&] {
         AddPoint(*result);
         copy.Update(result);
       },
       false},
      {"a result kept", [&] { EXPECT_FALSE(copy.Keep(*result).isEmpty()); }, true},
      {"the session ends", [&] { copy.EndSession(); }, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Step);
    const int before = syncs.Count();
    const QStringList files = Files(dir);
    step.Do();
    EXPECT_EQ(Files(dir) != files, step.ChangesNames);
    EXPECT_EQ(syncs.Count() > before, step.ChangesNames);
    EXPECT_EQ(syncs.Unsynced(dir.path()), QStringList());
  }
  EXPECT_EQ(Files(dir).size(), 3) << qPrintable(Files(dir).join(' '));
}

}  // namespace
