#include <gtest/gtest.h>

#include <limits>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kvbase/CAppServices.h"
#include "kvbase/CCurve.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CEventLog.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/CRecordHeader.h"
#include "kvbase/CResults.h"
#include "kvbase/CVector.h"
#include "RecordTestSupport.h"

namespace {
QByteArray ReadAll(const QString& pPath) {
  QFile file(pPath);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

void WriteAll(const QString& pPath, const QByteArray& pBytes) {
  QFile file(pPath);
  file.open(QIODevice::WriteOnly);
  file.write(pBytes);
}

// A standard with one point of pValues added to pResult's data.
void AddStandard(CResults& pResult, std::vector<double> pValues) {
  const auto data = pResult.AcqData(1);
  data->StoreValues(data->AddStd(CParamSet()), 1, 1, CVector(std::move(pValues)), 0);
}

std::shared_ptr<CParamSet> FileSampleSet() {
  auto set = std::make_shared<CParamSet>();
  set->Add(CAppServices::NewParamDef("DataDir", 4, "", "", 1, "", "", "", true, 0, 0), Variant("/srv/store"));
  set->Add(CAppServices::NewParamDef("Count", 2, "", "", 1, "", "", "", true, 0, 0), Variant(3.0));
  return set;
}
}  // namespace

// A record that counts how often its items are written and read, and how
// many bytes of payload it writes.
class CCountedRecord : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CCountedRecord"); }
  void MoveFrom(CRecord& pOther) override { std::swap(Payload, dynamic_cast<CCountedRecord&>(pOther).Payload); }
  QByteArray Payload;
  static inline int Reads = 0;
  static inline qsizetype PayloadWritten = 0;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override {
    PayloadWritten += Payload.size();
    pBuffer.WriteBytes(Payload);
  }
  void ReadItems(CDataBuffer& pBuffer, int32_t) override {
    ++Reads;
    Payload = pBuffer.ReadBytes();
  }
};
KV_REGISTER_RECORD(CCountedRecord)

class RecordFile : public ::testing::Test {
 protected:
  QTemporaryDir mDir;
  QString Path(const QString& pName) const { return mDir.filePath(pName); }
  // A result of one standard, its crash copy written at TempData.res and
  // held open in pCopy to grow.
  std::shared_ptr<CResults> StartCopy(CRecordFile::CAppender& pCopy) const {
    auto result = std::make_shared<CResults>();
    AddStandard(*result, {1.0});
    pCopy.Create(Path("TempData.res"), *result, SafeFile::EAccess::Shared);
    return result;
  }
};

TEST_F(RecordFile, RoundTripIntoAGivenOrANewRecord) {
  auto set = FileSampleSet();
  ASSERT_EQ(CDataServices::SaveRecordFile(Path("System.cfg"), *set), 0);

  std::shared_ptr<CRecord> given = std::make_shared<CParamSet>();
  auto before = given;
  EXPECT_EQ(CDataServices::LoadRecordFile(Path("System.cfg"), given), 0);
  EXPECT_EQ(given, before);  // the caller's object is filled, not replaced
  EXPECT_TRUE(std::static_pointer_cast<CParamSet>(given)->IsEqual(*set));

  std::shared_ptr<CRecord> made;
  EXPECT_EQ(CDataServices::LoadRecordFile(Path("System.cfg"), made), 0);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->ClassID(), "CParamSet");
  EXPECT_GT(CDataServices::RecordTypeOf(made->ClassID()), 0);
}

