/*
 * Tests the validation record CDataValid. Covered are its header members and database index, the
 * sizing of its numbered setup and curve lists, and its binary round trip through CDataBuffer, in
 * both append and fresh mode. Other tests check that the frame tags are not compared, that damaged
 * blocks are refused while the record keeps its old state, and that saving and importing through
 * the store keep files inside the Validation folder. RunRecord builds a four-test record as a run
 * leaves it. BytesOf turns a record into bytes so two records can be compared whole, and
 * ExpectSameRecord compares them field by field. BlockWriter writes a block by hand so a test can
 * change its tags, count or date.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFileInfo>

#include "kvbase/CConvert.h"
#include "kvbase/CDataBuffer.h"
#include "validation/core/CDataValid.h"
#include "kvbase/CSignature.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "services/testsupport/StoreTestSupport.h"
#include "validation/core/ValidReport.h"

namespace {
// Gives the curve a wavelength X definition and an intensity Y definition, so saved curves carry
// full parameter definitions. X and Y are taken as given, so callers may pass vectors of different
// lengths.
CCurveRef MakeCurve(const QString& pID, std::vector<double> pX, std::vector<double> pY) {
  auto curve = std::make_shared<CCurve>();
  curve->SetID(pID);
  curve->SetXDef(CParamDef::Make("Wl", 2, "Wavelength", "nm", 1, "0.0", "", "", true, 0, 0));
  curve->SetYDef(CParamDef::Make("Int", 2, "Intensity", "#", 1, "0", "", "", true, 0, 0));
  curve->X()->SetValues(std::move(pX));
  curve->Y()->SetValues(std::move(pY));
  return curve;
}

// A record as a run leaves it: four tests, a name and a creation stamp.
std::shared_ptr<CDataValid> RunRecord() {
  auto record = std::make_shared<CDataValid>();
  record->SetName("Lab 2(1234)");
  record->SetCreationSignature(std::make_shared<CSignature>("ann", "Create", 45356.5));
  // One second (1/86400 of a day) after 45356.25, so the exact date equality in ExpectSameRecord
  // only holds if the seconds survive saving and loading.
  record->SetValidDate(45356.25 + 1.0 / 86400);
  record->SetComment("weekly check");
  record->SetNrTests(4);
  // The second setup has "~" fields, which are empty values; the setup text is stored as given and
  // is not parsed here.
  const char* setups[] = {"380;420;0.5;120;350;10;10;775;392;402;100;", "600;0.1;10;~;~;10;10;775;500;350;397;100;",
                          "330;370;0.5;120;350;5;5;775;346;354;100;", "530;570;0.5;120;550;5;5;775;546;554;100;"};
  const char* ids[] = {"RamanScan", "RamanTD", "Rayleigh1", "Rayleigh2"};
  for (int i = 1; i <= 4; ++i) {
    record->SetSetup(i, setups[i - 1]);
    // Test i gets X {i, 2, 3} and Y {10, 20.5 i, no value}; test 2, for example, gets X {2, 2, 3}
    // and Y {10, 41, no value}. The round trip must therefore also carry a missing value.
    record->SetCurve(i, MakeCurve(ids[i - 1], {1.0 * i, 2, 3}, {10, 20.5 * i, CConvert::NoValue()}));
  }
  return record;
}

// Equal bytes mean equal records, including any member that ExpectSameRecord does not look at.
QByteArray BytesOf(const CRecord& pRecord) {
  CDataBuffer buffer;
  pRecord.Save(buffer);
  return buffer.GetBytes();
}

// Curves are compared with IsEqual, not by pointer, because a loaded record reads into curves of
// its own. The ASSERT on the count keeps the loop from indexing past pB's tests.
void ExpectSameRecord(const CDataValid& pA, const CDataValid& pB) {
  EXPECT_EQ(pA.Name(), pB.Name());
  EXPECT_EQ(pA.GUID(), pB.GUID());
  EXPECT_EQ(pA.Header()->CreationSignature()->UserName(), pB.Header()->CreationSignature()->UserName());
  EXPECT_EQ(pA.Header()->CreationSignature()->Date(), pB.Header()->CreationSignature()->Date());
  EXPECT_EQ(pA.ValidDate(), pB.ValidDate());
  EXPECT_EQ(pA.Comment(), pB.Comment());
  ASSERT_EQ(pA.NrTests(), pB.NrTests());
  for (int32_t i = 1; i <= pA.NrTests(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pA.Setup(i), pB.Setup(i));
    ASSERT_TRUE(pB.Curve(i));
    EXPECT_TRUE(pA.Curve(i)->IsEqual(*pB.Curve(i)));
  }
}

// The items of a validation block written by hand, so that tests can put
// other tags, counts or items in it.
struct BlockWriter {
  // Both tags are written exactly as given, so a test can put any text in them, including an empty
  // one.
  QString Open = "CDataValid#1";
  QString Close = "\\CDataValid";
  int32_t Tests = 0;
  // When false, the count is still written but no setups or curves follow, which gives a count
  // that does not match the bytes.
  bool WriteTests = true;
  double ValidDate = 45000.5;
  // Writes the layout that NoTestsWritesTheCountAlone reads back: opening tag, header, valid date,
  // comment, count, then one setup string and one curve per test, then the closing tag.
  QByteArray Write() const {
    CDataBuffer buffer;
    buffer.WriteTag(Open);
    CRecordHeader header;
    header.SetName("Old(1)");
    header.Save(buffer);
    buffer.WriteDate(ValidDate);
    buffer.WriteString("from a file");
    buffer.WriteLong(Tests);
    for (int32_t i = 1; WriteTests && i <= Tests; ++i) {
      buffer.WriteString(QString("setup %1").arg(i));
      // Curve i has ID "C<i>" and a single point (1, i).
      MakeCurve(QString("C%1").arg(i), {1}, {1.0 * i})->Save(buffer);
    }
    buffer.WriteTag(Close);
    return buffer.GetBytes();
  }
};

// The new buffer reads from position 0; the damaged-block test checks that a failed load leaves it
// there.
std::shared_ptr<CDataBuffer> BufferOf(const QByteArray& pBytes) {
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->SetBytes(pBytes);
  return buffer;
}
}  // namespace

TEST(CDataValid, HeaderMembersAndIndex) {
  CDataValid record;
  ASSERT_TRUE(record.Header());
  EXPECT_EQ(record.ClassID(), "CDataValid");
  record.SetName("Lab 2(1234)");
  record.SetGUID("{42}");
  record.SetCreationSignature(std::make_shared<CSignature>("ann", "Create", 45356.5));
  record.AddSignature(std::make_shared<CSignature>("bob", "Review", 45357));
  EXPECT_EQ(record.Header()->Name(), "Lab 2(1234)");
  EXPECT_EQ(record.GUID(), "{42}");
  // The creation signature is kept apart from the signature list, so after one AddSignature the
  // list holds exactly one.
  EXPECT_EQ(record.SignaturesRef()->Count(), 1);
  EXPECT_EQ(record.SignaturesRef(), record.Header()->Signatures());
  record.ClearSignatures();
  EXPECT_EQ(record.SignaturesRef()->Count(), 0);
  const auto index = record.GetDBIndex();
  EXPECT_EQ(index->ClassID(), "CDataValid");
  EXPECT_EQ(index->IDText(), "Lab 2(1234)");
  // The index date comes from the creation signature (45356.5), not from the valid date.
  EXPECT_EQ(index->Date(), 45356.5);
  EXPECT_EQ(record.RecordID()->IDText(), "Lab 2(1234)");
}

TEST(CDataValid, TestListsBeforeAndAfterSizing) {
  CDataValid record;
  EXPECT_EQ(record.NrTests(), 0);
  EXPECT_EQ(ErrorOf([&] { record.Setup(1); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { record.Curve(1); }), PlatformError::SubscriptOutOfRange);
  record.SetNrTests(0);
  // With zero tests, index 1 can still be read and gives an empty setup and a null curve, while
  // index 2 is out of range.
  EXPECT_EQ(record.Setup(1), "");
  EXPECT_EQ(record.Curve(1), nullptr);
  EXPECT_EQ(ErrorOf([&] { record.Setup(2); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { record.SetNrTests(-1); }), PlatformError::InvalidCall);
  EXPECT_EQ(ErrorOf([&] { record.SetNrTests(CDataValid::kMaxTests + 1); }), PlatformError::InvalidCall);
  record.SetNrTests(CDataValid::kMaxTests);
  // Sizing fills each new slot with a curve object, up to kMaxTests.
  EXPECT_TRUE(record.Curve(CDataValid::kMaxTests));
  EXPECT_EQ(ErrorOf([&] { record.SetCurve(1, nullptr); }), PlatformError::ObjectRequired);
}

TEST(CDataValid, ResizingKeepsWhatRemains) {
  auto record = RunRecord();
  const CCurveRef first = record->Curve(1), second = record->Curve(2);
  // Shrinking to 2 and then growing back to 4 keeps slots 1 and 2 as the same objects. Slots 3 and
  // 4 start again with empty setups and empty curves.
  record->SetNrTests(2);
  EXPECT_EQ(record->NrTests(), 2);
  EXPECT_EQ(ErrorOf([&] { record->Setup(3); }), PlatformError::SubscriptOutOfRange);
  record->SetNrTests(4);
  EXPECT_EQ(record->Curve(1), first);  // the same objects, not copies
  EXPECT_EQ(record->Curve(2), second);
  EXPECT_EQ(record->Setup(2), "600;0.1;10;~;~;10;10;775;500;350;397;100;");
  for (int32_t i = 3; i <= 4; ++i) {
    EXPECT_EQ(record->Setup(i), "");
    ASSERT_TRUE(record->Curve(i));
    EXPECT_EQ(record->Curve(i)->NrPoints(), 0);
  }
  // Each new slot gets its own curve object, not a shared one.
  EXPECT_NE(record->Curve(3), record->Curve(4));
}

TEST(CDataValid, RoundTripThroughTheBuffer) {
  const auto record = RunRecord();
  std::shared_ptr<CDataBuffer> buffer;
  // A null buffer pointer passed in makes SaveToBuffer create the buffer.
  record->SaveToBuffer(buffer, false);
  ASSERT_TRUE(buffer);  // made when none was given
  buffer->Rewind();
  EXPECT_EQ(buffer->ReadTag(), "CDataValid#1");

  CDataValid loaded;
  // LoadFromBuffer with false reads from the start of the buffer, so the ReadTag above does not
  // move where this load begins.
  loaded.LoadFromBuffer(buffer, false);
  EXPECT_TRUE(buffer->AtEnd());
  ExpectSameRecord(*record, loaded);
  EXPECT_NE(loaded.Curve(1), record->Curve(1));  // read into curves of its own
  EXPECT_EQ(BytesOf(loaded), BytesOf(*record));

  // Without a buffer nothing happens.
  loaded.LoadFromBuffer(nullptr, false);
  // The four tests loaded before are still there.
  EXPECT_EQ(loaded.NrTests(), 4);
}

TEST(CDataValid, NoTestsWritesTheCountAlone) {
  CDataValid record;
  record.SetName("Empty(0)");
  record.SetNrTests(0);
  std::shared_ptr<CDataBuffer> buffer;
  record.SaveToBuffer(buffer, false);

  // Tag, header, date, comment, 0, closing tag.
  buffer->Rewind();
  EXPECT_EQ(buffer->ReadTag(), "CDataValid#1");
  CRecordHeader header;
  header.Load(*buffer);
  EXPECT_EQ(header.Name(), "Empty(0)");
  // A valid date that was never set is written as 0, and a comment that was never set as an empty
  // string.
  EXPECT_EQ(buffer->ReadDate(), 0);
  EXPECT_EQ(buffer->ReadString(), "");
  EXPECT_EQ(buffer->ReadLong(), 0);
  EXPECT_EQ(buffer->ReadTag(), "\\CDataValid");
  EXPECT_TRUE(buffer->AtEnd());

  CDataValid loaded;
  loaded.LoadFromBuffer(buffer, false);
  // A loaded record with zero tests behaves like one after SetNrTests(0): index 1 is readable and
  // index 2 is not.
  EXPECT_EQ(loaded.NrTests(), 0);
  EXPECT_EQ(loaded.Setup(1), "");
  EXPECT_EQ(loaded.Curve(1), nullptr);
  EXPECT_EQ(ErrorOf([&] { loaded.Curve(2); }), PlatformError::SubscriptOutOfRange);
}

TEST(CDataValid, AppendModeLeavesTheBlockBeforeInPlace) {
  auto buffer = std::make_shared<CDataBuffer>();
  const CCurveRef foreign = MakeCurve("Other", {1, 2}, {3, 4});
  foreign->Save(*buffer);
  const QByteArray before = buffer->GetBytes();

  const auto record = RunRecord();
  // Append mode writes after the bytes already there, so the foreign curve stays in front
  // unchanged.
  record->SaveToBuffer(buffer, true);
  EXPECT_TRUE(buffer->GetBytes().startsWith(before));
  EXPECT_GT(buffer->Size(), before.size());

  buffer->Rewind();
  CCurve other;
  other.Load(*buffer);
  EXPECT_TRUE(other.IsEqual(*foreign));
  CDataValid loaded;
  // Reading the foreign curve first leaves the position at the start of the validation block; with
  // true, LoadFromBuffer goes on from that current position.
  loaded.LoadFromBuffer(buffer, true);
  ExpectSameRecord(*record, loaded);
  EXPECT_TRUE(buffer->AtEnd());

  // Without append the buffer is cleared first, and read from its start.
  record->SaveToBuffer(buffer, false);
  EXPECT_EQ(buffer->GetBytes(), BytesOf(*record));
  CDataValid again;
  again.LoadFromBuffer(buffer, false);
  ExpectSameRecord(*record, again);
}

TEST(CDataValid, FrameTagsAreNotCompared) {
  // Each pair, whether another version number, foreign words, empty text or another class's tags,
  // still loads the block's items.
  const char* tags[][2] = {{"CDataValid#7", "\\CDataValid"}, {"Foo", "Bar"}, {"", ""}, {"CCurve#1", "\\CCurve"}};
  for (const auto& tag : tags) {
    SCOPED_TRACE(tag[0]);
    BlockWriter block;
    block.Open = tag[0];
    block.Close = tag[1];
    block.Tests = 2;
    CDataValid record;
    record.LoadFromBuffer(BufferOf(block.Write()), false);
    EXPECT_EQ(record.Name(), "Old(1)");
    EXPECT_EQ(record.ValidDate(), 45000.5);
    EXPECT_EQ(record.Comment(), "from a file");
    ASSERT_EQ(record.NrTests(), 2);
    EXPECT_EQ(record.Setup(2), "setup 2");
    EXPECT_EQ(record.Curve(2)->ID(), "C2");
  }
  // Every other record keeps its check.
  CCurve curve;
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->WriteTag("CCurve#7");
  // CCurve, unlike CDataValid, refuses its own class name followed by another number.
  EXPECT_EQ(ErrorOf([&] { curve.LoadFromBuffer(buffer, false); }), RecordError::InvRecType());
}

// Each case is loaded into a full four-test record. The load must fail with the expected code and
// leave the bytes, the count, the curve objects and the buffer's read position exactly as before.
TEST(CDataValid, DamagedBlocksFailAndLeaveTheRecordAsItWas) {
  struct Case {
    const char* Name;
    QByteArray Bytes;
    int32_t Error;
  };
  std::vector<Case> cases;
  {
    // Two longs stand where the header should begin, so reading the header runs out of bytes.
    CDataBuffer wrongKind;  // a number where the header block should start
    wrongKind.WriteTag("CDataValid#1");
    wrongKind.WriteLong(1000);
    wrongKind.WriteLong(5);
    cases.push_back({"item of another kind", wrongKind.GetBytes(), PlatformError::InputPastEnd});
  }
  // Counts below 0, above kMaxTests, and at the extremes of int32_t are refused as BadRecord; no
  // items are written after them.
  for (int32_t tests : {-1, CDataValid::kMaxTests + 1, 2000000000, INT32_MIN}) {
    BlockWriter block;
    block.Tests = tests;
    block.WriteTests = false;
    cases.push_back({"count out of range", block.Write(), RecordError::BadRecord()});
  }
  {
    // A count within the bound but with no items behind it is refused as BadRecord rather than
    // running out of input. This means the count is checked against the bytes left before any item
    // is read.
    BlockWriter block;  // a count within the bound but more than the bytes left
    block.Tests = CDataValid::kMaxTests;
    block.WriteTests = false;
    cases.push_back({"count beyond the bytes", block.Write(), RecordError::BadRecord()});
  }
  {
    BlockWriter block;
    block.Tests = 3;
    // Dropping the last 20 bytes cuts into the third curve or the closing tag, so reading runs
    // past the end.
    cases.push_back({"truncated", block.Write().chopped(20), PlatformError::InputPastEnd});
  }
  // Huge, negative, far-future and NaN valid dates are refused as BadRecord.
  for (const double date : {1e300, -1e300, 3e6, std::nan("")}) {
    BlockWriter block;  // a date beyond every calendar
    block.ValidDate = date;
    cases.push_back({"date out of range", block.Write(), RecordError::BadRecord()});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto record = RunRecord();
    const CCurveRef first = record->Curve(1);
    const QByteArray before = BytesOf(*record);
    const auto buffer = BufferOf(c.Bytes);
    EXPECT_EQ(ErrorOf([&] { record->LoadFromBuffer(buffer, false); }), c.Error);
    EXPECT_EQ(BytesOf(*record), before);
    EXPECT_EQ(record->NrTests(), 4);
    // A failed load puts the buffer's read position back at its start.
    EXPECT_EQ(buffer->ReadPosition(), 0);
    EXPECT_EQ(record->Curve(1), first);
  }
}

class CDataValidStore : public StoreTest {};

// Instrument names with parent-directory parts, a path separator or a drive prefix must still give
// a file directly inside the Validation folder. The record name read back must keep the text as
// typed.
TEST_F(CDataValidStore, SaveAndImportKeepTheRecordInsideTheValidationFolder) {
  const QString folder = mProxy->Directory("Validation");
  ASSERT_FALSE(folder.isEmpty());
  const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9));
  const char* instruments[] = {"Lab 2", "../x", "a/b", "..", "c:\\evil"};
  for (const char* instrument : instruments) {
    SCOPED_TRACE(instrument);
    auto record = RunRecord();
    record->SetName(ValidReport::RecordName(instrument, "1234"));
    const QString fileName = ValidReport::RecordFileName(record->Name(), now);
    const int32_t saved = mProxy->SaveRecord(fileName, record);
    ASSERT_EQ(saved, 0) << qPrintable(MessageText(saved));

    const QString path = folder + "/" + fileName + ".vld";
    ASSERT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    // The file's canonical directory must be the folder itself, not a folder below or above it.
    EXPECT_EQ(QFileInfo(path).canonicalPath(), QFileInfo(folder).canonicalFilePath());

    auto loaded = std::make_shared<CDataValid>();
    ASSERT_EQ(mProxy->ImportRecord(path, loaded), 0);
    ExpectSameRecord(*record, *loaded);
    EXPECT_EQ(loaded->Name(), QString(instrument) + "(1234)");  // the name as typed
  }
  // Nothing was written beside the folder.
  QDir data(QFileInfo(folder).path());
  // The folder's parent holds no files, and each of the five names gave its own .vld file.
  EXPECT_EQ(data.entryList(QDir::Files).size(), 0);
  EXPECT_EQ(QDir(folder).entryList({"*.vld"}, QDir::Files).size(), 5);
}
