#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "kvbase/testsupport/TestClock.h"
#include "platform/Descriptor.h"
#include "sampleprep/HeldRecords.h"
#include "sampleprep/SampleInfoFile.h"
#include "sampleprep/SamplePrepFct.h"

namespace {
using ERecord = SampleInfoFile::ERecord;

// The information of a sample as the list hands it over: position, id, a
// comment and a dilution above 0, with the list's default values.
CParamSet SampleTemplate() {
  CParamSet info;
  info.Add(CParamDef::Make("SamplePos", 4, "Pos", "", 1, "", "", "", true, 600, 0), Variant("7"));
  info.Add(CParamDef::Make("SampleID", 4, "Sample ID", "", 1, "", "*", "", true, 3000, 0), Variant("Sample7"));
  info.Add(CParamDef::Make("Comment", 4, "Comment", "", 1, "", "", "", true, 0, 0), Variant(""));
  info.Add(CParamDef::Make("Dilution", 2, "Dilution", "", 1, "", ">0", "", true, 0, 0), Variant(10.0));
  return info;
}

class SampleInfoFileTest : public ::testing::Test {
 protected:
  QString Path() const { return SampleInfoFile::Path(mDir.path()); }
  void Write(const QByteArray& pContent) {
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pContent);
  }
  QByteArray Content() const {
    QFile file(Path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<gone>");
  }
  // Takes one record; its values by item, or "-" when there was none.
  QString Take(const QString& pHeader = QStringLiteral("[Samples]"),
               const SampleInfoFile::FAccept& pAccept = SampleInfoFile::FAccept()) {
    CParamSet info;
    mError = SampleInfoFile::ReadSampleInfoRecord(Path(), pHeader, SampleTemplate(), info, mRecord, pAccept, &mTaken);
    if (info.Count() == 0) return QStringLiteral("-");
    QStringList values;
    for (int32_t i = 1; i <= info.Count(); ++i) values << info.Value(i).ToString();
    return values.join(QLatin1Char('|'));
  }

  // The journals of held records beside the file, and their owner files.
  QStringList Journals() const {
    return QDir(mDir.path()).entryList({QStringLiteral(".SampleInfo.Held.*")}, QDir::Files | QDir::Hidden);
  }
  // Starts the helper program with pArgs.
  static std::unique_ptr<QProcess> Helper(const QStringList& pArgs) {
    auto helper = std::make_unique<QProcess>();
    helper->start(QStringLiteral(TEST_HELPER), pArgs);
    EXPECT_TRUE(helper->waitForStarted(30000));
    return helper;
  }
  // Waits until the helper says it is where it stops.
  static void ReachesItsStop(QProcess& pHelper) {
    ASSERT_TRUE(pHelper.waitForReadyRead(30000)) << pHelper.readAllStandardError().constData();
    ASSERT_EQ(pHelper.readLine().trimmed(), "at");
  }
  // A program that took the first record of the file and ended (was
  // killed) before an item held it; the helper's further arguments say
  // where it stopped.
  void KilledHolding(const QStringList& pStop = {"take", "held"}) {
    const auto helper = Helper(QStringList{"hold", Path()} + pStop);
    ASSERT_NO_FATAL_FAILURE(ReachesItsStop(*helper));
    helper->kill();
    ASSERT_TRUE(helper->waitForFinished(30000));
  }
  QString Beside(const QString& pName) const { return QDir(mDir.path()).filePath(pName); }
  // Every file of the folder made anew with its bytes and mode, each
  // another file while the old one is still there: a folder restored from
  // a copy.
  void CopyBack() const {
    for (const QFileInfo& info : QDir(mDir.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
      const QString copy = info.filePath() + QStringLiteral(".copy");
      ASSERT_TRUE(QFile::copy(info.filePath(), copy));
      ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(info.filePath()).constData()), 0);
    }
  }
  QString LockPath() const { return Beside(QStringLiteral(".SampleInfo.Lock")); }

  QTemporaryDir mDir;
  int32_t mError = 0;
  ERecord mRecord = ERecord::NoneYet;
  // The record the last take took.
  SampleInfoFile::STakenRecord mTaken;
};

TEST_F(SampleInfoFileTest, RecordsAreTakenFromTheTopAndTheEmptyFileGoes) {
  Write("[Samples]\r\nSample ID\tPos\r\nA\tH12\r\nB\tH11\r\n");
  EXPECT_EQ(Take(), "7|A||10") << "the position is the sampler's, never the file's";
  EXPECT_EQ(mRecord, ERecord::Taken);
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\tPos\r\nB\tH11\r\n");
  EXPECT_EQ(Take(), "7|B||10");
  EXPECT_FALSE(QFile::exists(Path())) << "no record left: the file goes";
  EXPECT_EQ(Take(), "-");
  EXPECT_EQ(mRecord, ERecord::NoneYet) << "the waiter is told that the file is gone";
  EXPECT_EQ(mError, 0);
}

TEST_F(SampleInfoFileTest, TheEndMarkEndsTheContent) {
  Write("[Samples]\r\nSample ID\r\nA\r\n[EOF]\r\n[Samples]\r\nSample ID\r\nLate\r\n");
  EXPECT_EQ(Take(), "7|A||10");
  EXPECT_FALSE(QFile::exists(Path())) << "what follows the end mark is no content";
  Write("[EOF]\r\n");
  EXPECT_EQ(Take(), "-");
  EXPECT_EQ(mRecord, ERecord::NoneLeft);
  EXPECT_FALSE(QFile::exists(Path()));
  Write("[samples]\r\nSample ID\r\nNew\r\n");
  EXPECT_EQ(Take(), "7|New||10") << "a later file starts again; the header's letter case is free";
}

TEST_F(SampleInfoFileTest, CellsGoByCaptionWithoutRegardToCase) {
  Write("[Samples]\r\nCOMMENT\tUnknown\tsample id\tdilution\r\ndiluted\tskipped\tS1\t2.5\textra\r\nshort\r\n");
  EXPECT_EQ(Take(), "7|S1|diluted|2.5") << "an unknown caption's cell is skipped, a cell past the captions ignored";
  EXPECT_EQ(Take(), "7|Sample7|short|10") << "items without a cell keep the template's value";
  Write("[Samples]\r\nVolume\r\n5\r\n");
  EXPECT_EQ(Take(), "7|Sample7||10") << "a record that names no item is taken all the same";
}

