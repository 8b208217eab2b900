// What programs that take from "SampleInfo.Txt" keep beside it, met where
// a take and a give-back meet it: thousands of files a member planted
// there, a journal that would outgrow what a journal keeps, a name already
// taken among the files set aside, a journal that can no longer be written
// while what an ended program held goes back, a file that keeps changing
// meanwhile, the file an ended program noted as about to hold a record's
// item, which the account giving back may not read, or which an earlier
// version noted, and what another member of the store's group may do to a
// program's journal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "kvbase/CStringList.h"
#include "kvbase/testsupport/FullDisk.h"
#include "kvbase/testsupport/ReadOnlyFolder.h"
#include "kvbase/testsupport/SharedFolder.h"
#include "kvbase/testsupport/TestClock.h"
#include "platform/KeptCopies.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"
#include "platform/testsupport/FolderSyncs.h"
#include "platform/testsupport/OtherAccount.h"
#include "sampleprep/HeldRecords.h"
#include "sampleprep/SampleInfoFile.h"
#include "sampleprep/SamplePrepFct.h"
#include "services/ModAppFct.h"

namespace {
using SampleInfoFile::ERecord;
using SampleInfoFile::EStep;
using SampleInfoFile::EWork;

// The most journals one look examines beyond the one the lock file names.
constexpr int kJournalsALook = 64;

class HeldRecordsTest : public ::testing::Test {
 protected:
  void TearDown() override { SampleInfoFile::SetStepHook({}); }

