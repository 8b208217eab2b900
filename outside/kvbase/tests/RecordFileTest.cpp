#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kvbase/CAppServices.h"
#include "kvbase/CCurve.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRecordHeader.h"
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

std::shared_ptr<CParamSet> FileSampleSet() {
  auto set = std::make_shared<CParamSet>();
  set->Add(CAppServices::NewParamDef("DataDir", 4, "", "", 1, "", "", "", true, 0, 0), Variant("/srv/store"));
  set->Add(CAppServices::NewParamDef("Count", 2, "", "", 1, "", "", "", true, 0, 0), Variant(3.0));
  return set;
}
}  // namespace

class RecordFile : public ::testing::Test {
 protected:
  QTemporaryDir mDir;
  QString Path(const QString& pName) const { return mDir.filePath(pName); }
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