// A cell is read in its item's data type and checked against the item's
// range; one that does not fit fails the take, says which, and stays.
TEST_F(SampleInfoFileTest, ACellThatDoesNotFitItsItemIsReportedAndStays) {
  struct Case {
    const char* Meaning;
    QByteArray Record;
    const char* Context;  // "" when the record is taken
    const char* Taken;
  } cases[] = {
      {"a number outside the range", "S1\t-3", "Dilution: \"-3\"", ""},
      {"a text in a number column", "S1\tten", "Dilution: \"ten\"", ""},
      {"an empty required identifier", "\t2", "Sample ID: \"\"", ""},
      {"a number in the stored form", "S1\t0.5", "", "7|S1||0.5"},
      {"a missing number where none is required", "S1\t~", "", "7|S1||-1e+30"},
  };
  for (const Case& c : cases) {
    const QByteArray content = "[Samples]\r\nSample ID\tDilution\r\n" + c.Record + "\r\nS2\t1\r\n";
    Write(content);
    CErrorService::SetContext(QString());
    const QString taken = Take();
    if (*c.Context != 0) {
      EXPECT_EQ(mError, SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplInfo)) << c.Meaning;
      EXPECT_EQ(CErrorService::Context(), QString::fromUtf8(c.Context) + QStringLiteral(" in ") + Path()) << c.Meaning;
      EXPECT_EQ(taken, "-") << c.Meaning;
      EXPECT_EQ(Content(), content) << c.Meaning << ": the record stays in the file";
    } else {
      EXPECT_EQ(mError, 0) << c.Meaning;
      EXPECT_EQ(taken, QString::fromLatin1(c.Taken)) << c.Meaning;
    }
  }
  EXPECT_EQ(CErrorService::ErrorText(SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplInfo)).left(44),
            "Invalid value in the sample information file");
}

// Only the taken record's line leaves the file: the records after it keep
// their bytes, whatever their encoding, blanks and line ends.
TEST_F(SampleInfoFileTest, RecordsNotTakenStayByteForByte) {
  const QByteArray rest = "  B\t5 \xb5l \rC\t1\n[EOF]";
  Write("[Samples]\r\nSample ID\tComment\r\nA\tfirst\r\n" + rest);
  EXPECT_EQ(Take(), "7|A|first|10");
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\tComment\r\n" + rest);
  EXPECT_EQ(Take().section(QLatin1Char('|'), 1, 1), "B");
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\tComment\r\nC\t1\n[EOF]");
}

TEST_F(SampleInfoFileTest, ALineWithABracketIsNeverTaken) {
  const QByteArray content = "[Samples]\r\nSample ID\r\nA[1]\r\nB\r\n";
  Write(content);
  EXPECT_EQ(Take(), "-");
  EXPECT_EQ(mRecord, ERecord::NoneLeft);
  EXPECT_EQ(Content(), content) << "nothing taken: the file stays as it was";
  EXPECT_EQ(mError, 0);
}

TEST_F(SampleInfoFileTest, TheLastStandardLeavesTheSamplesThatFollow) {
  Write("[Standards]\r\nSample ID\r\nStd1\r\n[Samples]\r\nSample ID\r\nS1\r\n");
  EXPECT_EQ(Take(QStringLiteral("[Standards]")), "7|Std1||10");
  EXPECT_EQ(Content(), "[Standards]\r\nSample ID\r\n[Samples]\r\nSample ID\r\nS1\r\n");
  EXPECT_EQ(Take(QStringLiteral("[Standards]")), "-");
  EXPECT_EQ(mRecord, ERecord::NoneLeft) << "the next header closes the standards";
  EXPECT_TRUE(QFile::exists(Path())) << "the samples are still to come";
  EXPECT_EQ(Take(), "7|S1||10");
  EXPECT_FALSE(QFile::exists(Path()));
}

// A file that the other program has only begun to write holds no record
// yet: it is left as it is, to be read again. A file without the section
// has none for it: a file of samples only has no standards.
TEST_F(SampleInfoFileTest, ASectionWithoutARecordHasNoneYetOrNoneLeft) {
  struct Case {
    const char* Meaning;
    QByteArray Content;
    const char* Header;
    ERecord Record;
    bool Stays;
  } cases[] = {
      {"an empty file", "", "[Samples]", ERecord::NoneYet, true},
      {"a header on the last line", "[Samples]\r\n", "[Samples]", ERecord::NoneYet, true},
      {"captions without a record", "[Samples]\r\nSample ID\r\n", "[Samples]", ERecord::NoneYet, true},
      {"a record without its line end", "[Samples]\r\nSample ID\r\nS1", "[Samples]", ERecord::NoneYet, true},
      {"a header still being written", "[Samples]\r\nSample ID\r\nS1\r\n[Stand", "[Standards]", ERecord::NoneYet,
       true},
      {"samples first, standards still to come", "[Samples]\r\nSample ID\r\nS1\r\n[Standards]\r\nSample ID\r\n",
       "[Standards]", ERecord::NoneYet, true},
      {"samples only", "[Samples]\r\nSample ID\r\nS1\r\n", "[Standards]", ERecord::NoneLeft, true},
      {"samples only, the last one without its line end", "[Samples]\r\nSample ID\r\nS1", "[Standards]",
       ERecord::NoneLeft, true},
      {"standards only", "[Standards]\r\nSample ID\r\nStd1\r\n", "[Samples]", ERecord::NoneLeft, true},
      {"records without any header", "Sample ID\r\nS1\r\n", "[Samples]", ERecord::NoneLeft, true},
      {"the section closed by the end mark", "[Samples]\r\nSample ID\r\n[EOF]\r\n", "[Samples]", ERecord::NoneLeft,
       false},
      {"an end mark without its line end", "[Samples]\r\nSample ID\r\n[EOF]", "[Samples]", ERecord::NoneLeft, false},
      {"an ended file without the section", "[Standards]\r\nSample ID\r\n[EOF]\r\n", "[Samples]", ERecord::NoneLeft,
       false},
      {"an ended file whose other section holds a record", "[Standards]\r\nSample ID\r\nStd1\r\n[EOF]\r\n",
       "[Samples]", ERecord::NoneLeft, true},
  };
  for (const Case& c : cases) {
    Write(c.Content);
    EXPECT_EQ(Take(QString::fromLatin1(c.Header)), "-") << c.Meaning;
    EXPECT_EQ(mError, 0) << c.Meaning;
    EXPECT_EQ(mRecord, c.Record) << c.Meaning;
    EXPECT_EQ(Content(), c.Stays ? c.Content : QByteArray("<gone>")) << c.Meaning;
  }
}