TEST_F(RecordFile, WrongClassTruncatedOrMissingFilesFailAndKeepTheTarget) {
  auto set = FileSampleSet();
  ASSERT_EQ(CDataServices::SaveRecordFile(Path("a.cfg"), *set), 0);
  const QByteArray good = ReadAll(Path("a.cfg"));

  std::shared_ptr<CRecord> curve = std::make_shared<CCurve>();
  EXPECT_EQ(CDataServices::LoadRecordFile(Path("a.cfg"), curve), RecordError::InvRecType());

  auto target = std::make_shared<CParamSet>();
  target->Add(CAppServices::NewParamDef("Kept", 4, "", "", 1, "", "", "", true, 0, 0), Variant("old"));
  const QByteArray kept = SavedBytes(*target);
  std::shared_ptr<CRecord> ref = target;
  for (qsizetype n = 0; n < good.size(); ++n) {
    WriteAll(Path("cut.cfg"), good.left(n));
    EXPECT_NE(CDataServices::LoadRecordFile(Path("cut.cfg"), ref), 0) << n;
    EXPECT_EQ(SavedBytes(*target), kept) << n;
  }
  WriteAll(Path("long.cfg"), good + "x");
  EXPECT_EQ(CDataServices::LoadRecordFile(Path("long.cfg"), ref), RecordError::BadRecord());
  WriteAll(Path("text.cfg"), "[FileServer]\r\nDataDir=.\r\n");
  EXPECT_EQ(CDataServices::LoadRecordFile(Path("text.cfg"), ref), RecordError::InvRecType());
  EXPECT_EQ(CDataServices::LoadRecordFile(Path("none.cfg"), ref), PlatformError::FileNotFound);
  EXPECT_EQ(SavedBytes(*target), kept);
}

TEST_F(RecordFile, AFailedSaveLeavesTheOldFileWhole) {
  auto set = FileSampleSet();
  ASSERT_EQ(CDataServices::SaveRecordFile(Path("m.cfg"), *set), 0);
  const QByteArray old = ReadAll(Path("m.cfg"));
  EXPECT_EQ(CDataServices::SaveRecordFile(Path("no/such/dir/m.cfg"), *set),
            PlatformError::PathNotFound);
  // A directory in the way of the temporary file's rename fails the save.
  EXPECT_NE(CDataServices::SaveRecordFile(mDir.path(), *set), 0);
  EXPECT_EQ(ReadAll(Path("m.cfg")), old);
  EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{"m.cfg"});  // no temporary left behind
}

TEST_F(RecordFile, EveryChangedByteIsRefusedAndLoadsNothing) {
  auto set = FileSampleSet();
  ASSERT_EQ(CDataServices::SaveRecordFile(Path("s.cfg"), *set), 0);
  const QByteArray good = ReadAll(Path("s.cfg"));
  auto target = std::make_shared<CParamSet>();
  target->Add(CAppServices::NewParamDef("Kept", 4, "", "", 1, "", "", "", true, 0, 0), Variant("old"));
  const QByteArray kept = SavedBytes(*target);
  std::shared_ptr<CRecord> ref = target;
  int tampered = 0;
  for (qsizetype at = 0; at < good.size(); ++at) {
    QByteArray changed = good;
    changed[at] = changed[at] ^ 0x20;
    WriteAll(Path("changed.cfg"), changed);
    const int32_t error = CDataServices::LoadRecordFile(Path("changed.cfg"), ref);
    EXPECT_NE(error, 0) << "a change at byte " << at << " went unnoticed";
    if (error == RecordError::Tampered()) ++tampered;
  }
  EXPECT_EQ(SavedBytes(*target), kept);
  // Changes of the record's own bytes are the checksum's to find.
  EXPECT_GT(tampered, good.size() / 2);
  EXPECT_EQ(CErrorService::ErrorText(RecordError::Tampered()).left(19), "Record is corrupted");
}

TEST_F(RecordFile, FilesOfTheFirstVersionWithoutChecksumStillRead) {
  auto set = FileSampleSet();
  CDataBuffer content;
  set->Save(content);
  CDataBuffer file;
  file.WriteLong(1);
  file.WriteString("CParamSet");
  file.WriteBytes(content.GetBytes());
  WriteAll(Path("v1.cfg"), "TVRX" + file.GetBytes());
  std::shared_ptr<CRecord> loaded;
  ASSERT_EQ(CDataServices::LoadRecordFile(Path("v1.cfg"), loaded), 0);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(std::static_pointer_cast<CParamSet>(loaded)->IsEqual(*set));
  // Bytes after a first-version record are damage, as they always were.
  WriteAll(Path("v1.cfg"), "TVRX" + file.GetBytes() + "x");
  EXPECT_EQ(CDataServices::LoadRecordFile(Path("v1.cfg"), loaded), RecordError::BadRecord());
}

