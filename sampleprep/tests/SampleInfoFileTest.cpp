#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "sampleprep/SampleInfoFile.h"

namespace {
// The information of a sample as the list hands it over: position, id and
// a comment, with the list's default values.
CParamSet SampleTemplate() {
  CParamSet info;
  info.Add(CParamDef::Make("SamplePos", 4, "Pos", "", 1, "", "", "", true, 600, 0), Variant("7"));
  info.Add(CParamDef::Make("SampleID", 4, "Sample ID", "", 1, "", "*", "", true, 3000, 0), Variant("Sample7"));
  info.Add(CParamDef::Make("Comment", 4, "Comment", "", 1, "", "", "", true, 0, 0), Variant(""));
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
  QString Take(const QString& pHeader = QStringLiteral("[Samples]")) {
    CParamSet info;
    bool missing = false;
    mError = SampleInfoFile::ReadSampleInfoRecord(Path(), pHeader, SampleTemplate(), info, missing);
    mMissing = missing;
    if (info.Count() == 0) return QStringLiteral("-");
    QStringList values;
    for (int32_t i = 1; i <= info.Count(); ++i) values << info.Value(i).ToString();
    return values.join(QLatin1Char('|'));
  }

  QTemporaryDir mDir;
  int32_t mError = 0;
  bool mMissing = false;
};

TEST_F(SampleInfoFileTest, RecordsAreTakenFromTheTopAndTheEmptyFileGoes) {
  Write("[Samples]\r\nSample ID\tPos\r\nA\t1\r\nB\t2\r\n");
  EXPECT_EQ(Take(), "1|A|");
  EXPECT_EQ(Content(), "[Samples]\r\nSample ID\tPos\r\nB\t2\r\n");
  EXPECT_EQ(Take(), "2|B|");
  EXPECT_FALSE(QFile::exists(Path())) << "no record left: the file goes";
  EXPECT_EQ(Take(), "-");
  EXPECT_TRUE(mMissing) << "the waiter is told that the file is gone";
  EXPECT_EQ(mError, 0);
}

TEST_F(SampleInfoFileTest, TheEndMarkEndsTheContent) {
  Write("[Samples]\r\nSample ID\r\nA\r\n[EOF]\r\n[Samples]\r\nSample ID\r\nLate\r\n");
  EXPECT_EQ(Take(), "7|A|");
  EXPECT_FALSE(QFile::exists(Path())) << "what follows the end mark is no content";
  Write("[EOF]\r\n");
  EXPECT_EQ(Take(), "-");
  EXPECT_FALSE(QFile::exists(Path()));
  Write("[samples]\r\nSample ID\r\nNew\r\n");
  EXPECT_EQ(Take(), "7|New|") << "a later file starts again; the header's letter case is free";
}

TEST_F(SampleInfoFileTest, CellsGoByCaptionWithoutRegardToCase) {
  Write("[Samples]\r\nCOMMENT\tUnknown\tsample id\r\ndiluted\tskipped\tS1\textra\r\nshort\r\n");
  EXPECT_EQ(Take(), "7|S1|diluted") << "an unknown caption's cell is skipped, a cell past the captions ignored";
  EXPECT_EQ(Take(), "7|Sample7|short") << "items without a cell keep the template's value";
  Write("[Samples]\r\nVolume\r\n5\r\n");
  EXPECT_EQ(Take(), "7|Sample7|") << "a record that names no item is taken all the same";
}

TEST_F(SampleInfoFileTest, ALineWithABracketIsNeverTaken) {
  const QByteArray content = "[Samples]\r\nSample ID\r\nA[1]\r\nB\r\n";
  Write(content);
  EXPECT_EQ(Take(), "-");
  EXPECT_EQ(Content(), content) << "nothing taken: the file stays as it was";
  EXPECT_EQ(mError, 0);
}

TEST_F(SampleInfoFileTest, TheLastStandardLeavesTheSamplesThatFollow) {
  Write("[Standards]\r\nSample ID\r\nStd1\r\n[Samples]\r\nSample ID\r\nS1\r\n");
  EXPECT_EQ(Take(QStringLiteral("[Standards]")), "7|Std1|");
  EXPECT_EQ(Content(), "[Standards]\r\nSample ID\r\n[Samples]\r\nSample ID\r\nS1\r\n");
  EXPECT_EQ(Take(QStringLiteral("[Standards]")), "-");
  EXPECT_TRUE(QFile::exists(Path())) << "the samples are still to come";
  Write("[Samples]\r\nSample ID\r\nS1\r\n[Standards]\r\nSample ID\r\n");
  EXPECT_EQ(Take(QStringLiteral("[Standards]")), "-");
  EXPECT_TRUE(QFile::exists(Path())) << "an exhausted section at the end does not drop the samples";
  EXPECT_EQ(Take(), "7|S1|");
  EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(SampleInfoFileTest, AHeaderWithoutRecordsGoesAndAFileWithoutTheSectionStays) {
  Write("[Samples]\r\n");
  EXPECT_EQ(Take(), "-");
  EXPECT_FALSE(QFile::exists(Path())) << "a header on the last line: no record, and the file goes";
  Write("[Samples]\r\nSample ID\r\n");
  EXPECT_EQ(Take(), "-");
  EXPECT_FALSE(QFile::exists(Path()));
  Write("Sample ID\r\nS1\r\n");
  EXPECT_EQ(Take(), "-");
  EXPECT_EQ(Content(), "Sample ID\r\nS1\r\n") << "a file without the section may still be being written";
}

TEST_F(SampleInfoFileTest, ReadFailuresNameTheFile) {
  Write("");
  CErrorService::SetContext(QString());
  EXPECT_EQ(Take(), "-");
  EXPECT_EQ(mError, PlatformError::InputPastEnd);
  EXPECT_EQ(CErrorService::Context(), Path());
  QFile::remove(Path());
  ASSERT_TRUE(QDir(mDir.path()).mkdir(QStringLiteral("SampleInfo.Txt")));
  EXPECT_EQ(Take(), "-");
  EXPECT_EQ(mError, PlatformError::PathFileAccess) << "a folder in the file's place";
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
}  // namespace