// A spreadsheet pads a short row with TABs; headers, captions and the end
// mark are found all the same, and an empty row is no record.
TEST_F(SampleInfoFileTest, HeadersAndCaptionsPaddedWithTabsAreFound) {
  Write("[Samples]\t\t\r\n Sample ID \t Comment\t\r\nS1\tfirst\t\r\n \t[EOF]\t\t\r\n");
  EXPECT_EQ(Take(), "7|S1|first|10");
  EXPECT_FALSE(QFile::exists(Path())) << "the padded end mark ends the content";
  Write("[Standards]\t\r\nSample ID\t\r\nStd1\t\r\n[Samples]\t\r\nSample ID\t\r\nS1\t\r\n");
  EXPECT_EQ(Take(QStringLiteral("[Standards]")), "7|Std1||10");
  EXPECT_TRUE(QFile::exists(Path())) << "the padded samples header still holds a record";
  EXPECT_EQ(Take(), "7|S1||10");
  // The empty row between the sections closes the standards; the samples
  // after it stay.
  const QByteArray samples = "[Samples]\t\t\r\nSample ID\tDilution\t\r\nS1\t3\t\r\n";
  Write("[Standards]\t\t\r\nSample ID\tDilution\t\r\nStd1\t2\t\r\n\t\t\r\n" + samples);
  EXPECT_EQ(Take(QStringLiteral("[Standards]")), "7|Std1||2");
  EXPECT_EQ(Take(QStringLiteral("[Standards]")), "-");
  EXPECT_EQ(mError, 0);
  EXPECT_EQ(mRecord, ERecord::NoneLeft);
  EXPECT_EQ(Content(), "[Standards]\t\t\r\nSample ID\tDilution\t\r\n\t\t\r\n" + samples);
}

// The file's writers use UTF-8 or the 8-bit code page of their system: a
// taken record's text is what they wrote, and the bytes that stay are not
// touched.
TEST_F(SampleInfoFileTest, TextInEitherEncodingIsReadAsWritten) {
  Write("[Samples]\r\nSample ID\tComment\r\nS2\xb5\t5 \x80\r\nS3\xc2\xb5\t\xe2\x82\xac\r\nS4\xb5\r\n");
  EXPECT_EQ(Take(), QString::fromUtf8("7|S2\u00b5|5 \u20ac|10"));
  EXPECT_EQ(Take(), QString::fromUtf8("7|S3\u00b5|\u20ac|10"));
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\tComment\r\nS4\xb5\r\n");
}

// Another program may append records while a take goes on (here while the
// caller accepts the record): the take looks at the file once more right
// before it replaces it, and reads it again, so that nothing appended is
// lost.
TEST_F(SampleInfoFileTest, RecordsAppendedWhileATakeGoesOnStay) {
  Write("[Samples]\r\nSample ID\r\nS1\r\nS2\r\n");
  int accepts = 0;
  const auto appendWhileAccepted = [&](const CParamSet&) {
    ++accepts;
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("S3\r\n");
  };
  EXPECT_EQ(Take(QStringLiteral("[Samples]"), appendWhileAccepted), "7|S1||10");
  EXPECT_EQ(mRecord, ERecord::Taken);
  EXPECT_EQ(accepts, 1) << "the record is accepted once";
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nS2\r\nS3\r\n");
  // The last record: the file is not deleted under a record appended.
  Write("[Samples]\r\nSample ID\r\nS1\r\n");
  EXPECT_EQ(Take(QStringLiteral("[Samples]"), appendWhileAccepted), "7|S1||10");
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nS3\r\n");
  // A record another program took or replaced meanwhile is not taken: the
  // take fails and the file stays as that program left it.
  Write("[Samples]\r\nSample ID\r\nS1\r\nS2\r\n");
  const auto replaceWhileAccepted = [&](const CParamSet&) { Write("[Samples]\r\nSample ID\r\nS2\r\n"); };
  CErrorService::SetContext(QString());
  EXPECT_EQ(Take(QStringLiteral("[Samples]"), replaceWhileAccepted), "-");
  EXPECT_EQ(mError, PlatformError::PathFileAccess);
  EXPECT_EQ(CErrorService::Context(), Path());
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nS2\r\n");
}

// What the caller does with the record comes before the record leaves the
// file; a refusal leaves it there.
TEST_F(SampleInfoFileTest, ARefusedRecordStaysInTheFile) {
  const QByteArray content = "[Samples]\r\nSample ID\r\nS1\r\nS2\r\n";
  Write(content);
  QStringList accepted;
  const auto refuse = [&](const CParamSet& pInfo) {
    accepted << pInfo.ValueOf(QStringLiteral("SampleID")).ToString();
    CErrorService::Check(PlatformError::MemberNotFound);
  };
  EXPECT_EQ(Take(QStringLiteral("[Samples]"), refuse), "-");
  EXPECT_EQ(mError, PlatformError::MemberNotFound);
  EXPECT_EQ(Content(), content);
  const auto accept = [&](const CParamSet& pInfo) {
    accepted << pInfo.ValueOf(QStringLiteral("SampleID")).ToString();
    EXPECT_EQ(Content(), content) << "the record is still in the file while it is accepted";
  };
  EXPECT_EQ(Take(QStringLiteral("[Samples]"), accept), "7|S1||10");
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nS2\r\n");
  EXPECT_EQ(accepted, QStringList({"S1", "S1"}));
}