// The layout of a record file, byte for byte: a file written today reads
// wherever record files are read.
TEST_F(RecordFile, TheFileHoldsTheTagVersionClassBlockAndChecksum) {
  auto set = FileSampleSet();
  CDataBuffer content;
  set->Save(content);
  CDataBuffer signedPart;
  signedPart.WriteLong(2);
  signedPart.WriteString("CParamSet");
  signedPart.WriteBytes(content.GetBytes());
  CDataBuffer sum;
  sum.WriteBytes(QCryptographicHash::hash(signedPart.GetBytes(), QCryptographicHash::Sha256));
  EXPECT_EQ(CRecordFile::Bytes(*set), "TVRX" + signedPart.GetBytes() + sum.GetBytes());
}

// Saving writes the record's items once; loading reads them once, into the
// caller's record too, and copies nothing: the record read is handed over.
TEST_F(RecordFile, ARecordIsWrittenOnceAndReadOnceWithoutCopies) {
  CCountedRecord record;
  record.Payload = QByteArray(100000, 'x');
  CCountedRecord::PayloadWritten = 0;
  CRecordFile::Save(Path("counted.rec"), record, SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared);
  EXPECT_EQ(CCountedRecord::PayloadWritten, record.Payload.size());

  auto target = std::make_shared<CCountedRecord>();
  target->Payload = QByteArray(50000, 'y');
  std::shared_ptr<CRecord> given = target;
  CCountedRecord::Reads = 0;
  CCountedRecord::PayloadWritten = 0;
  CRecordFile::Load(Path("counted.rec"), given);
  EXPECT_EQ(given, target);
  EXPECT_EQ(target->Payload, record.Payload);
  EXPECT_EQ(CCountedRecord::Reads, 1);
  EXPECT_EQ(CCountedRecord::PayloadWritten, 0);
}

// The crash copy's file: the result written whole, then grown by appended
// growths of its data. It reads back as the result; a growth whose write
// was cut short is passed over; a link in its place is never written
// through.
TEST_F(RecordFile, AResultFileGrowsByTheAppendedGrowthOfItsData) {
  auto result = std::make_shared<CResults>();
  result->SetName("R1");
  AddStandard(*result, {1.0});
  const QString path = Path("TempData.res");
  CRecordFile::CAppender copy;
  copy.Create(path, *result, SafeFile::EAccess::Shared);
  CResults::SMark mark = result->Mark();
  const QByteArray whole = ReadAll(path);
  AddStandard(*result, {2.0});
  result->AcqData(1)->SetMeasured(1, 2, true);
  copy.Append(*result->GrowthSince(mark));
  copy.Sync();
  const QByteArray grown = ReadAll(path);
  EXPECT_TRUE(grown.startsWith(whole));
  std::shared_ptr<CRecord> loaded;
  CRecordFile::Load(path, loaded);
  EXPECT_EQ(SavedBytes(*loaded), SavedBytes(*result));

  WriteAll(path, grown.left(grown.size() - 3));
  loaded.reset();
  CRecordFile::Load(path, loaded);
  EXPECT_EQ(std::static_pointer_cast<CResults>(loaded)->AcqData(1)->StdCount(), 1);

  copy.Close();
  QFile::remove(path);
  ASSERT_TRUE(QFile::link(Path("elsewhere.res"), path));
  EXPECT_EQ(ErrorOf([&] { copy.Create(path, *result, SafeFile::EAccess::Shared); }), PlatformError::PathFileAccess);
  EXPECT_FALSE(QFile::exists(Path("elsewhere.res")));
  EXPECT_FALSE(copy.IsOpen());
}

