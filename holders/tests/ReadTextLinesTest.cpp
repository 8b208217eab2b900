/*
 * Writes each case's content to a file in a temporary directory, then checks what ReadTextLines
 * returns, the lines it leaves in the list, and that the error context names the path exactly when
 * an error number comes back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "kvbase/CErrorService.h"
#include "kvbase/CStringList.h"
#include "holders/ReadTextLines.h"

namespace {
TEST(ReadTextLines, ReadsTrimmedLinesAndLeavesTheListAloneForAMissingFile) {
  QTemporaryDir dir;
  struct Case {
    const char* Meaning;
    const char* Content;  // nullptr: no file
    int32_t Error;
    QStringList Lines;
  } cases[] = {
      {"a missing file leaves the list", nullptr, 0, {"kept"}},
      {"an empty file has no first line", "", PlatformError::InputPastEnd, {}},
      {"CR LF lines lose their blanks, not their TABs", "  Tray 60 \r\n 2\r\n\r\n\t\"R\",9,13 \r\n", 0,
       {"Tray 60", "2", "", "\t\"R\",9,13"}},
      {"LF lines without a last line end", "a\nb  \n  c", 0, {"a", "b", "c"}},
      {"CR alone ends a line too", "a\rb\r\rc\r", 0, {"a", "b", "", "c"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Numbering from 1 gives every case its own file, so the missing-file case finds nothing an
    // earlier case wrote.
    const QString path = dir.filePath(QStringLiteral("file%1.tdf").arg(++n));
    if (c.Content) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.Content);
    }
    CErrorService::SetContext(QString());
    // Starting from "kept" shows that a missing file leaves the list as it was, while every other
    // case replaces it.
    CStringList lines(QStringList{"kept"});
    EXPECT_EQ(ReadTextLines(path, lines), c.Error) << c.Meaning;
    EXPECT_EQ(lines.ToStringList(), c.Lines) << c.Meaning;
    EXPECT_EQ(CErrorService::Context(), c.Error ? path : QString()) << c.Meaning;
  }
}
}  // namespace