// A take or a give-back that fails names the file that failed and the
// system's reason: the file, its lock, or the journal that keeps the
// record; what is in the file stays.
TEST_F(SampleInfoFileTest, FailuresNameTheFileAndTheSystemsReason) {
  enum class EFailure { FolderInItsPlace, ForeignLinkAtTheLock, ReadOnlyFolder, ReadOnlyFolderWithItsLock };
  const struct {
    const char* Meaning;
    EFailure Failure;
    QString Context;  // a pattern
    bool GiveBack;    // a give-back meets the failure too
  } cases[] = {
      {"a folder in the file's place", EFailure::FolderInItsPlace,
       QRegularExpression::escape(Path()) + ": Is a directory", true},
      {"another account's link at the lock", EFailure::ForeignLinkAtTheLock,
       QRegularExpression::escape(LockPath()) + ": a symbolic link in the place of the file", true},
      {"an exchange folder the account may not write, no lock file yet", EFailure::ReadOnlyFolder,
       QRegularExpression::escape(LockPath()) + ": Permission denied", false},
      {"an exchange folder the account may not write, the lock file there", EFailure::ReadOnlyFolderWithItsLock,
       QRegularExpression::escape(Beside(QStringLiteral(".SampleInfo.Held."))) + "[^/]+: Permission denied", false},
  };
  const QByteArray content = "[Samples]\r\nSample ID\r\nA\r\nB\r\n";
  const QByteArray left = "[Samples]\r\nSample ID\r\nB\r\n";
  const QString elsewhere = Beside(QStringLiteral("elsewhere"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    Write(content);
    ASSERT_EQ(Take(), "7|A||10");
    const SampleInfoFile::STakenRecord taken = mTaken;
    std::optional<CReadOnlyFolder> readOnly;
    switch (c.Failure) {
      case EFailure::FolderInItsPlace:
        QFile::remove(Path());
        ASSERT_TRUE(QDir(mDir.path()).mkdir(QStringLiteral("SampleInfo.Txt")));
        break;
      case EFailure::ForeignLinkAtTheLock:
        ASSERT_TRUE(QFile::remove(LockPath()));
        if (!CSharedFolder::PlantForeignLink(elsewhere, LockPath()))
          GTEST_SKIP() << "this account cannot make a link another account owns";
        break;
      case EFailure::ReadOnlyFolder:
      case EFailure::ReadOnlyFolderWithItsLock:
        if (c.Failure == EFailure::ReadOnlyFolder) ASSERT_TRUE(QFile::remove(LockPath()));
        readOnly.emplace(mDir.path());
        if (!readOnly->Holds()) GTEST_SKIP() << "this process cannot take another account";
        break;
    }
    const QRegularExpression context(QLatin1Char('^') + c.Context + QLatin1Char('$'));
    CErrorService::SetContext(QString());
    EXPECT_EQ(Take(), "-");
    EXPECT_EQ(mError, PlatformError::PathFileAccess);
    EXPECT_TRUE(context.match(CErrorService::Context()).hasMatch()) << qPrintable(CErrorService::Context());
    if (c.GiveBack) {
      bool returned = true;
      CErrorService::SetContext(QString());
      EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), taken, returned), PlatformError::PathFileAccess);
      EXPECT_FALSE(returned);
      EXPECT_TRUE(context.match(CErrorService::Context()).hasMatch()) << qPrintable(CErrorService::Context());
    }
    readOnly.reset();
    if (c.Failure != EFailure::FolderInItsPlace) EXPECT_EQ(Content(), left);
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "nothing is made through the link";
    // The record that stayed out goes back once the failure is mended.
    QDir(mDir.path()).rmdir(QStringLiteral("SampleInfo.Txt"));
    QFile::remove(LockPath());
    bool returned = false;
    EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), taken, returned), 0);
    EXPECT_TRUE(returned);
    EXPECT_EQ(Journals(), QStringList());
    QFile::remove(Path());
  }
}

// A record taken and given back stands where it stood, in the file's own
// bytes, and is the next one taken; the file its last record left is made
// anew, and goes again once the record is taken.
TEST_F(SampleInfoFileTest, ARecordGivenBackIsTakenFirstAgain) {
  const struct {
    const char* Meaning;
    QByteArray File;
    const char* Header;
    QByteArray Returned;  // the file once its first record is back
    bool GoesAgain;       // taking that record deletes the file
  } cases[] = {
      {"records follow, in Windows-1252", "[Samples]\r\nSample ID\tComment\r\nA\t5 \x80\r\nB\r\n[EOF]\r\n",
       "[Samples]", "[Samples]\r\nSample ID\tComment\r\nA\t5 \x80\r\nB\r\n[EOF]\r\n", false},
      {"the last standard, samples following", "[Standards]\r\nSample ID\r\nA\r\n\r\n[Samples]\r\nSample ID\r\nX\r\n",
       "[Standards]", "[Standards]\r\nSample ID\r\nA\r\n\r\n[Samples]\r\nSample ID\r\nX\r\n", false},
      {"the last record, the file gone", "[samples]\r\nSample ID\r\nA\r\n[EOF]\r\n", "[Samples]",
       "[Samples]\r\nSample ID\r\nA\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    Write(c.File);
    const QString first = Take(QLatin1String(c.Header));
    ASSERT_EQ(mRecord, ERecord::Taken);
    bool returned = false;
    EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), mTaken, returned), 0);
    EXPECT_TRUE(returned);
    EXPECT_EQ(Content(), c.Returned);
    EXPECT_EQ(Take(QLatin1String(c.Header)), first);
    EXPECT_EQ(QFile::exists(Path()), !c.GoesAgain);
    QFile::remove(Path());
  }
}

// Another program changes the file while a record goes back: a line it
// appends after the give-back read the file, or a file it gives the name
// after the give-back found none, stays with the record.
TEST_F(SampleInfoFileTest, WhatAnotherProgramWritesWhileARecordGoesBackStays) {
  const struct {
    const char* Meaning;
    QByteArray File;
    QByteArray Meanwhile;  // appended, or the new file when the take left none
    QByteArray Returned;
  } cases[] = {
      {"a line appended", "[Samples]\r\nSample ID\r\nA\r\nB\r\n", "C\r\n",
       "[Samples]\r\nSample ID\r\nA\r\nB\r\nC\r\n"},
      {"a new file for the last record's", "[Samples]\r\nSample ID\r\nA\r\n", "[Samples]\r\nSample ID\r\nZ\r\n",
       "[Samples]\r\nSample ID\r\nA\r\nZ\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    Write(c.File);
    ASSERT_EQ(Take(), "7|A||10");
    bool written = false;
    const auto before = SampleInfoFile::SetStepHook([&](SampleInfoFile::EWork pWork, SampleInfoFile::EStep pStep) {
      if (written || pWork != SampleInfoFile::EWork::GiveBack || pStep != SampleInfoFile::EStep::Read) return;
      written = true;
      QFile file(Path());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
      file.write(c.Meanwhile);
    });
    bool returned = false;
    EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), mTaken, returned), 0);
    SampleInfoFile::SetStepHook(before);
    EXPECT_TRUE(written);
    EXPECT_TRUE(returned);
    EXPECT_EQ(Content(), c.Returned);
    EXPECT_EQ(Journals(), QStringList()) << "the record is back: nothing keeps it";
    QFile::remove(Path());
  }
}