  QString Path() const { return SampleInfoFile::Path(mFolder); }
  QString Beside(const QString& pName) const { return QDir(mFolder).filePath(pName); }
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
    return QDir(mFolder).entryList({QStringLiteral(".SampleInfo.Held.*")}, QDir::Files | QDir::Hidden);
  }
  // The path of the one journal beside the file (empty: none, or more).
  QString OwnJournal() const {
    QStringList journals = Journals();
    journals.removeIf([](const QString& pName) { return pName.endsWith(QLatin1String(".Owner")); });
    return journals.size() == 1 ? Beside(journals.first()) : QString();
  }
  // What another program that takes one record and keeps it says: "kept
  // <line>" (nothing where its take waited).
  QByteArray OtherTakes() const {
    QProcess other;
    other.start(QStringLiteral(TEST_HELPER), {"take", Path(), "1000000", "1"});
    if (!other.waitForFinished(30000)) {
      other.kill();
      other.waitForFinished(30000);
      ADD_FAILURE() << "the other program's take waits";
      return QByteArray();
    }
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().constData();
    return other.readAllStandardOutput();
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
  // The exchange folder.
  QString mFolder = mDir.path();
  int32_t mError = 0;
  ERecord mRecord = ERecord::NoneYet;
  SampleInfoFile::STakenRecord mTaken;
};

// Every journal a program writes reads back as it was written: an entry
// in each phase, the file it left or went back to noted (with its birth
// time or without) or none there, with the note of the file about to hold its item or without (a short
// one and one longer than any room), alone and all together, with the
// journal's room for a note and without; with an entry ended in place;
// with a note written in place into the room for a batch's entries, before
// its word says so (not in force yet) and after, also once some of them
// have ended. A journal an earlier version wrote reads as it did: without
// room for a note, or with a room in each held entry, a note written in
// place there. A room, or a birth time, no program writes is no journal.
TEST(HeldRecordsJournalTest, EveryJournalAProgramWritesReadsBackAsWritten) {
  using HeldRecords::EPhase;
  using HeldRecords::SEntry;
  const HeldRecords::SFileState file{true, 2049, 77, 40, QByteArray(32, '\x5a')};
  HeldRecords::SFileState born = file;
  born.Born = true;
  born.BirthSeconds = 1765000000;
  born.BirthNanoseconds = 1234;
  const SafeFile::SPublished note{QStringLiteral("/srv/tavrix/store/System/Temp/TempData_lab.res"), 5003,
                                  QByteArray(32, '\xab'), QStringLiteral("../../System/Temp/TempData_lab.res")};
  SafeFile::SPublished longNote = note;
  longNote.Path = QStringLiteral("System/Temp/") + QString(1000, QLatin1Char('p')) + QStringLiteral(".res");
  const struct {
    EPhase Phase;
    HeldRecords::SFileState Before;
  } phases[] = {{EPhase::Taking, file}, {EPhase::Taking, born}, {EPhase::Held, {}}, {EPhase::Returning, file},
                {EPhase::Returning, born}, {EPhase::Returning, {}}};
  QList<SEntry> all;
  for (const auto& phase : phases)
    for (const SafeFile::SPublished& into : {SafeFile::SPublished(), note, longNote}) {
      SEntry entry;
      entry.Id = quint64(all.size() + 1);
      entry.Phase = phase.Phase;
      entry.Before = phase.Before;
      entry.Header = QStringLiteral("[Samples]");
      entry.Captions = "Sample ID\tComment";
      entry.Line = "S" + QByteArray::number(entry.Id) + "\t5 \xc2\xb5l";
      entry.Into = into;
      all << entry;
    }
  constexpr qsizetype kRoom = 500;
  QList<SEntry> read;
  for (const qsizetype room : {qsizetype(0), kRoom}) {
    SCOPED_TRACE(room > 0 ? "with room" : "without room");
    for (const SEntry& entry : all)
      EXPECT_TRUE(HeldRecords::ReadJournal(HeldRecords::JournalText({entry}, room), read) &&
                  read == QList<SEntry>{entry})
          << qPrintable(HeldRecords::JournalText({entry}, room));
    const QByteArray text = HeldRecords::JournalText(all, room);
    EXPECT_TRUE(HeldRecords::ReadJournal(text, read) && read == all);
    for (qsizetype i = 0; i < all.size(); ++i) {
      QByteArray ended = text;
      ended.replace(ended.indexOf(QByteArray("\nentry " + QByteArray::number(all[i].Id) + ' ')) + 1, 5, "ended");
      QList<SEntry> rest = all;
      rest.removeAt(i);
      EXPECT_TRUE(HeldRecords::ReadJournal(ended, read) && read == rest) << "ended in place: " << all[i].Id;
    }
  }
  EXPECT_EQ(HeldRecords::JournalText(all, kRoom).size() - HeldRecords::JournalText(all).size(), kRoom + 31)
      << "one room for the journal";

  // A batch of held entries, 7 to 9 and 11, and one held since before.
  QList<SEntry> batch;
  for (const quint64 id : {3, 7, 8, 9, 11}) {
    SEntry held = all[6];
    held.Id = id;
    batch << held;
  }
  QByteArray inPlace = HeldRecords::JournalText(batch, kRoom);
  const qsizetype word = inPlace.lastIndexOf("\nroom\n") + 1;
  const QByteArray noted = "7-9,11 " + note.Text();
  inPlace.replace(word + 7, noted.size(), noted);
  EXPECT_TRUE(HeldRecords::ReadJournal(inPlace, read) && read == batch) << "the note not yet in force";
  inPlace.replace(word, 4, "into");
  QList<SEntry> intoIt = batch;
  for (qsizetype i = 1; i < intoIt.size(); ++i) intoIt[i].Into = note;
  EXPECT_TRUE(HeldRecords::ReadJournal(inPlace, read) && read == intoIt) << "the note written in place";
  inPlace.replace(inPlace.indexOf("\nentry 8 ") + 1, 5, "ended");
  intoIt.removeAt(2);
  EXPECT_TRUE(HeldRecords::ReadJournal(inPlace, read) && read == intoIt) << "one of its entries ended in place";
  EXPECT_TRUE(HeldRecords::ReadJournal(HeldRecords::JournalText(read), read) && read == intoIt) << "replaced";

  const QByteArray hash = file.Hash.toHex();
  const QByteArray earlierNote = "2049 1234 5003 " + note.Tail.toHex() + ' ' + note.Path.toUtf8().toHex();
  const QByteArray entryRoom = " room " + QByteArray(1024, ' ');
  QByteArray older = "Tavrix held records 1\n"
                     "entry 1 held 0 0 0 0 -\n[Samples]\nSample ID\nA\n"
                     "entry 2 held 0 0 0 0 - into " + earlierNote + "\n[Samples]\nSample ID\nB\n"
                     "entry 3 taking 1 2049 77 40 " + hash + "\n[Samples]\nSample ID\nC\n"
                     "entry 4 held 0 0 0 0 -" + entryRoom + "\n[Samples]\nSample ID\nD\n";
  ASSERT_TRUE(HeldRecords::ReadJournal(older, read));
  ASSERT_EQ(read.size(), 4);
  EXPECT_EQ(read[0].Into, SafeFile::SPublished());
  EXPECT_EQ(read[1].Into, (SafeFile::SPublished{note.Path, note.Size, note.Tail, QString()}));
  EXPECT_EQ(read[2].Phase, EPhase::Taking);
  EXPECT_EQ(read[2].Before, file);
  EXPECT_EQ(read[3].Into, SafeFile::SPublished());
  const qsizetype room = older.indexOf(entryRoom) + 1;
  older.replace(room + 5, note.Text().size(), note.Text());
  EXPECT_TRUE(HeldRecords::ReadJournal(older, read) && read.value(3).Into.Path.isEmpty()) << "not yet in force";
  older.replace(room, 4, "into");
  EXPECT_TRUE(HeldRecords::ReadJournal(older, read) && read.value(3).Into == note) << "an entry's room in force";

  const QByteArray blanks(1024, ' ');
  const QByteArray roomEntry = "ended 0 held 0 0 0 0 -\n";
  const QByteArray taking = "entry 1 taking 1 2049 77 40 " + hash + "\n[Samples]\nSample ID\nA\n";
  const QByteArray births = "ended 18446744073709551615 held 0 0 0 0 -\nborn\n-\n";
  for (const QByteArray& planted :
       {QByteArray("entry 1 taking 1 2049 77 40 " + hash + " room " + blanks + "\n[Samples]\nSample ID\nA"),
        QByteArray("entry 1 held 0 0 0 0 - room " + blanks.mid(1) + "\n[Samples]\nSample ID\nA"),
        QByteArray("entry 1 held 0 0 0 0 - lots " + blanks + "\n[Samples]\nSample ID\nA"),
        QByteArray(roomEntry + "into\n-\n1-2 not a note" + blanks),
        QByteArray(roomEntry + "into\n-\n2-1 " + note.Text() + blanks),
        QByteArray(roomEntry + "into\n-\n" + note.Text() + blanks),
        QByteArray(taking + births + "2 1765000000.000001234"),
        QByteArray("entry 1 held 0 0 0 0 -\n[Samples]\nSample ID\nA\n" + births + "1 1765000000.000001234"),
        QByteArray(taking + births + "1 1765000000.1234"),
        QByteArray(taking + births + "1 +1765000000.000001234"),
        QByteArray(taking + births + "1"),
        QByteArray(taking + births + "1 1765000000.000001234 1 1765000000.000001234")})
    EXPECT_FALSE(HeldRecords::ReadJournal("Tavrix held records 1\n" + planted + "\n", read))
        << planted.left(60).constData();
}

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

// A journal keeps a thousand held records of five columns, and more: the
// room it keeps for a note costs it none. A record it keeps only without
// that room is taken all the same, the room giving way. The take of a
// record it cannot keep held fails, naming the journal and why, before the
// record leaves the file; the program holds all it took, and another
// program takes that record at once: no take waits for this program's.
TEST_F(HeldRecordsTest, AThousandHeldRecordsFitAndATakeBeyondTheLimitFailsWhileAnotherProgramTakes) {
  const QByteArray captions = "Sample ID\tComment\tDilution\tVolume\tOperator";
  QByteArray records = "[Samples]\r\n" + captions + "\r\n";
  for (int i = 1; i <= 1000; ++i)
    records += "S" + QByteArray::number(i).rightJustified(4, '0') + "\tsecond wash\t1.25\t200\tlab1\r\n";
  ASSERT_NO_FATAL_FAILURE(Put(Path(), records));
  for (int i = 1; i <= 1000; ++i)
    ASSERT_EQ(Take(false), QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')))
        << mError << " " << qPrintable(CErrorService::Context());
  QFile journal(OwnJournal());
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  QList<HeldRecords::SEntry> held;
  ASSERT_TRUE(HeldRecords::ReadJournal(journal.readAll(), held));
  ASSERT_EQ(held.size(), 1000);

  // B's held entry, without room, leaves the journal 200 bytes short of
  // its limit: room enough for its entry on its way out, which notes the
  // file it leaves, not for the room.
  HeldRecords::SEntry big = held.last();
  big.Id = 1001;
  big.Line = "B\t";
  const qsizetype fill = HeldRecords::kJournalLimit - 200 - HeldRecords::JournalText(held + QList{big}).size();
  const QByteArray rest = "[Samples]\r\n" + captions + "\r\nC\tthird wash\r\n";
  ASSERT_NO_FATAL_FAILURE(Put(Path(), "[Samples]\r\n" + captions + "\r\nB\t" + QByteArray(fill, 'c') + "\r\nC\tthird wash\r\n"));
  EXPECT_EQ(Take(false), "B") << mError << " " << qPrintable(CErrorService::Context());
  CErrorService::SetContext(QString());
  EXPECT_EQ(Take(false), "-");
  EXPECT_EQ(mError, PlatformError::DeviceIO);
  EXPECT_EQ(CErrorService::Context(), journal.fileName() + QStringLiteral(": more held records than a journal keeps"));
  EXPECT_EQ(Content(), rest);
  QFile written(journal.fileName());
  EXPECT_TRUE(written.open(QIODevice::ReadOnly) && HeldRecords::ReadJournal(written.readAll(), held) &&
              held.size() == 1001)
      << "B held";

  EXPECT_EQ(OtherTakes(), "kept C\tthird wash\n");
  EXPECT_EQ(Content(), "<gone>");
}

// The journal cannot note the record held once it has left the file (the
// disk is full for that moment): the take answers the record, which this
// program holds, and the error panel and the event log name the journal
// and why. The program's next take writes its journal first and takes the
// next record at once, and a program that ends holding both gives both
// back once.
TEST_F(HeldRecordsTest, AHeldRecordTheJournalCouldNotNoteIsNamedAndNotedAtTheNextTake) {
  const QByteArray records = "[Samples]\r\nSample ID\r\nA\r\nB\r\nC\r\n";
  ASSERT_NO_FATAL_FAILURE(Put(Path(), records));
  std::optional<CFullDisk> full;
  SampleInfoFile::SetStepHook([&](EWork pWork, EStep pStep) {
    if (pWork == EWork::Take && pStep == EStep::Changed) full.emplace(48);
  });
  const int64_t mark = CAppServices::PanelMark();
  EXPECT_EQ(Take(false), "A");
  EXPECT_EQ(mError, 0);
  full.reset();
  SampleInfoFile::SetStepHook({});
  const QString prefix = Beside(QStringLiteral(".SampleInfo.Held."));
  const QStringList shown = CAppServices::ErrorsSince(mark);
  ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join('\n'));
  EXPECT_TRUE(shown.first().contains(prefix)) << qPrintable(shown.first());
  EXPECT_TRUE(shown.first().contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << qPrintable(shown.first());
  EXPECT_EQ(ModAppFct::ErrorsLoggedSince(mark), shown);

  const int64_t now = TestClock().NowMs();
  EXPECT_EQ(Take(false), "B");
  EXPECT_EQ(TestClock().NowMs(), now) << "a take waits for nothing";
  EXPECT_EQ(OtherTakes(), "kept C\n");
  QFile journal(OwnJournal());
  QList<HeldRecords::SEntry> held;
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  ASSERT_TRUE(HeldRecords::ReadJournal(journal.readAll(), held));
  ASSERT_EQ(held.size(), 2);
  for (const HeldRecords::SEntry& entry : held) EXPECT_EQ(entry.Phase, HeldRecords::EPhase::Held);
  EXPECT_EQ(held[0].Line, "A");
  EXPECT_EQ(held[1].Line, "B");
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
// A journal beside the file that is a program's by its name and its empty
// owner file, free as an ended program's, but whose text cannot be read
// (cut short, as a failing disk may leave it) is set aside with its owner
// file, unchanged, and named as a journal of held records that could not
// be read; a file under a name no program makes is named as no program's.
// A start's give-back answers that it set them aside, naming each as what
// it is, for its caller to show; a take, whose answer is its record, shows
// them in the error panel itself.
TEST_F(HeldRecordsTest, AProgramsJournalThatCannotBeReadIsSetAsideAndNamedAsSuch) {
  HeldRecords::SEntry entry;
  entry.Header = QStringLiteral("[Samples]");
  entry.Captions = "Sample ID";
  entry.Line = "Z";
  const QByteArray damaged = HeldRecords::JournalText({entry}).chopped(3);
  const QString journal = QStringLiteral(".SampleInfo.Held.host-12-abc");
  const QString planted = QStringLiteral(".SampleInfo.Held.no.program");
  const QString owner = QStringLiteral(".Owner");
  for (const bool start : {true, false}) {
    SCOPED_TRACE(start ? "the start's give-back" : "a take");
    Put(Path(), "[Samples]\r\nSample ID\r\nA\r\n");
    for (const auto& [name, text] : {std::pair{journal, damaged}, std::pair{planted, QByteArray("no journal\n")}}) {
      ASSERT_NO_FATAL_FAILURE(Put(Beside(name), text));
      ASSERT_NO_FATAL_FAILURE(Put(Beside(name + owner), QByteArray()));
    }
    const QString unreadable = Aside(journal) + QStringLiteral(", ") + Aside(journal + owner);
    const QString noProgram = Aside(planted) + QStringLiteral(", ") + Aside(planted + owner);
    const int64_t mark = CAppServices::PanelMark();
    CErrorService::SetContext(QString());
    if (start) {
      EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), SamplePrepFct::ErrNumber(SamplePrepFct::Msg::SetAside));
      EXPECT_EQ(CErrorService::Context(), QStringLiteral("journals of held records that could not be read: ") +
                                              unreadable + QStringLiteral("; files no program wrote: ") + noProgram);
      EXPECT_EQ(CAppServices::ErrorsSince(mark), QStringList()) << "the caller shows the answer";
    } else {
      EXPECT_EQ(Take(), "A");
      const QString shown = CAppServices::ErrorsSince(mark).join(QLatin1Char('\n'));
      EXPECT_TRUE(shown.contains(QStringLiteral("Journals of held records beside the sample information file that "
                                                "could not be read were set aside: ") +
                                 unreadable))
          << qPrintable(shown);
      EXPECT_TRUE(shown.contains(
          QStringLiteral("Files no program wrote beside the sample information file were set aside: ") + noProgram))
          << qPrintable(shown);
    }
    QFile kept(Aside(journal));
    EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == damaged);
    EXPECT_EQ(Journals(), QStringList());
    ASSERT_TRUE(QDir(Aside()).removeRecursively());
  }
}