// Opening to append finds the last growth from the file's end, and walks
// the file where that growth is larger than the end it searches: either
// way it ends in the same growth and the next one follows it. A byte count
// changed before the last growth is damage, not a write cut short, however
// large the growth after it.
TEST_F(RecordFile, AnAppenderFindsTheLastGrowthWhateverItsSize) {
  for (const size_t values : {size_t(1), size_t(40000)}) {
    SCOPED_TRACE(values);
    CRecordFile::CAppender copy;
    const auto result = StartCopy(copy);
    const QString path = Path("TempData.res");
    const qsizetype firstGrowthAt = ReadAll(path).size();
    std::shared_ptr<CRecord> growth;
    for (const auto& points : {std::vector<double>{2.0}, std::vector<double>(values, 3.0)}) {
      CResults::SMark mark = result->Mark();
      AddStandard(*result, points);
      growth = result->GrowthSince(mark);
      copy.Append(*growth);
    }
    copy.Close();
    QByteArray miscounted = ReadAll(path);
    miscounted.replace(firstGrowthAt, 4, QByteArray("\xff\xff\xff\x7f", 4));
    WriteAll(Path("miscounted.res"), miscounted);
    std::shared_ptr<CRecord> loaded;
    EXPECT_EQ(ErrorOf([&] { CRecordFile::Load(Path("miscounted.res"), loaded); }), RecordError::Tampered());

    CRecordFile::CAppender again;
    ASSERT_TRUE(again.Open(path));
    ASSERT_NE(again.LastItem(), nullptr);
    EXPECT_EQ(SavedBytes(*again.LastItem()), SavedBytes(*growth));
    EXPECT_EQ(std::static_pointer_cast<CResults>(again.Record())->AcqData(1)->StdCount(), 3);
    CResults::SMark mark = result->Mark();
    AddStandard(*result, {4.0});
    again.Append(*result->GrowthSince(mark));
    again.Close();
    CRecordFile::Load(path, loaded);
    EXPECT_EQ(SavedBytes(*loaded), SavedBytes(*result));
  }
}

// The last event of a log whose byte count was changed, by any one of its
// 32 bits, is damage like a changed count before it, not a write cut
// short: the log is refused, and no appender opens it to cut the event off.
// A write that was really cut short, or torn into zeros, is still passed
// over.
TEST_F(RecordFile, AChangedCountOfTheLastItemIsDamageNotAWriteCutShort) {
  const QString path = Path("log.evt");
  CRecordFile::CAppender log;
  log.Create(path, CEventLog(), SafeFile::EAccess::Private);
  qsizetype lastAt = 0;
  for (int event = 1; event <= 5; ++event) {
    lastAt = ReadAll(path).size();
    CEventEntry entry;
    entry.SetText(QString("event %1").arg(event));
    log.Append(entry);
  }
  log.Close();
  const QByteArray whole = ReadAll(path);
  const auto events = [&] {
    std::shared_ptr<CRecord> loaded;
    CRecordFile::Load(path, loaded);
    return std::static_pointer_cast<CEventLog>(loaded)->Count();
  };
  ASSERT_EQ(events(), 5);

  for (int bit = 0; bit < 32; ++bit) {
    SCOPED_TRACE(bit);
    QByteArray changed = whole;
    changed[lastAt + bit / 8] = char(changed[lastAt + bit / 8] ^ (1 << (bit % 8)));
    WriteAll(path, changed);
    EXPECT_EQ(ErrorOf([&] { events(); }), RecordError::Tampered());
    CRecordFile::CAppender again;
    EXPECT_EQ(ErrorOf([&] { again.Open(path); }), RecordError::Tampered());
    EXPECT_EQ(ReadAll(path), changed);
  }

  for (const QByteArray& torn : {whole.left(whole.size() - 1), whole.left(lastAt + 6),
                                 QByteArray(whole.left(whole.size() - 20) + QByteArray(20, 0))}) {
    WriteAll(path, torn);
    EXPECT_EQ(events(), 4);
    CRecordFile::CAppender again;
    ASSERT_TRUE(again.Open(path));
    CEventEntry entry;
    entry.SetText("event 6");
    again.Append(entry);
    again.Close();
    EXPECT_EQ(events(), 5);
  }
}