// Two programs take from one file at once, keeping records or giving some
// back: every record goes to one of them only, or stays in the file.
TEST_F(SampleInfoFileTest, TwoProgramsTakingAtOnceHandEachRecordToOneOnly) {
  constexpr int kRecords = 120;
  QStringList records;
  QByteArray file = "[Samples]\r\nSample ID\r\n";
  for (int i = 1; i <= kRecords; ++i) {
    records << QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'));
    file += records.last().toLatin1() + "\r\n";
  }
  // Takes only, and every second record taken given back.
  for (const char* every : {"100000", "2"}) {
    SCOPED_TRACE(every);
    Write(file);
    std::unique_ptr<QProcess> takers[] = {Helper({"take", Path(), every}), Helper({"take", Path(), every})};
    QStringList got;
    for (auto& taker : takers) {
      ASSERT_TRUE(taker->waitForFinished(120000));
      EXPECT_EQ(taker->exitCode(), 0) << taker->readAllStandardError().constData();
      for (const QByteArray& line : taker->readAllStandardOutput().split('\n'))
        if (line.startsWith("kept ")) got << QString::fromLatin1(line.mid(5));
    }
    const QStringList left = QString::fromLatin1(Content()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : left)
      if (line.startsWith(QLatin1Char('R'))) got << line;
    got.sort();
    EXPECT_EQ(got, records);
    EXPECT_EQ(Journals(), QStringList());
    QFile::remove(Path());
  }
}

// A program killed at any step of a take, of a give-back, or of giving back
// what a killed program held: the next start gives the record back to the
// file once, where it was; so also when the folder was copied back before
// the start (the file and the journals other files of the same bytes, as
// a store restored from a copy or mounted again has them). Where the file
// reads alike whether the change was made or not (the record's line the
// last of the file, the same line appended since), the file as it was
// tells.
TEST_F(SampleInfoFileTest, ARecordOfAKilledProgramGoesBackOnceAtTheNextStart) {
  const QByteArray records = "[Samples]\r\nSample ID\r\nA\r\nB\r\n[EOF]\r\n";
  // The take leaves no file; the record goes back into a file made anew.
  const QByteArray last = "[Samples]\r\nSample ID\r\nA\r\n";
  // The record the file's last line, the standards staying.
  const QByteArray lastLine = "[Standards]\r\nStandard ID\r\nS\r\n[Samples]\r\nSample ID\r\nA\r\n";
  const struct {
    const char* Meaning;
    QList<QStringList> Killed;  // work and step, program after program
    QByteArray Original = {};
    // What the writer appends after the programs were killed: the file
    // then holds its old bytes again, as another file.
    QByteArray Appended = {};
    // The same when the folder is copied back: false where the file reads
    // alike with the change made or not, and only the file as it was tells.
    bool CopiedAlike = true;
  } cases[] = {
      {"a take that read the file", {{"take", "read"}}},
      {"a take that kept the record, the file as it was", {{"take", "kept"}}},
      {"a take whose record left the file, the journal not told", {{"take", "changed"}}},
      {"between the take and the item", {{"take", "held"}}},
      {"a give-back that read the file", {{"giveback", "read"}}},
      {"a give-back noted, the file as it was", {{"giveback", "kept"}}},
      {"a give-back whose record is back, the journal not told", {{"giveback", "changed"}}},
      {"a start giving it back that read the file", {{"take", "held"}, {"recover", "read"}}},
      {"a start giving it back noted, the file as it was", {{"take", "held"}, {"recover", "kept"}}},
      {"a start that gave it back, the journal not told", {{"take", "held"}, {"recover", "changed"}}},
      {"a start that gave back a give-back's record, the journal not told",
       {{"giveback", "kept"}, {"recover", "changed"}}},
      {"the last record: a give-back noted, no file", {{"giveback", "kept"}}, last},
      {"the last record: a give-back that made the file, the journal not told", {{"giveback", "changed"}}, last},
      {"the last record: a start that made the file, the journal not told", {{"take", "held"}, {"recover", "changed"}},
       last},
      {"two records of one section, taken one after the other", {{"take", "held", "2"}},
       "[Samples]\r\nSample ID\r\nA\r\nB\r\nC\r\n"},
      {"one of two equal records left the file, the journal not told, and the writer appended the same",
       {{"take", "changed"}}, "[Samples]\r\nSample ID\r\nA\r\nA\r\n", "A\r\n"},
      {"the file's last line: a take that kept the record, the file as it was", {{"take", "kept"}}, lastLine, {},
       false},
      {"the file's last line: a take whose record left the file, the journal not told", {{"take", "changed"}},
       lastLine},
      {"the file's last line: a start that gave it back, the journal not told", {{"take", "held"}, {"recover", "changed"}},
       lastLine},
      {"the file's last line: a start giving it back noted, the file as it was", {{"take", "held"}, {"recover", "kept"}},
       lastLine},
  };
  for (const auto& c : cases) {
    for (const bool copied : {false, true}) {
      if (copied && !c.CopiedAlike) continue;
      SCOPED_TRACE(std::string(c.Meaning) + (copied ? ", the folder copied back" : ""));
      const QByteArray original = c.Original.isEmpty() ? records : c.Original;
      Write(original);
      for (const QStringList& killed : c.Killed) ASSERT_NO_FATAL_FAILURE(KilledHolding(killed));
      if (!c.Appended.isEmpty()) {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(c.Appended);
      }
      if (copied) ASSERT_NO_FATAL_FAILURE(CopyBack());
      const QByteArray expected = original + c.Appended;
      EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
      EXPECT_EQ(Content(), expected);
      EXPECT_EQ(Journals(), QStringList());
      EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
      EXPECT_EQ(Content(), expected) << "given back once";
      QFile::remove(Path());
    }
  }
}