// A clean-up of empty files removes the owner file of a program that
// holds record A. While that program lives, a take beside its journal
// takes the next record, and names the journal with A in the error panel
// and the event log as one whose program may still hold its records; so
// also a journal of a program of another host, whose process this host
// cannot ask. Once the program has ended, the next take gives A back and
// names the journal as one whose program ended; the other host's stays.
TEST_F(HeldRecordsTest, AJournalWithoutItsOwnerFileIsNamedAndGivenBackOnceItsProgramEnded) {
  ASSERT_NO_FATAL_FAILURE(Put(Path(), "[Samples]\r\nSample ID\r\nA\r\nB\r\nC\r\nD\r\n"));
  QProcess holder;
  ASSERT_TRUE(Stopped(holder, {"hold", Path(), "take", "held"}));
  const QString journal = OwnJournal();
  ASSERT_FALSE(journal.isEmpty());
  ASSERT_TRUE(QFile::remove(journal + QStringLiteral(".Owner")));
  HeldRecords::SEntry z;
  z.Id = 1;
  z.Header = QStringLiteral("[Samples]");
  z.Captions = "Sample ID";
  z.Line = "Z";
  const QString elsewhere = Beside(QStringLiteral(".SampleInfo.Held.elsewhere-1-a"));
  ASSERT_NO_FATAL_FAILURE(Put(elsewhere, HeldRecords::JournalText({z})));
  const auto named = [](const QString& pJournal, const char* pRecord, bool pEnded) -> QString {
    return (pEnded ? QStringLiteral("Held records beside the sample information file were in a journal without its "
                                    "owner file, whose program has ended, and go back into the file: ")
                   : QStringLiteral("Held records beside the sample information file stay in a journal without its "
                                    "owner file, whose program may still hold them: ")) +
           pJournal + QStringLiteral(" (\"") + QLatin1String(pRecord) + QStringLiteral("\")");
  };

  int64_t mark = CAppServices::PanelMark();
  EXPECT_EQ(Take(), "B");
  QStringList expected{named(journal, "A", false), named(elsewhere, "Z", false)};
  QStringList shown = CAppServices::ErrorsSince(mark);
  shown.sort();
  expected.sort();
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(ModAppFct::ErrorsLoggedSince(mark).size(), 2);
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nC\r\nD\r\n") << "A stays held";

  ASSERT_NO_FATAL_FAILURE(Kill(holder));
  mark = CAppServices::PanelMark();
  EXPECT_EQ(Take(), "A");
  EXPECT_EQ(CAppServices::ErrorsSince(mark), QStringList{named(journal, "A", true)});
  EXPECT_EQ(ModAppFct::ErrorsLoggedSince(mark), CAppServices::ErrorsSince(mark));
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nC\r\nD\r\n");
  EXPECT_FALSE(QFileInfo::exists(journal));
  EXPECT_EQ(Journals(), QStringList{QFileInfo(elsewhere).fileName()});
}

