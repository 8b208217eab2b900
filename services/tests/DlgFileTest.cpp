/*
 * Tests a file-dialog service through its static helpers and a scripted prompt that stands in for
 * real dialogs. EffectiveFileTypes turns a comma-separated type list and a default extension into
 * the list actually used. BuildDialogFilter and DialogFilterIndex derive the filter string and the
 * 1-based preselected entry from that list. ShowOpenDialog, ShowSaveDialog and ShowFileDialog send
 * a request to CScriptedUserPrompt, which records it and returns the scripted answer, so tests
 * check both what was asked and what came back. Geometry and string helpers are checked as pure
 * functions.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "services/DlgFile.h"
#include "platform/ScriptedUserPrompt.h"

namespace {
// Given to CScriptedUserPrompt as its failure callback, so an unscripted dialog marks the test
// failed without stopping it.
void Fail(const QString& pFailure) { ADD_FAILURE() << qPrintable(pFailure); }
}  // namespace

TEST(DlgFileTest, FilterAndPreselectionFollowTheFileTypeList) {
  struct Case {
    const char* Name;
    QString Types;
    QString Ext;
    QString Filter;
    int32_t Index;
  };
  // Each item "description;ext" becomes "description (*.ext)|*.ext|". For example, with "two
  // types" and extension "txt", the second item matches, so the index is 2. A leading "*.*" moves
  // to the end, an empty item cuts the list, ".TXT" still matches "txt", and when two items match,
  // the later one wins.
  const Case cases[] = {
      {"two types", "Binary Data;res,Ascii Data;txt", "txt",
       "Binary Data (*.res)|*.res|Ascii Data (*.txt)|*.txt|", 2},
      {"empty list with extension", "", "exp", "(*.exp)|*.exp|All Files (*.*)|*.*|", 1},
      {"empty list without extension", "", "", "All Files (*.*)|*.*|", 1},
      {"all files first stands last", "*.*,Binary Data;res", "res", "Binary Data (*.res)|*.res|All Files (*.*)|*.*|",
       1},
      {"all files first, other extension", "*.*,Binary Data;res,Text;txt", "txt",
       "Binary Data (*.res)|*.res|Text (*.txt)|*.txt|All Files (*.*)|*.*|", 2},
      {"colon stays in a description", "Data: binary;res,Text;.txt", ".TXT",
       "Data: binary (*.res)|*.res|Text (*.txt)|*.txt|", 2},
      {"empty item ends the list", "Binary Data;res,,Text;txt", "txt", "Binary Data (*.res)|*.res|", 1},
      {"extension alone", "tdf,Corr.spectrum;cor", "cor", "(*.tdf)|*.tdf|Corr.spectrum (*.cor)|*.cor|", 2},
      {"no match", "Binary Data;res", "xyz", "Binary Data (*.res)|*.res|", 1},
      {"last match wins", "A;res,B;res", "res", "A (*.res)|*.res|B (*.res)|*.res|", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Filter and index both come from the effective list rather than the raw one, which is why an
    // empty list with an extension still gets an "(*.exp)" entry and All Files.
    const QString types = DlgFile::EffectiveFileTypes(c.Types, c.Ext);
    EXPECT_EQ(DlgFile::BuildDialogFilter(types), c.Filter);
    EXPECT_EQ(DlgFile::DialogFilterIndex(types, c.Ext), c.Index);
  }
}

TEST(DlgFileTest, DialogsHandBackTheChosenPathOrLeaveTheNameAlone) {
  QTemporaryDir dir;
  // Kept to prove that neither dialog changes the current folder, and that an empty initial folder
  // is sent as this folder.
  const QString before = QDir::currentPath();
  CScriptedUserPrompt prompt(Fail);
  prompt.AnswerOpenFile(dir.path() + QStringLiteral("/chosen.res"));
  // Answering nothing stands for a cancelled save, which must return -1 and leave the name as it
  // was.
  prompt.AnswerSaveFile(std::nullopt);

  QString name = QStringLiteral("start.res");
  EXPECT_EQ(DlgFile::ShowOpenDialog(nullptr, "Open", "Binary Data;res", dir.path(), "res", name), 0);
  EXPECT_EQ(name, dir.path() + QStringLiteral("/chosen.res"));
  name = QStringLiteral("kept.txt");
  EXPECT_EQ(DlgFile::ShowSaveDialog(nullptr, "Save File", "", "", "txt", name), -1);
  EXPECT_EQ(name, "kept.txt");
  EXPECT_EQ(QDir::currentPath(), before);

  ASSERT_EQ(prompt.Asked().size(), 2);
  const FileDialogRequest& open = prompt.Asked()[0].File;
  EXPECT_EQ(prompt.Asked()[0].PromptKind, CScriptedUserPrompt::Kind::OpenFile);
  EXPECT_EQ(open.Title, "Open");
  EXPECT_EQ(open.Filter, "Binary Data (*.res)|*.res|");
  EXPECT_EQ(open.InitialFolder, dir.path());
  // The request carries the name as it stood before the answer replaced it.
  EXPECT_EQ(open.FileName, "start.res");
  EXPECT_EQ(open.DefaultExtension, "res");
  // Open and save send different flag sets, pinned here by value.
  EXPECT_EQ(open.Flags, 0x8102Cu);
  const FileDialogRequest& save = prompt.Asked()[1].File;
  EXPECT_EQ(prompt.Asked()[1].PromptKind, CScriptedUserPrompt::Kind::SaveFile);
  EXPECT_EQ(save.Filter, "(*.txt)|*.txt|All Files (*.*)|*.*|");
  EXPECT_EQ(save.InitialFolder, before);  // "" is the current folder
  EXPECT_EQ(save.Flags, 0x8082Eu);
}

TEST(DlgFileTest, NamesTooLongForTheBufferAndUnknownModesShowNoDialog) {
  CScriptedUserPrompt prompt(Fail);  // any dialog shown would be a failure
  // A name of exactly kFileBufferSize characters is already too long, so it is refused with -1
  // before any prompt.
  QString name(DlgFile::kFileBufferSize, QLatin1Char('n'));
  const QString original = name;
  EXPECT_EQ(DlgFile::ShowOpenDialog(nullptr, "Open", "", "", "txt", name), -1);
  EXPECT_EQ(name, original);
  name = QStringLiteral("x");
  // Mode "3" is not a known dialog mode, so it also returns -1 without asking.
  EXPECT_EQ(DlgFile::ShowFileDialog(nullptr, "3", "Odd", 0, "", "", "", name), -1);
  EXPECT_EQ(name, "x");
  EXPECT_TRUE(prompt.Asked().isEmpty());
}

TEST(DlgFileTest, HelpersTrimRectanglesAndCentreOverTheOwner) {
  EXPECT_EQ(DlgFile::TrimAtNul(QString("abc") + QChar(0) + "def"), "abc");
  EXPECT_EQ(DlgFile::TrimAtNul("plain"), "plain");
  EXPECT_EQ(DlgFile::RectWidth(QRect(10, 20, 300, 200)), 300);
  EXPECT_EQ(DlgFile::RectHeight(QRect(10, 20, 300, 200)), 200);
  EXPECT_NE(DlgFile::ProcAddress(&DlgFile::TrimAtNul), 0u);

  struct Case {
    QRect Owner;
    QRect Dialog;
    std::optional<QRect> Expected;
  };
  // The dialog's own position is ignored, and its size is centred on the owner. For example, x =
  // 100 + (800 - 400) / 2 = 300 and y = 100 + (600 - 300) / 2 = 250. Odd halves and negative
  // offsets truncate toward zero: (300 - 401) / 2 = -50. An owner whose right or bottom edge lies
  // above or left of zero, or an empty owner, gives no position.
  const Case cases[] = {
      {QRect(100, 100, 800, 600), QRect(0, 0, 400, 300), QRect(300, 250, 400, 300)},
      {QRect(0, 0, 801, 601), QRect(5, 5, 400, 300), QRect(200, 150, 400, 300)},  // odd halves truncate
      {QRect(0, 0, 300, 200), QRect(0, 0, 401, 301), QRect(-50, -50, 401, 301)},  // toward zero
      {QRect(-900, 100, 800, 600), QRect(0, 0, 400, 300), std::nullopt},          // right edge off-screen
      {QRect(100, -700, 800, 600), QRect(0, 0, 400, 300), std::nullopt},          // bottom edge off-screen
      {QRect(), QRect(0, 0, 400, 300), std::nullopt},                              // no owner
  };
  for (const Case& c : cases) EXPECT_EQ(DlgFile::CentreDialogHook(c.Owner, c.Dialog), c.Expected);
}