// A file another program has written meanwhile without the section, or
// under other captions, has no place for the record: it stays as it is.
TEST_F(SampleInfoFileTest, ARecordWithoutItsPlaceIsNotGivenBack) {
  for (const QByteArray& meanwhile : {QByteArray("[Standards]\r\nSample ID\r\nS\r\n"),
                                      QByteArray("[Samples]\r\nComment\tSample ID\r\nC\tX\r\n")}) {
    SCOPED_TRACE(meanwhile.constData());
    Write("[Samples]\r\nSample ID\tComment\r\nA\tc\r\n");
    ASSERT_EQ(Take(), "7|A|c|10");
    Write(meanwhile);
    bool returned = true;
    EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), mTaken, returned), 0);
    EXPECT_FALSE(returned);
    EXPECT_EQ(Content(), meanwhile);
  }
}

TEST_F(SampleInfoFileTest, WrittenLinesEndInCrLfAndALinkIsRefused) {
  CStringList lines(QStringList{"[Samples]", "Sample ID", "A"});
  EXPECT_EQ(SampleInfoFile::WriteTextLines(Path(), lines), 0);
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nA\r\n");
  const QString elsewhere = mDir.filePath(QStringLiteral("elsewhere.txt"));
  QFile::remove(Path());
  ASSERT_TRUE(QFile::link(elsewhere, Path()));
  EXPECT_EQ(SampleInfoFile::WriteTextLines(Path(), lines), PlatformError::PathFileAccess);
  EXPECT_FALSE(QFile::exists(elsewhere)) << "nothing is written through the link";
}

// A take waits a moment for a lock another program holds while it takes or
// gives back (a few milliseconds), and else answers "none yet", changing
// nothing, to look again later.
TEST_F(SampleInfoFileTest, ATakeWaitsAMomentForTheLockAndElseAnswersNoneYet) {
  const QByteArray content = "[Samples]\r\nSample ID\r\nA\r\nB\r\n";
  Write(content);
  const CDescriptor other(::open(QFile::encodeName(LockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0);
  EXPECT_EQ(Take(), "-");
  EXPECT_EQ(mError, 0);
  EXPECT_EQ(mRecord, ERecord::NoneYet);
  EXPECT_EQ(Content(), content);
  EXPECT_EQ(Journals(), QStringList());
  TestClock().Schedule(100, [&other] { ::flock(other.Get(), LOCK_UN); });
  EXPECT_EQ(Take(), "7|A||10") << "a lock let go within a tenth of a second";
}

// A program ended while it held records: the next take, or the next
// give-back, of another program gives them back first, without a start
// of the workbench in between.
TEST_F(SampleInfoFileTest, ATakeOrAGiveBackFirstGivesBackWhatAnEndedProgramHeld) {
  Write("[Samples]\r\nSample ID\r\nA\r\nB\r\n");
  ASSERT_NO_FATAL_FAILURE(KilledHolding());
  EXPECT_EQ(Take(), "7|A||10");
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nB\r\n");
  SampleInfoFile::ItemHolds(Path(), mTaken);

  const QByteArray records = "[Samples]\r\nSample ID\r\nC\r\nD\r\nE\r\n";
  Write(records);
  ASSERT_EQ(Take(), "7|C||10");
  ASSERT_NO_FATAL_FAILURE(KilledHolding());
  bool returned = false;
  EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), mTaken, returned), 0);
  EXPECT_TRUE(returned);
  EXPECT_EQ(Content(), records);
  EXPECT_EQ(Journals(), QStringList());
}

// A program makes its owner file and locks it while it holds the file's
// lock; a workbench that starts meanwhile and looks for what ended
// programs held changes nothing until it holds that lock, so that the
// record of the program, killed afterwards, still comes back.
TEST_F(SampleInfoFileTest, AStartThatLooksWhileAProgramMakesItsOwnerFileLeavesItBe) {
  const QByteArray records = "[Samples]\r\nSample ID\r\nA\r\nB\r\n";
  Write(records);
  const auto helper = Helper({"owner", Path()});
  ASSERT_NO_FATAL_FAILURE(ReachesItsStop(*helper));
  EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
  helper->write("go\n");
  ASSERT_NO_FATAL_FAILURE(ReachesItsStop(*helper));
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nB\r\n");
  helper->kill();
  ASSERT_TRUE(helper->waitForFinished(30000));
  EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
  EXPECT_EQ(Content(), records);
  EXPECT_EQ(Journals(), QStringList());
}