// The owner file and the journal of a program that holds a record are
// read by the store's group and written by their program only. Another
// member of the group notes a record of hers on its way in a journal
// beside the file, names it in the lock file, and would link that
// program's owner file as her journal's, so that every take, finding the
// owner file locked, would wait for her change and answer "none yet" for
// as long as the program holds its record: the system refuses her the
// link, and the next take takes at once. She still gives back what a
// program held once it ended: the folder lets her replace and remove its
// journal.
TEST_F(HeldRecordsTest, AnotherMemberCannotMakeAProgramsOwnerFileHers) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root takes another account";
  constexpr unsigned kMember = 65534;
  ASSERT_EQ(::chmod(QFile::encodeName(mDir.path()).constData(), 0755), 0);
  const CSharedFolder shared(mDir.path());
  mFolder = shared.Path(QString());
  ASSERT_EQ(::chown(QFile::encodeName(mFolder).constData(), static_cast<uid_t>(-1), kMember), 0);
  ASSERT_EQ(SampleInfoFile::WriteTextLines(Path(), CStringList(QStringList{"[Samples]", "Sample ID", "A", "B", "C"})),
            0);
  ASSERT_EQ(Take(false), "A");
  const SampleInfoFile::STakenRecord held = mTaken;
  const QStringList own = Journals();
  ASSERT_EQ(own.size(), 2);
  for (const QString& name : own) {
    const unsigned mode = CSharedFolder::ModeOf(Beside(name));
    EXPECT_EQ(mode & 0022, 0u) << qPrintable(name) << " " << mode;
    EXPECT_NE(mode & 0040, 0u) << qPrintable(name) << " " << mode;
  }

  HeldRecords::SEntry hers;
  hers.Phase = HeldRecords::EPhase::Taking;
  hers.Before = HeldRecords::StateOf(Path(), Content(), true);
  hers.Header = QStringLiteral("[Samples]");
  hers.Captions = "Sample ID";
  hers.Line = "B";
  const QByteArray text = HeldRecords::JournalText({hers});
  const QByteArray journal = QFile::encodeName(Beside(QStringLiteral(".SampleInfo.Held.member-1-x")));
  const QByteArray owner = journal + ".Owner";
  const QByteArray victim = QFile::encodeName(Beside(own.filter(QStringLiteral(".Owner")).value(0)));
  const QByteArray lock = QFile::encodeName(Beside(QStringLiteral(".SampleInfo.Lock")));
  const QByteArray note = "change member-1-x\n";
  const pid_t member = ::fork();
  if (member == 0) {
    // Plain system calls only, as that member: her journal, the link, the
    // lock file's note.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kMember, kMember, kMember) != 0 ||
        ::setresuid(kMember, kMember, kMember) != 0)
      ::_exit(100);
    const int fd = ::open(journal.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size()) ::_exit(101);
    ::close(fd);
    const int linked = ::link(victim.constData(), owner.constData()) == 0 ? 0 : errno;
    const int noted = ::open(lock.constData(), O_WRONLY);
    if (noted < 0 || ::pwrite(noted, note.constData(), size_t(note.size()), 0) != note.size() ||
        ::ftruncate(noted, note.size()) != 0)
      ::_exit(102);
    ::_exit(linked);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(member, &status, 0), member);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EPERM) << "the link is refused";
  const int64_t now = TestClock().NowMs();
  EXPECT_EQ(Take(), "B");
  EXPECT_EQ(mRecord, ERecord::Taken);
  EXPECT_EQ(TestClock().NowMs(), now) << "a take waits for nothing";

  QProcess helper;
  ASSERT_TRUE(Stopped(helper, {"hold", Path(), "take", "held"}));
  ASSERT_NO_FATAL_FAILURE(Kill(helper));
  const QStringList before = Journals();
  {
    const CReadOnlyFolder asMember(mFolder, 02770);
    ASSERT_TRUE(asMember.Holds());
    EXPECT_EQ(SampleInfoFile::GiveBackAbandoned(Path()), 0) << qPrintable(CErrorService::Context());
  }
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\r\nC\r\n");
  const QStringList after = Journals();
  EXPECT_EQ(after.size(), before.size() - 2) << "the ended program's journal and owner file went";
  for (const QString& name : own) EXPECT_TRUE(after.contains(name)) << qPrintable(name);
  bool returned = false;
  EXPECT_EQ(SampleInfoFile::ReturnRecord(Path(), held, returned), 0);
  EXPECT_TRUE(returned);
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
