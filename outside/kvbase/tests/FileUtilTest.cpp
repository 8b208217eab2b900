#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kvbase/CFileUtil.h"
#include "kvbase/CStringList.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "kvbase/testsupport/SharedFolder.h"

namespace {
TEST(FileUtil, NamePartsWithEitherSeparator) {
  struct Case {
    const char* Name;
    QString Path, Directory, Extension, NoExtension;
  } cases[] = {
      {"backslashes", "C:\\Data\\Methods\\Run1.mth", "Run1.mth", "mth", "C:\\Data\\Methods\\Run1"},
      {"slashes", "/store/Data/Run1.res", "Run1.res", "res", "/store/Data/Run1"},
      {"mixed", "C:\\store/Data\\a.b.txt", "a.b.txt", "txt", "C:\\store/Data\\a.b"},
      {"dot in folder only", "C:\\data.v2\\Run1", "Run1", "", "C:\\data.v2\\Run1"},
      {"dot in folder and name", "/x/data.v2/Run1.mth", "Run1.mth", "mth", "/x/data.v2/Run1"},
      {"no folder", "plate.wpc", "plate.wpc", "wpc", "plate"},
      {"name starting with its dot", "/home/u/.cfg", ".cfg", "", "/home/u/.cfg"},
      {"trailing separator", "C:\\Data\\", "", "", "C:\\Data\\"},
      {"empty", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFileUtil::StripDirectory(c.Path), c.Directory) << c.Name;
    EXPECT_EQ(CFileUtil::Extension(c.Path), c.Extension) << c.Name;
    EXPECT_EQ(CFileUtil::StripExtension(c.Path), c.NoExtension) << c.Name;
  }
  EXPECT_EQ(CFileUtil::StripDirectory(CFileUtil::StripExtension("C:\\trays\\Tray 60.tdf")), "Tray 60");
}

TEST(FileUtil, TextBytesEncodeEveryLineAloneAndEndItWithCrLf) {
  // A lone surrogate at a line's end is not joined with the next line's.
  const QStringList lines = {"plain", QString::fromUtf8("\xc3\xa4 \xe2\x82\xac"), QString(QChar(0xD800)),
                             QString(QChar(0xDC00)) + "x", ""};
  QByteArray expected;
  for (const QString& line : lines) expected += line.toLocal8Bit() + "\r\n";
  EXPECT_EQ(CFileUtil::TextBytes(CStringList(lines)), expected);
  EXPECT_EQ(CFileUtil::TextBytes(CStringList()), QByteArray());
}

TEST(FileUtil, SafeFileNamesStayInTheirFolder) {
  struct Case {
    const char* Name;
    const char* File;
  } cases[] = {
      {"Lab 2(1234)", "Lab 2(1234)"},
      {"../x(1)", "___x(1)"},
      {"a/b(1)", "a_b(1)"},
      {"a\\b:c*d?e\"f<g>h|i(1)", "a_b_c_d_e_f_g_h_i(1)"},
      {"..", "__"},
      {".", "_"},
      {".hidden(1)", "_hidden(1)"},
      {"v1.2(3)", "v1.2(3)"},
      {"a...b", "a___b"},
      {"tab\there\x01(1)", "tab_here_(1)"},
      {"", "_"},
      // Format characters are left out: a right-to-left override would show
      // "invoice<U+202E>gpj.exe" as "invoiceexe.jpg".
      {"invoice\xE2\x80\xAEgpj.exe", "invoicegpj.exe"},
      {"a\xE2\x80\x8B.\xEF\xBB\xBF.b", "a__b"},          // zero-width space and byte-order mark between dots
      {"tag\xF3\xA0\x81\x81ged", "tagged"},                // a tag character, beyond the 16-bit range
      {"\xE2\x80\xAE", "_"},
      {"cl\xF0\x9D\x84\x9E" "ef", "cl\xF0\x9D\x84\x9E" "ef"},  // a symbol beyond the 16-bit range stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = CFileUtil::SafeFileName(QString::fromUtf8(c.Name));
    EXPECT_EQ(file, c.File);
    EXPECT_FALSE(file.contains("..")) << qPrintable(file);
    EXPECT_FALSE(file.contains('/'));
  }
}

TEST(FileUtil, FitFileNameCutsWholeCharactersToTheByteLimit) {
  const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // 4 bytes, a surrogate pair
  struct Case {
    QString Name;
    qsizetype MaxBytes;
    QString Fitted;
  } cases[] = {
      {"Lab 2", 255, "Lab 2"},
      {"Lab 2", 3, "Lab"},
      {QString::fromUtf8("\xC2\xB5\xC2\xB5"), 3, QString::fromUtf8("\xC2\xB5")},  // "µ" takes 2 bytes
      {"a" + clef, 4, "a"},
      {"a" + clef, 5, "a" + clef},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name.toStdString() + " " + std::to_string(c.MaxBytes));
    EXPECT_EQ(CFileUtil::FitFileName(c.Name, c.MaxBytes), c.Fitted);
  }
}