// A program the system ends while its journal notes a record on its way
// in or out of the file lets go of its lock on the file a moment before
// its owner file. Another program that takes in that moment finds the
// change unfinished and waits, changing nothing; once the program has
// ended, the file still tells whether its change was made, and the record
// is taken once: neither twice (a take noted, the file as it was) nor
// never (a give-back noted, the file as it was, then changed by the take).
// So also when another program took and gave back a record between the
// ending program's take and its give-back, naming its own journal in the
// lock file: the give-back names the ending program's journal there again.
TEST_F(SampleInfoFileTest, AChangeOfAProgramThatIsEndingIsSettledBeforeTheFileChangesAgain) {
  const QByteArray records = "[Samples]\r\nSample ID\r\nA\r\nB\r\nC\r\n";
  const struct {
    const char* Meaning;
    QStringList Killed;  // a program killed before, holding the first record
    QStringList Dying;   // work and step of the program that is ending
    bool OtherTakesBetween = false;
  } cases[] = {
      {"a take noted, the file as it was", {}, {"take", "kept"}},
      {"a take whose record left the file, the journal not told", {}, {"take", "changed"}},
      {"a give-back noted, the file as it was", {}, {"giveback", "kept"}},
      {"a give-back whose record is back, the journal not told", {}, {"giveback", "changed"}},
      {"a start giving back what a killed program held, noted", {"take", "held"}, {"recover", "kept"}},
      {"a start that gave it back, the journal not told", {"take", "held"}, {"recover", "changed"}},
      {"a give-back noted after another program's take and give-back", {}, {"giveback", "kept"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    Write(records);
    if (!c.Killed.isEmpty()) ASSERT_NO_FATAL_FAILURE(KilledHolding(c.Killed));
    const QStringList between = c.OtherTakesBetween ? QStringList{"1", "wait"} : QStringList();
    const auto dying = Helper(QStringList{"dying", Path()} + c.Dying + between);
    ASSERT_NO_FATAL_FAILURE(ReachesItsStop(*dying));
    if (c.OtherTakesBetween) {
      ASSERT_EQ(Take(), "7|B||10");
      bool returned = false;
      ASSERT_EQ(SampleInfoFile::ReturnRecord(Path(), mTaken, returned), 0);
      ASSERT_TRUE(returned);
      dying->write("go\n");
      ASSERT_NO_FATAL_FAILURE(ReachesItsStop(*dying));
    }
    const QByteArray during = Content();
    EXPECT_EQ(Take(), "-");
    EXPECT_EQ(mError, 0);
    EXPECT_EQ(mRecord, ERecord::NoneYet);
    EXPECT_EQ(Content(), during) << "nothing changes while the change is not finished";
    dying->kill();
    ASSERT_TRUE(dying->waitForFinished(30000));
    EXPECT_EQ(Take(), "7|A||10");
    SampleInfoFile::ItemHolds(Path(), mTaken);
    EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
    EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nB\r\nC\r\n") << "A is taken once, and only once";
    EXPECT_EQ(Journals(), QStringList());
    QFile::remove(Path());
  }
}

// A program that is ending (its lock on the file let go, its owner file
// not yet) has noted a take, the file as it was; beside it lies the
// journal of a program that ended holding a record. A take, a give-back
// and a start's give-back of what ended programs held that look meanwhile
// change nothing: the take answers "none yet", the give-backs fail, naming
// the ending program's journal, and none gives back the ended program's
// record, which would change the file before the ending program's change
// is settled. Once it has ended, every record is in the file once.
TEST_F(SampleInfoFileTest, ALookBesideAnEndingProgramsUnfinishedChangeChangesNothing) {
  enum class ECall { Take, GiveBack, Start };
  const struct {
    const char* Meaning;
    ECall Call;
  } calls[] = {{"a take", ECall::Take}, {"a give-back", ECall::GiveBack}, {"a start's give-back", ECall::Start}};
  for (const auto& [meaning, call] : calls) {
    SCOPED_TRACE(meaning);
    Write("[Samples]\r\nSample ID\r\nA\r\nB\r\nC\r\n");
    ASSERT_EQ(Take(), "7|A||10");
    const SampleInfoFile::STakenRecord own = mTaken;
    const auto dying = Helper({"dying", Path(), "take", "kept"});
    ASSERT_NO_FATAL_FAILURE(ReachesItsStop(*dying));
    HeldRecords::SEntry ended;
    ended.Header = QStringLiteral("[Samples]");
    ended.Captions = "Sample ID";
    ended.Line = "Z";
    const QString endedJournal = Beside(QStringLiteral(".SampleInfo.Held.ended-1-z"));
    for (const auto& [name, text] : {std::pair{endedJournal, HeldRecords::JournalText({ended})},
                                     std::pair{QString(endedJournal + QStringLiteral(".Owner")), QByteArray()}}) {
      QFile file(name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(text);
    }
    const QByteArray during = Content();
    const QRegularExpression unfinished(QLatin1Char('^') + QRegularExpression::escape(Beside(".SampleInfo.Held.")) +
                                        "[^/]+: another program's change of the file is not finished$");
    CErrorService::SetContext(QString());
    bool returned = false;
    switch (call) {
      case ECall::Take:
        EXPECT_EQ(Take(), "-");
        EXPECT_EQ(mError, 0);
        EXPECT_EQ(mRecord, ERecord::NoneYet);
        break;
      case ECall::GiveBack:
        EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), own, returned), PlatformError::PathFileAccess);
        break;
      case ECall::Start: EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), PlatformError::PathFileAccess); break;
    }
    if (call != ECall::Take) {
      EXPECT_TRUE(unfinished.match(CErrorService::Context()).hasMatch()) << qPrintable(CErrorService::Context());
      EXPECT_FALSE(CErrorService::Context().startsWith(endedJournal));
    }
    EXPECT_FALSE(returned);
    EXPECT_EQ(Content(), during) << "nothing changes while the change is not finished";
    dying->kill();
    ASSERT_TRUE(dying->waitForFinished(30000));
    EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), own, returned), 0);
    EXPECT_TRUE(returned);
    EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nA\r\nZ\r\nB\r\nC\r\n") << "each record once";
    EXPECT_EQ(Journals(), QStringList());
    QFile::remove(Path());
  }
}