// A file cut short whose end is planted with byte counts, each the distance
// to a checksum after them, as many as fit: the search for a whole item at
// the end would sum the file once per count. It reads, and opens to append,
// as any file cut short, in about the time of reading it.
TEST_F(RecordFile, CountsPlantedBeforeTheEndCostNoMoreThanReadingTheFile) {
  CRecordFile::CAppender copy;
  const auto result = StartCopy(copy);
  CResults::SMark mark = result->Mark();
  AddStandard(*result, {2.0});
  const auto growth = result->GrowthSince(mark);
  copy.Append(*growth);
  copy.Close();
  constexpr qsizetype kCounts = 500000;
  QByteArray planted = ReadAll(Path("TempData.res"));
  CDataBuffer tail;
  tail.WriteLong(0x7ffffff0);  // an item cut short
  const qsizetype size = planted.size() + 4 + 4 * kCounts + 4 + 32;
  for (qsizetype at = planted.size() + 4; at < size - 36; at += 4)
    tail.WriteLong(static_cast<int32_t>(size - 36 - 4 - at));
  tail.WriteLong(32);
  planted += tail.GetBytes() + QByteArray(32, 'x');
  ASSERT_EQ(planted.size(), size);
  WriteAll(Path("TempData.res"), planted);

  std::shared_ptr<CRecord> loaded;
  CRecordFile::Load(Path("TempData.res"), loaded);
  EXPECT_EQ(std::static_pointer_cast<CResults>(loaded)->AcqData(1)->StdCount(), 2);
  CRecordFile::CAppender again;
  ASSERT_TRUE(again.Open(Path("TempData.res")));
  EXPECT_EQ(SavedBytes(*again.LastItem()), SavedBytes(*growth));
}