// Text another program wrote is read line by line: valid UTF-8 as UTF-8,
// any other line in Windows-1252, the code page such writers use, so that
// none of their characters becomes a replacement character.
TEST(FileUtil, TextLinesAreUtf8OrElseWindows1252) {
  const struct {
    const char* Meaning;
    QByteArray Line;
    QString Read;
  } cases[] = {
      {"UTF-8", "S2\xc2\xb5 \xe2\x82\xac", QString::fromUtf8("S2\u00b5 \u20ac")},
      {"a Latin-1 byte", "S2\xb5", QString::fromUtf8("S2\u00b5")},
      {"bytes Windows-1252 gives other characters than Latin-1", "\x80\x93x\x94\x9f",
       QString::fromUtf8("\u20ac\u201cx\u201d\u0178")},
      {"a byte Windows-1252 leaves free", "a\x81", QString::fromUtf8("a\u0081")},
      {"a UTF-8 sequence cut short", "x\xc3", QString::fromUtf8("x\u00c3")},
      {"an encoded surrogate is no UTF-8", "\xed\xa0\x80", QString::fromUtf8("\u00ed\u00a0\u20ac")},
  };
  for (const auto& c : cases) {
    CStringList lines;
    CFileUtil::SplitTrimmedLines(" " + c.Line + " \r\nS1\xc2\xb5\r\n", lines);
    EXPECT_EQ(lines.ToStringList(), QStringList({c.Read, QString::fromUtf8("S1\u00b5")})) << c.Meaning;
  }
}

// Exports are written as the record store's own files are: into a store's
// set-group-id folder they are its group's whatever the account's umask.
TEST(FileUtil, WrittenLinesAreSharedInASharedFolder) {
  QTemporaryDir dir;
  const CSharedFolder shared(dir.path());
  CFileUtil::WriteLines(shared.Path("export.txt"), CStringList(QStringList{"a", "b"}));
  CFileUtil::WriteLines(dir.filePath("private.txt"), CStringList(QStringList{"a"}));
  EXPECT_EQ(CSharedFolder::ModeOf(shared.Path("export.txt")), 0660u);
  EXPECT_EQ(CSharedFolder::ModeOf(dir.filePath("private.txt")), 0600u);
  QFile written(shared.Path("export.txt"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), "a\r\nb\r\n");
  EXPECT_EQ(ErrorOf([&] { CFileUtil::WriteLines(dir.filePath("no/folder/x.txt"), CStringList()); }),
            PlatformError::PathNotFound);
}

class FileUtilFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    QDir(mDir.path()).mkpath("Data.v2/Methods/sub.mth");
    for (const char* name : {"b.mth", "A.MTH", "notes.txt"}) {
      QFile file(mDir.path() + "/Data.v2/Methods/" + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
  QString Folder() const { return mDir.path() + "/Data.v2/Methods"; }
  QTemporaryDir mDir;
};

TEST_F(FileUtilFolder, ListFilesMatchesTheWildcardWithoutRegardToCase) {
  QString pattern = Folder() + "\\*.mth";  // a backslash, as a store written elsewhere has, before the wildcard
  EXPECT_EQ(CFileUtil::ListFiles(pattern, true), (QStringList{Folder() + "/A.MTH", Folder() + "/b.mth"}));
  EXPECT_EQ(CFileUtil::ListFiles(pattern, false).size(), 3);  // the folder "sub.mth" too
  EXPECT_TRUE(CFileUtil::ListFiles(mDir.path() + "/missing/*.mth").isEmpty());
  // A folder named past a link and "..": the paths keep the name, which
  // leads to each file as every open walks it.
  ASSERT_TRUE(QFile::link(Folder(), mDir.path() + "/link"));
  const QString past = mDir.path() + "/link/../Methods";
  const QStringList listed = CFileUtil::ListFiles(past + "/*.mth");
  EXPECT_EQ(listed, (QStringList{past + "/A.MTH", past + "/b.mth"}));
  for (const QString& path : listed) EXPECT_TRUE(CFileUtil::FileExists(path)) << qPrintable(path);
}

TEST_F(FileUtilFolder, FileExistsOnlyForFiles) {
  EXPECT_TRUE(CFileUtil::FileExists(Folder() + "/b.mth"));
  EXPECT_TRUE(CFileUtil::FileExists(QString(Folder() + "/b.mth").replace('/', '\\')));
  EXPECT_FALSE(CFileUtil::FileExists(Folder() + "/sub.mth"));
  EXPECT_FALSE(CFileUtil::FileExists(Folder() + "/none.mth"));
  EXPECT_FALSE(CFileUtil::FileExists(""));
}

// ".." is left to the system: after a link it leads up from where the
// link leads, so the full path names the file every open finds.
TEST_F(FileUtilFolder, FullPathIsAbsoluteAndKeepsWhatOnlyTheSystemResolves) {
  QString saved = QDir::currentPath();
  QDir::setCurrent(mDir.path());
  const QString here = QDir::currentPath();
  EXPECT_EQ(CFileUtil::FullPath("Data.v2\\.\\Methods\\\\b.mth"), here + "/Data.v2/Methods/b.mth");
  EXPECT_EQ(CFileUtil::FullPath("."), here);
  EXPECT_EQ(CFileUtil::FullPath(""), here);
  EXPECT_EQ(CFileUtil::FullPath("/abs/x/../y"), "/abs/x/../y");
  ASSERT_TRUE(QFile::link(Folder(), "link"));
  const QString past = CFileUtil::FullPath("link/../Methods/b.mth");
  EXPECT_EQ(past, here + "/link/../Methods/b.mth");
  EXPECT_TRUE(CFileUtil::FileExists(past));
  QDir::setCurrent(saved);
}
}  // namespace