// Takers ended by the system one after the other, each at another step of
// a take or a give-back and each freeing its lock on the file before its
// owner file, while another one takes in that moment, beside a writer that
// keeps adding records and takers that keep some: every record the writer
// wrote is held by one program or in the file, never in both and never in
// neither.
TEST_F(SampleInfoFileTest, TakersEndedInQuickSuccessionNeitherDoubleNorLoseARecord) {
  QByteArray first = "[Samples]\r\nSample ID\r\n";
  for (int i = 1; i <= 20; ++i) first += "R" + QByteArray::number(i).rightJustified(5, '0') + "\r\n";
  Write(first);
  auto writer = Helper({"write", Path(), "21", "4"});
  const QList<QStringList> stops = {{"take", "read"},       {"take", "kept"},      {"take", "changed"},
                                    {"giveback", "read"},   {"giveback", "kept"},  {"giveback", "changed"},
                                    {"take", "held", "2"},  {"recover", "kept"},   {"take", "kept", "3"},
                                    {"recover", "changed"}, {"giveback", "kept"},  {"take", "changed", "2"}};
  QStringList kept;
  const auto keep = [&kept](QProcess& pTaker) {
    for (const QByteArray& line : pTaker.readAllStandardOutput().split('\n'))
      if (line.startsWith("kept ")) kept << QString::fromLatin1(line.mid(5));
  };
  // Killed, unless it has ended already (nothing left to give back).
  const auto end = [](std::unique_ptr<QProcess>& pProgram) {
    pProgram->kill();
    pProgram->waitForFinished(30000);
    ASSERT_EQ(pProgram->state(), QProcess::NotRunning);
    pProgram.reset();
  };
  for (int round = 0; round < 36; ++round) {
    SCOPED_TRACE(round);
    auto ending = Helper(QStringList{"dying", Path()} + stops[round % stops.size()]);
    if (ending->waitForReadyRead(30000)) {
      ASSERT_EQ(ending->readLine().trimmed(), "at");
    } else {
      ending->waitForFinished(30000);
      ASSERT_EQ(ending->state(), QProcess::NotRunning);
      ASSERT_EQ(ending->exitCode(), 3) << ending->readAllStandardError().constData();
    }
    // A take in the moment the lock is free and the owner file not yet.
    if (Take() != "-") {
      kept << mTaken.Text;
      SampleInfoFile::ItemHolds(Path(), mTaken);
    }
    ASSERT_EQ(mError, 0);
    ASSERT_NO_FATAL_FAILURE(end(ending));
    if (round % 3 == 2) {
      const auto taker = Helper({"take", Path(), "2", "3"});
      ASSERT_TRUE(taker->waitForFinished(60000));
      EXPECT_EQ(taker->exitCode(), 0) << taker->readAllStandardError().constData();
      keep(*taker);
    }
  }
  ASSERT_NO_FATAL_FAILURE(end(writer));
  for (int look = 0; look < 10 && !Journals().isEmpty(); ++look)
    ASSERT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
  EXPECT_EQ(Journals(), QStringList());
  QStringList all = kept;
  for (const QString& line : QString::fromLatin1(Content()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    if (line.startsWith(QLatin1Char('R'))) all << line;
  all.sort();
  ASSERT_FALSE(all.isEmpty());
  const int last = all.last().mid(1).toInt();
  QStringList expected;
  for (int i = 1; i <= last; ++i) expected << QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
  EXPECT_EQ(all, expected) << "each record once, up to the last one written";
  EXPECT_GT(kept.size(), 10);
}

// A let-go that cannot replace the journal (no file can be made beside
// it) ends the entries it drops in place, a word each; a program killed at
// any flush of that change leaves the journal readable, and every record
// no item holds comes back once, the others never.
TEST_F(SampleInfoFileTest, AKillDuringALetGoInPlaceLosesNoOtherRecord) {
  const QByteArray records = "[Samples]\r\nSample ID\r\nA\r\nB\r\nC\r\nD\r\n";
  const struct {
    const char* Meaning;
    int StopAtFlush;
    const char* Left;
  } cases[] = {
      {"killed once the first entry has ended, before the second let-go", 1, "B\r\nC\r\nD\r\n"},
      {"killed once the second entry has ended", 2, "C\r\nD\r\n"},
      {"killed once both let-gos are made", 0, "C\r\nD\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    Write(records);
    const auto helper = Helper({"letgo", Path(), QString::number(c.StopAtFlush)});
    ASSERT_TRUE(helper->waitForReadyRead(30000)) << helper->readAllStandardError().constData();
    ASSERT_EQ(helper->readLine().trimmed(), c.StopAtFlush > 0 ? "at" : "done");
    helper->kill();
    ASSERT_TRUE(helper->waitForFinished(30000));
    EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
    EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\n" + QByteArray(c.Left))
        << "what no item holds comes back once; what one holds, never";
    EXPECT_EQ(Journals(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(Beside(QStringLiteral(".SampleInfo.Damaged")))) << "nothing was set aside";
    QFile::remove(Path());
  }
}

// What lies beside the file under a journal's name, which no program
// wrote, costs a take nothing once its owner file is free: a journal that
// is no journal, one larger than a program writes (a sparse one of 5 GB
// among them) and an owner file that holds something are set aside
// unread, as they are, into a folder of their own for the store's
// administrator, each named in the error panel; a journal without an owner
// file stays unread where it is. What an ended program held beside them
// comes back.
TEST_F(SampleInfoFileTest, WhatNoProgramWroteBesideTheFileIsSetAsideUnread) {
  Write("[Samples]\r\nSample ID\r\nA\r\nB\r\n");
  ASSERT_NO_FATAL_FAILURE(KilledHolding());
  HeldRecords::SEntry other;
  other.Header = QStringLiteral("[Samples]");
  other.Captions = "Sample ID";
  other.Line = "Z";
  const struct {
    const char* Stem;
    QByteArray Journal;
    qint64 Sparse;  // the journal's size, as a hole, in place of its bytes
    QByteArray Owner;
    bool HasOwner = true;
  } damaged[] = {
      {"no-journal", "no journal of held records\n", 0, ""},
      {"too-large", QByteArray(HeldRecords::kJournalLimit + 1, 'x'), 0, ""},
      {"sparse", "", qint64(5) << 30, ""},
      {"full-owner", HeldRecords::JournalText({other}), 0, "not empty"},
      {"without-owner", HeldRecords::JournalText({other}), 0, "", false},
  };
  for (const auto& d : damaged) {
    const QString journal = Beside(QStringLiteral(".SampleInfo.Held.") + QLatin1String(d.Stem));
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(d.Journal);
    if (d.Sparse > 0) ASSERT_EQ(::ftruncate(file.handle(), d.Sparse), 0);
    file.close();
    if (!d.HasOwner) continue;
    QFile owner(journal + QStringLiteral(".Owner"));
    ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
    owner.write(d.Owner);
  }
  const int64_t mark = CAppServices::PanelMark();
  EXPECT_EQ(Take(), "7|A||10");
  EXPECT_EQ(mError, 0);
  SampleInfoFile::ItemHolds(Path(), mTaken);
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nB\r\n") << "Z is no program's record";
  const QString aside = Beside(QStringLiteral(".SampleInfo.Damaged"));
  const QString named = CAppServices::ErrorsSince(mark).join(QLatin1Char('\n'));
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.Stem);
    const QString name = QStringLiteral(".SampleInfo.Held.") + QLatin1String(d.Stem);
    const QString journal = d.HasOwner ? QDir(aside).filePath(name) : Beside(name);
    const QFileInfo kept(journal);
    EXPECT_EQ(kept.size(), d.Sparse > 0 ? d.Sparse : d.Journal.size());
    QFile file(journal);
    if (d.Sparse == 0 && file.open(QIODevice::ReadOnly)) EXPECT_EQ(file.readAll(), d.Journal);
    EXPECT_EQ(QFileInfo::exists(journal + QStringLiteral(".Owner")), d.HasOwner);
    EXPECT_EQ(named.contains(journal), d.HasOwner) << qPrintable(named);
    EXPECT_EQ(named.contains(journal + QStringLiteral(".Owner")), d.HasOwner);
  }
  EXPECT_EQ(Journals(), QStringList({".SampleInfo.Held.without-owner"}));
}
}  // namespace
