// What programs that take from "SampleInfo.Txt" keep beside it, met where
// a take and a give-back meet it: thousands of files a member planted
// there, a journal that would outgrow what a journal keeps, a name already
// taken among the files set aside, a journal that can no longer be written
// while what an ended program held goes back, a file that keeps changing
// meanwhile, and the file an ended program noted as about to hold a
// record's item, which the account giving back may not read, or which an
// earlier version noted.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "SamplePrepTestSupport.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvbase/testsupport/FullDisk.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "kvbase/testsupport/TestClock.h"
#include "platform/KeptCopies.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"
#include "platform/testsupport/FolderSyncs.h"
#include "platform/testsupport/OtherAccount.h"
#include "sampleprep/HeldRecords.h"
#include "sampleprep/SampleInfoFile.h"

namespace {
using SampleInfoFile::ERecord;
using SampleInfoFile::EStep;
using SampleInfoFile::EWork;

// The most journals one look examines beyond the one the lock file names.
constexpr int kJournalsALook = 64;

class HeldRecordsTest : public ::testing::Test {
 protected:
  void TearDown() override { SampleInfoFile::SetStepHook({}); }

  QString Path() const { return SampleInfoFile::Path(mDir.path()); }
  QString Beside(const QString& pName) const { return mDir.filePath(pName); }
  QString Aside(const QString& pName = QString()) const {
    return Beside(QStringLiteral(".SampleInfo.Damaged/") + pName);
  }
  void Put(const QString& pPath, const QByteArray& pBytes) const {
    QFile file(pPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(pPath);
    file.write(pBytes);
  }
  QByteArray Content() const {
    QFile file(Path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<gone>");
  }
  // Takes one sample record; its id, or "-" when there was none. An item
  // holds it unless pHeld is false.
  QString Take(bool pHeld = true) {
    CParamSet info;
    CParamSet record;
    record.Add(CParamDef::Make("SampleID", 4, "Sample ID", "", 1, "", "", "", true, 3000, 0), Variant("S"));
    mError = SampleInfoFile::ReadSampleInfoRecord(Path(), QStringLiteral("[Samples]"), record, info, mRecord, {},
                                                  &mTaken);
    if (info.Count() == 0) return QStringLiteral("-");
    if (pHeld) SampleInfoFile::ItemHolds(Path(), mTaken);
    return info.ValueOf(QStringLiteral("SampleID")).ToString();
  }
  // The journals of held records beside the file, and their owner files.
  QStringList Journals() const {
    return QDir(mDir.path()).entryList({QStringLiteral(".SampleInfo.Held.*")}, QDir::Files | QDir::Hidden);
  }
  // The helper program with pArgs, stopped where they say ("at"), or
  // ended on its own: whether it stopped.
  static bool Stopped(QProcess& pHelper, const QStringList& pArgs) {
    pHelper.start(QStringLiteral(TEST_HELPER), pArgs);
    EXPECT_TRUE(pHelper.waitForStarted(30000));
    const bool stopped = pHelper.waitForReadyRead(30000) && pHelper.readLine().trimmed() == "at";
    if (!stopped) {
      pHelper.waitForFinished(30000);
      EXPECT_EQ(pHelper.state(), QProcess::NotRunning) << pHelper.readAllStandardError().constData();
    }
    return stopped;
  }
  static void Kill(QProcess& pHelper) {
    pHelper.kill();
    ASSERT_TRUE(pHelper.waitForFinished(30000));
  }
  // A program that took the first record of the file and was killed before
  // an item held it.
  void KilledHolding() {
    QProcess helper;
    ASSERT_TRUE(Stopped(helper, {"hold", Path(), "take", "held"}));
    Kill(helper);
  }

  // The journal pStem of a program that ended holding the record "A" as
  // held, its item about to go into the file pInto notes.
  void EndedHolding(const QString& pStem, const QByteArray& pInto) const {
    HeldRecords::SEntry entry;
    entry.Id = 1;
    entry.Header = QStringLiteral("[Samples]");
    entry.Captions = "Sample ID";
    entry.Line = "A";
    ASSERT_TRUE(SafeFile::SPublished::FromText(pInto, entry.Into));
    const QString journal = Beside(QStringLiteral(".SampleInfo.Held.") + pStem);
    ASSERT_NO_FATAL_FAILURE(Put(journal, HeldRecords::JournalText({entry})));
    ASSERT_NO_FATAL_FAILURE(Put(journal + QStringLiteral(".Owner"), QByteArray()));
  }

  QTemporaryDir mDir;
  int32_t mError = 0;
  ERecord mRecord = ERecord::NoneYet;
  SampleInfoFile::STakenRecord mTaken;
};

// A program ended once it had noted the crash copy as about to hold a
// record's item. The crash copy, at its name or kept under another beside
// it, holds it, but the account that gives back may not read it: the
// record is neither given back nor let go, and the error panel names it
// with the file and why. The account that can read the file lets it go.
TEST_F(HeldRecordsTest, ARecordWhoseNotedFileCannotBeReadStaysAndIsNamedWithWhy) {
  if (!COtherAccount::Possible()) GTEST_SKIP() << "no other account to give back as";
  const QString temp = Beside(QStringLiteral("Temp"));
  ASSERT_TRUE(QDir().mkpath(temp));
  ASSERT_TRUE(QFile::setPermissions(mDir.path(), QFileDevice::Permissions(0x7777)));
  const QByteArray file = "[Samples]\r\nSample ID\r\nB\r\n";
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept under another name" : "at its name");
    ASSERT_NO_FATAL_FAILURE(Put(Path(), file));
    const QString copy = temp + QStringLiteral("/TempData_lab1.res");
    SafeFile::SPublished noted;
    {
      const SafeFile::CPublishWatch watch([&](const SafeFile::SPublished& pPublished) { noted = pPublished; });
      ASSERT_EQ(SafeFile::Replace(copy, "the item's points", SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared), 0);
    }
    noted.KeptIn(mDir.path());
    const QString holding = kept ? KeptCopies::Name(copy, QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), 1) : copy;
    if (kept) ASSERT_TRUE(QFile::rename(copy, holding));
    ASSERT_TRUE(QFile::setPermissions(holding, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_NO_FATAL_FAILURE(EndedHolding(kept ? QStringLiteral("kept-1-a") : QStringLiteral("named-1-a"), noted.Text()));
    const int64_t mark = CAppServices::PanelMark();
    {
      const CReadOnlyFolder asAnother(temp, 0755);
      EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
    }
    EXPECT_EQ(Content(), file) << "not given back";
    EXPECT_EQ(Journals().size(), 2) << "not let go";
    const QString named = CAppServices::ErrorsSince(mark).join(QLatin1Char('\n'));
    EXPECT_TRUE(named.contains(QStringLiteral("\"A\" (") + holding + QStringLiteral(": ") +
                               QString::fromLocal8Bit(std::strerror(EACCES)) + QLatin1Char(')')))
        << qPrintable(named);
    EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
    EXPECT_EQ(Content(), file) << "held by the file";
    EXPECT_EQ(Journals(), QStringList()) << "let go";
    ASSERT_TRUE(QFile::remove(holding));
  }
}

// A journal an earlier version wrote notes the file about to hold a held
// record's item by its device, inode and path: it is read, and what the
// file at that path holds decides, whichever file it is (here another of
// the same bytes, which the noted inode is not): the record is let go;
// given back where the file holds other bytes.
TEST_F(HeldRecordsTest, AJournalAnEarlierVersionWroteIsDecidedByWhatItsNotedFileHolds) {
  const QByteArray points = QByteArray(5000, 'p') + "the item's points";
  const QString copy = Beside(QStringLiteral("TempData_lab1.res"));
  const QByteArray tail = QCryptographicHash::hash(points.right(SafeFile::kTailBytes), QCryptographicHash::Sha256);
  const QByteArray earlier = "2049 1234 " + QByteArray::number(points.size()) + ' ' + tail.toHex() + ' ' +
                             QFile::encodeName(copy).toHex();
  for (const bool holds : {true, false}) {
    SCOPED_TRACE(holds ? "the file holds the item" : "the file holds other bytes");
    const QByteArray file = "[Samples]\r\nSample ID\r\nB\r\n";
    ASSERT_NO_FATAL_FAILURE(Put(Path(), file));
    ASSERT_NO_FATAL_FAILURE(Put(copy, holds ? points : QByteArray(points).replace('p', 'q')));
    ASSERT_NO_FATAL_FAILURE(EndedHolding(holds ? QStringLiteral("held-1-a") : QStringLiteral("other-1-a"), earlier));
    EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
    EXPECT_EQ(Content(), holds ? file : "[Samples]\r\nSample ID\r\nA\r\nB\r\n");
    EXPECT_EQ(Journals(), QStringList());
  }
}

// A member plants 20,000 journals no program wrote beside the file, their
// owner files free as an ended program's. A take still takes at once and
// each one sets aside at most a few dozen of them with their owner files,
// each named in the error panel; what a program that ended held, its
// journal among the planted ones, comes back within the takes that follow.
TEST_F(HeldRecordsTest, ATakeBesideTwentyThousandPlantedJournalsTakesAtOnceAndExaminesAFewDozen) {
  QByteArray records = "[Samples]\r\nSample ID\r\nA\r\nB\r\n";
  for (int i = 1; i <= 400; ++i) records += "R" + QByteArray::number(i) + "\r\n";
  Put(Path(), records);
  // It holds A while this program takes B, and ends afterwards: the lock
  // file names this program's journal, not its own.
  QProcess holder;
  ASSERT_TRUE(Stopped(holder, {"hold", Path(), "take", "held"}));
  ASSERT_EQ(Take(), "B");
  ASSERT_NO_FATAL_FAILURE(Kill(holder));
  for (int i = 0; i < 20000; ++i) {
    const QString journal = Beside(QStringLiteral(".SampleInfo.Held.planted-%1").arg(i));
    ASSERT_NO_FATAL_FAILURE(Put(journal, "not a journal\n"));
    ASSERT_NO_FATAL_FAILURE(Put(journal + QStringLiteral(".Owner"), QByteArray()));
  }
  QStringList named;
  int takes = 0;
  for (bool back = false; !back && takes < 400; ++takes) {
    SCOPED_TRACE(takes);
    const int64_t mark = CAppServices::PanelMark();
    const int64_t now = TestClock().NowMs();
    const QString taken = Take();
    ASSERT_EQ(mError, 0);
    ASSERT_EQ(mRecord, ERecord::Taken);
    EXPECT_EQ(TestClock().NowMs(), now) << "a take waits for nothing";
    const QStringList setAside = SetAsideSince(mark);
    EXPECT_GT(setAside.size(), 0);
    EXPECT_LE(setAside.size(), 2 * kJournalsALook);
    named += setAside;
    back = taken == QLatin1String("A");
  }
  EXPECT_LT(takes, 400) << "the ended program's record came back";
  QStringList inAside;
  for (const QString& name : QDir(Aside()).entryList(QDir::Files | QDir::Hidden)) inAside << Aside(name);
  EXPECT_EQ(QSet<QString>(named.begin(), named.end()), QSet<QString>(inAside.begin(), inAside.end()));
  EXPECT_EQ(named.size(), inAside.size()) << "each file set aside is named once";
}

// A journal keeps no more than a megabyte of held records: the take of a
// record that would make it larger fails, naming the journal, and the
// record stays in the file. A program that ends holding what its journal
// kept gives back every record after it ended: none is set aside with a
// journal that grew past what a journal keeps.
TEST_F(HeldRecordsTest, ATakeBeyondWhatAJournalKeepsFailsAndTheRecordStaysInTheFile) {
  const QByteArray comment(600 * 1024, 'c');
  const QByteArray records = "[Samples]\r\nSample ID\tComment\r\nA\t" + comment + "\r\nB\t" + comment + "\r\n";
  Put(Path(), records);
  ASSERT_EQ(Take(false), "A");
  const SampleInfoFile::STakenRecord first = mTaken;
  CErrorService::SetContext(QString());
  EXPECT_EQ(Take(false), "-");
  EXPECT_EQ(mError, PlatformError::DeviceIO);
  EXPECT_TRUE(CErrorService::Context().startsWith(Beside(QStringLiteral(".SampleInfo.Held."))));
  EXPECT_TRUE(CErrorService::Context().endsWith(QStringLiteral(": more held records than a journal keeps")))
      << qPrintable(CErrorService::Context());
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\tComment\r\nB\t" + comment + "\r\n");
  bool returned = false;
  ASSERT_EQ(SampleInfoFile::ReturnRecord(Path(), first, returned), 0);
  ASSERT_TRUE(returned);

  QProcess helper;
  if (Stopped(helper, {"hold", Path(), "take", "held", "2"})) {
    ADD_FAILURE() << "the program held both records";
    ASSERT_NO_FATAL_FAILURE(Kill(helper));
  }
  EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
  EXPECT_EQ(Content(), records);
  EXPECT_EQ(Journals(), QStringList());
  EXPECT_FALSE(QFileInfo::exists(Aside()));
}

// A journal no program wrote is set aside under its own name, or, where
// the folder of damaged ones has a file of that name or of its owner
// file's, under another one that the journal and its owner file share:
// nothing there is replaced, and nothing stays beside the file.
TEST_F(HeldRecordsTest, ASetAsideNameAlreadyTakenIsSteppedPast) {
  const QString journal = QStringLiteral(".SampleInfo.Held.planted");
  const QString owner = journal + QStringLiteral(".Owner");
  const struct {
    const char* Meaning;
    QStringList Taken;
  } cases[] = {
      {"a journal and its owner file set aside before", {journal, owner}},
      {"an owner file alone", {owner}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    Put(Path(), "[Samples]\r\nSample ID\r\nA\r\n");
    ASSERT_TRUE(QDir().mkpath(Aside()));
    for (const QString& name : c.Taken) ASSERT_NO_FATAL_FAILURE(Put(Aside(name), "set aside before"));
    ASSERT_NO_FATAL_FAILURE(Put(Beside(journal), "not a journal\n"));
    ASSERT_NO_FATAL_FAILURE(Put(Beside(owner), QByteArray()));
    const int64_t mark = CAppServices::PanelMark();
    EXPECT_EQ(Take(), "A");
    EXPECT_FALSE(QFileInfo::exists(Beside(journal)));
    EXPECT_FALSE(QFileInfo::exists(Beside(owner)));
    for (const QString& name : c.Taken) {
      QFile before(Aside(name));
      EXPECT_TRUE(before.open(QIODevice::ReadOnly) && before.readAll() == "set aside before") << qPrintable(name);
    }
    const QStringList named = SetAsideSince(mark);
    ASSERT_EQ(named.size(), 2);
    const QString stepped = named[0];
    EXPECT_TRUE(stepped.startsWith(Aside(journal + QLatin1Char('-')))) << qPrintable(stepped);
    EXPECT_EQ(named[1], stepped + QStringLiteral(".Owner"));
    QFile moved(stepped);
    EXPECT_TRUE(moved.open(QIODevice::ReadOnly) && moved.readAll() == "not a journal\n");
    EXPECT_EQ(QDir(Aside()).entryList(QDir::Files | QDir::Hidden).size(), c.Taken.size() + 2);
    ASSERT_TRUE(QDir(Aside()).removeRecursively());
  }
}

// The journal of a program that ended can no longer be written while the
// record it held goes back (a full disk, here one that takes the file's
// few lines but no journal): before the record goes back, after the file
// changed under the give-back, so that the journal notes it on its way
// back as the file was; or once it is back. Either way every record is
// taken once: one that may be on its way holds the take back, which fails,
// naming the journal, and changes nothing, and it goes back at the next
// take; one that is back is not given back again.
TEST_F(HeldRecordsTest, AJournalThatCannotBeWrittenWhileARecordGoesBackLosesItNorGivesItTwice) {
  const struct {
    const char* Meaning;
    EStep Full;  // from this step of the give-back on the disk is full
    QStringList Taken;
  } cases[] = {
      {"on its way back, the file changed meanwhile", EStep::Kept, {"-", "A", "B", "C"}},
      {"back", EStep::Changed, {"A", "B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    Put(Path(), "[Samples]\r\nSample ID\r\nA\r\nB\r\n");
    ASSERT_NO_FATAL_FAILURE(KilledHolding());
    std::optional<CFullDisk> full;
    SampleInfoFile::SetStepHook([&](EWork pWork, EStep pStep) {
      if (pWork == EWork::Recovery && pStep == c.Full && !full) {
        if (pStep == EStep::Kept) {
          QFile file(Path());
          ASSERT_TRUE(file.open(QIODevice::Append));
          file.write("C\r\n");
        }
        full.emplace(48);
      }
      // This program's own journal is written again.
      if (pWork == EWork::Take) full.reset();
    });
    CErrorService::SetContext(QString());
    QStringList taken{Take()};
    full.reset();
    SampleInfoFile::SetStepHook({});
    if (mError != 0)
      EXPECT_TRUE(CErrorService::Context().startsWith(Beside(QStringLiteral(".SampleInfo.Held."))))
          << mError << " " << qPrintable(CErrorService::Context());
    while (QFileInfo::exists(Path()) && taken.size() < 10) taken << Take();
    EXPECT_EQ(taken, c.Taken);
    EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0);
    EXPECT_FALSE(QFileInfo::exists(Path())) << "nothing came back twice";
    EXPECT_EQ(Journals(), QStringList());
  }
}

// Another program keeps changing the file while what an ended program held
// goes back: the record stays held, and the take that looked answers "none
// yet", a give-back fails, both changing nothing; the record goes back
// first once the file holds still.
TEST_F(HeldRecordsTest, AFileThatKeepsChangingWhileARecordGoesBackHoldsTheTakeBack) {
  enum class EWhat { Take, GiveBack };
  for (const EWhat what : {EWhat::Take, EWhat::GiveBack}) {
    SCOPED_TRACE(what == EWhat::Take ? "a take" : "a give-back");
    Put(Path(), "[Samples]\r\nSample ID\r\nA\r\nB\r\nC\r\n");
    ASSERT_EQ(Take(false), "A");
    const SampleInfoFile::STakenRecord own = mTaken;
    ASSERT_NO_FATAL_FAILURE(KilledHolding());
    QByteArray appended;
    SampleInfoFile::SetStepHook([&](EWork pWork, EStep pStep) {
      if (pWork != EWork::Recovery || pStep != EStep::Kept) return;
      QFile file(Path());
      ASSERT_TRUE(file.open(QIODevice::Append));
      file.write("X\r\n");
      appended += "X\r\n";
    });
    bool returned = false;
    CErrorService::SetContext(QString());
    if (what == EWhat::Take) {
      EXPECT_EQ(Take(), "-");
      EXPECT_EQ(mError, 0);
      EXPECT_EQ(mRecord, ERecord::NoneYet);
    } else {
      EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), own, returned), PlatformError::PathFileAccess);
      EXPECT_FALSE(returned);
      EXPECT_EQ(CErrorService::Context(), Path() + QStringLiteral(": another program kept changing the file"));
    }
    SampleInfoFile::SetStepHook({});
    EXPECT_FALSE(appended.isEmpty());
    EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nC\r\n" + appended);
    EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), own, returned), 0);
    EXPECT_TRUE(returned);
    EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nA\r\nB\r\nC\r\n" + appended);
    EXPECT_EQ(Journals(), QStringList());
  }
}