// A power failure during an appending write can leave the file's new
// length with zeros where the bytes never arrived. The copy then reads with
// every growth that was whole, and the next growth takes the torn one's
// place; a growth changed anywhere else is still damage.
TEST_F(RecordFile, AGrowingCopyWithAZeroFilledEndReadsWhatWasWhole) {
  CRecordFile::CAppender copy;
  const auto result = StartCopy(copy);
  const QString path = Path("TempData.res");
  CResults::SMark mark = result->Mark();
  for (double value : {2.0, 3.0}) {
    AddStandard(*result, {value});
    copy.Append(*result->GrowthSince(mark));
  }
  copy.Close();
  const QByteArray grown = ReadAll(path);
  const QByteArray lastGrowth = grown.right(grown.size() - grown.lastIndexOf("CAcqDataGrowth#") + 8);
  const QByteArray twoWhole = grown.left(grown.size() - lastGrowth.size());
  const QByteArray lastHalf = lastGrowth.left(lastGrowth.size() / 2);
  const struct {
    const char* Meaning;
    QByteArray Bytes;
    int32_t Standards;
  } cases[] = {
      {"8 zero bytes after the last growth", grown + QByteArray(8, 0), 3},
      {"4096 zero bytes after the last growth", grown + QByteArray(4096, 0), 3},
      {"the last growth zero-filled", twoWhole + QByteArray(lastGrowth.size(), 0), 2},
      {"the last growth half written, the rest zeros",
       twoWhole + lastHalf + QByteArray(lastGrowth.size() - lastHalf.size(), 0), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    WriteAll(path, c.Bytes);
    std::shared_ptr<CRecord> loaded;
    CRecordFile::Load(path, loaded);
    EXPECT_EQ(std::static_pointer_cast<CResults>(loaded)->AcqData(1)->StdCount(), c.Standards);

    // Appending goes on after the last whole growth.
    CRecordFile::CAppender again;
    ASSERT_TRUE(again.Open(path));
    auto grownAgain = std::static_pointer_cast<CResults>(again.Record());
    CResults::SMark markAgain = grownAgain->Mark();
    AddStandard(*grownAgain, {9.0});
    again.Append(*grownAgain->GrowthSince(markAgain));
    again.Close();
    loaded.reset();
    CRecordFile::Load(path, loaded);
    EXPECT_EQ(SavedBytes(*loaded), SavedBytes(*grownAgain));
  }

  // A growth changed before the end, or a changed one followed by more than
  // zeros, is damage: the file is refused, also for appending.
  QByteArray firstChanged = grown;
  firstChanged[twoWhole.lastIndexOf("CAcqDataGrowth#") + 2] = 'x';
  QByteArray lastChanged = grown + QByteArray(8, 0) + "x";
  lastChanged[grown.size() - 40] = static_cast<char>(lastChanged[grown.size() - 40] ^ 1);
  for (const QByteArray& damaged : {firstChanged, lastChanged}) {
    WriteAll(path, damaged);
    std::shared_ptr<CRecord> loaded;
    EXPECT_EQ(ErrorOf([&] { CRecordFile::Load(path, loaded); }), RecordError::Tampered());
  }
  // An appender checks the growth it appends after.
  CRecordFile::CAppender appender;
  EXPECT_EQ(ErrorOf([&] { appender.Open(path); }), RecordError::Tampered());
  EXPECT_EQ(ReadAll(path), lastChanged);
}

// A block's byte count is a Long: a record or an appended item larger than
// it can tell is refused before the file it would replace or extend is
// touched (lowered here from 2 GiB).
TEST_F(RecordFile, ABlockItsCountCannotTellIsRefusedAndTheFileKept) {
  auto result = std::make_shared<CResults>();
  CRecordFile::CAppender copy;
  copy.Create(Path("TempData.res"), *result, SafeFile::EAccess::Shared);
  const QByteArray written = ReadAll(Path("TempData.res"));
  struct CLimit {
    explicit CLimit(qsizetype pBytes) { CRecordFile::MaxBlockBytes = pBytes; }
    ~CLimit() { CRecordFile::MaxBlockBytes = std::numeric_limits<int32_t>::max(); }
  } limit(1000);
  CCountedRecord record;
  record.Payload = QByteArray(900, 'x');
  CRecordFile::Save(Path("kept.rec"), record, SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared);
  const QByteArray kept = ReadAll(Path("kept.rec"));
  record.Payload = QByteArray(1000, 'y');
  EXPECT_EQ(ErrorOf([&] { CRecordFile::Save(Path("kept.rec"), record, SafeFile::ELinks::Refuse,
                                            SafeFile::EAccess::Shared); }),
            PlatformError::Overflow);
  EXPECT_EQ(ErrorOf([&] { CRecordFile::SaveNew(Path("new.rec"), record, SafeFile::EAccess::Shared); }),
            PlatformError::Overflow);
  EXPECT_EQ(ReadAll(Path("kept.rec")), kept);
  EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), (QStringList{"kept.rec", "TempData.res"}));

  CResults::SMark mark = result->Mark();
  const auto data = result->AcqData(1);
  data->StoreValues(data->AddStd(CParamSet()), 1, 1, CVector(std::vector<double>(200, 1.0)), 0);
  EXPECT_EQ(ErrorOf([&] { copy.Append(*result->GrowthSince(mark)); }), PlatformError::Overflow);
  EXPECT_EQ(ReadAll(Path("TempData.res")), written);
}

TEST(RecordHeader, KeepsNameGuidAndStampsThroughABuffer) {
  CRecordHeader header;
  header.SetName("Valid_0001");
  header.SetGUID("{0F4E}");
  header.SetCreationSignature(CDataServices::NewStamp("anna", "Create", 1));
  header.AddSignature(std::make_shared<CSignature>("bert", "Modified", 46001.25));
  header.AddSignature(std::make_shared<CSignature>("carl", "Approved", 46002.75));
  EXPECT_EQ(header.Signatures()->Current()->UserName(), "carl");
  EXPECT_GT(header.CreationSignature()->Date(), 40000);
  EXPECT_EQ(header.RecordID()->IDText(), "Valid_0001");

  CRecordHeader loaded;
  ExpectEveryTruncationFails(header, loaded);
  EXPECT_EQ(loaded.Name(), "Valid_0001");
  EXPECT_EQ(loaded.GUID(), "{0F4E}");
  EXPECT_TRUE(loaded.CreationSignature()->IsEqual(*header.CreationSignature()));
  EXPECT_TRUE(loaded.Signatures()->IsEqual(*header.Signatures()));
  loaded.ClearSignatures();
  EXPECT_EQ(loaded.Signatures()->Current(), nullptr);
}