// Each name a take, a let-go and a give-back make or remove beside the file
// reaches the disk before the step answers: the lock file, the owner file
// and the journal before the file changes, the file's new content, the
// journal's and its owner file's removal once an item holds the record,
// the file's removal with its last record and its making again as a record
// comes back, so that a power failure leaves no step undone that a later
// one relied on.
TEST_F(HeldRecordsTest, EachNameATakeALetGoAndAGiveBackChangeReachesTheDisk) {
  Put(Path(), "[Samples]\r\nSample ID\r\nA\r\nB\r\n");
  const CFolderSyncs syncs;
  bool returned = false;
  const struct {
    const char* Step;
    std::function<void()> Do;
  } steps[] = {
      {"a take", [&] { EXPECT_EQ(Take(false), "A"); }},
      {"an item holds it", [&] { EXPECT_EQ(SampleInfoFile::ItemHolds(Path(), mTaken), 0); }},
      {"the last record taken", [&] { EXPECT_EQ(Take(false), "B"); }},
      {"it goes back", [&] { EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), mTaken, returned), 0); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Step);
    const int before = syncs.Count();
    step.Do();
    EXPECT_GT(syncs.Count(), before);
    EXPECT_EQ(syncs.Unsynced(mDir.path()), QStringList());
  }
  EXPECT_TRUE(returned);
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nB\r\n");
  EXPECT_EQ(Journals(), QStringList());
}
}  // namespace
