/*
 * Tests the seam through which the program asks the user questions. A scripted prompt answers from
 * answers queued beforehand, records each request in Asked(), and reports stray questions and
 * unused answers to the sink it was built with. The Qt prompt shows real dialogs, and these tests
 * drive them through OnModal. Constructing a prompt installs it for CUserPrompt::Instance and
 * MsgBox, and destroying it brings back the prompt installed before. Pure helpers for filter text
 * and dialog placement are tested on their own, and the last test checks that after an end signal
 * every question is answered without the user.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <QApplication>
#include <QDialog>
#include <QPrinter>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "kvbase/testsupport/PastALink.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "platform/EndSignals.h"
#include "platform/ModalDialog.h"
#include "platform/QtUserPrompt.h"
#include "platform/ScriptedUserPrompt.h"

namespace {
// What a caller of the seam looks like: leaving asks first.
bool ConfirmLeave(QWidget* pOwner) {
  // Only a Yes answer leaves; No, or any other answer the box gives, keeps the user in place.
  return CUserPrompt::MsgBox("Do you want to exit without saving changes?", MsgButtons::YesNo, MsgIcon::Question,
                             "Leave", pOwner) == MsgAnswer::Yes;
}

// Failure sink for scripted prompts: each reported failure becomes a non-fatal test failure, so
// the test goes on and shows every one.
void FailPromptTest(const QString& pFailure) { ADD_FAILURE() << pFailure.toStdString(); }

// Runs pFn on the dialog that is about to be shown modally, from the event
// loop the dialog itself runs: no real time passes.
template <class Dialog>
void OnModal(std::function<void(Dialog&)> pFn) {
  // Queued on the application object, the call cannot run now. It runs at the next pass of an
  // event loop, which is the loop the modal dialog's exec starts, so the dialog is already up and
  // active. OnModal must therefore be called before the code that opens the dialog.
  QMetaObject::invokeMethod(
      qApp,
      [pFn] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // A wrong or absent dialog would otherwise wait forever: the failure is recorded and any
        // modal widget found is closed, so its exec returns and the test can end.
        if (!dialog) {
          ADD_FAILURE() << "no modal dialog of the expected kind";
          if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
          return;
        }
        pFn(*dialog);
      },
      Qt::QueuedConnection);
}
}  // namespace

// The scripted answer is what MsgBox returns, so ConfirmLeave leaves on Yes and stays on No. The
// single recorded request keeps the text, title, buttons and icon as passed.
TEST(ScriptedPrompt, AnswersTheMessageBoxAndRecordsTheQuestion) {
  struct Case {
    const char* Name;
    int32_t Answer;
    bool Leaves;
  };
  for (const Case& c : {Case{"yes leaves", MsgAnswer::Yes, true}, Case{"no stays", MsgAnswer::No, false}}) {
    SCOPED_TRACE(c.Name);
    CScriptedUserPrompt prompt(FailPromptTest);
    prompt.AnswerMessageBox(c.Answer);
    EXPECT_EQ(ConfirmLeave(nullptr), c.Leaves);
    // One request is recorded per box shown; ASSERT stops the case before first() could be read on
    // an empty list.
    ASSERT_EQ(prompt.Asked().size(), 1);
    const MessageBoxRequest& asked = prompt.Asked().first().Message;
    EXPECT_EQ(asked.Text, "Do you want to exit without saving changes?");
    EXPECT_EQ(asked.Title, "Leave");
    EXPECT_EQ(asked.Buttons, MsgButtons::YesNo);
    EXPECT_EQ(asked.Icon, MsgIcon::Question);
  }
}

// A box with no fitting answer counts one failure and returns the button that changes nothing: No
// for yes/no, OK when OK is the only button, otherwise Cancel in these cases. This holds whatever
// the unused answer was.
TEST(ScriptedPrompt, AStrayPromptIsAFailureAndChangesNothing) {
  struct Case {
    const char* Name;
    MsgButtons Buttons;
    std::function<void(CScriptedUserPrompt&)> Script;
    int32_t Expected;  // the way out of the box
  };
  const Case cases[] = {
      {"no answer left, yes/no", MsgButtons::YesNo, [](CScriptedUserPrompt&) {}, MsgAnswer::No},
      {"no answer left, OK/cancel", MsgButtons::OKCancel, [](CScriptedUserPrompt&) {}, MsgAnswer::Cancel},
      {"no answer left, OK only", MsgButtons::OKOnly, [](CScriptedUserPrompt&) {}, MsgAnswer::OK},
      {"answer is not a button", MsgButtons::YesNoCancel, [](CScriptedUserPrompt& p) { p.AnswerMessageBox(MsgAnswer::Retry); },
       MsgAnswer::Cancel},
      {"a file dialog was expected", MsgButtons::RetryCancel,
       [](CScriptedUserPrompt& p) { p.AnswerOpenFile(QString("/tmp/a.res")); }, MsgAnswer::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QStringList reported;
    {
      // Failures go to a local list instead of the test, so the expected failure does not fail the
      // test.
      CScriptedUserPrompt prompt([&](const QString& f) { reported << f; });
      c.Script(prompt);
      EXPECT_EQ(CUserPrompt::MsgBox("Overwrite?", c.Buttons), c.Expected);
      EXPECT_EQ(prompt.Failures().size(), 1);
    }
    // The list is read after the prompt is destroyed, so it holds both reports made at the call
    // and any made on destruction; only the first is checked for the question's text.
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_TRUE(reported.first().contains("Overwrite?")) << reported.first().toStdString();
  }
}

// Constructing a prompt installs it over the one before, and destroying it reinstates that one.
// Answers queued and never used are reported once, as one text naming their kinds in the order
// they were queued.
TEST(ScriptedPrompt, AnswersLeftUnusedAreReportedAndThePreviousPromptReturns) {
  CScriptedUserPrompt outer(FailPromptTest);
  QStringList reported;
  {
    CScriptedUserPrompt inner([&](const QString& f) { reported << f; });
    EXPECT_EQ(&CUserPrompt::Installed(), &inner);
    inner.AnswerMessageBox(MsgAnswer::OK);
    inner.AnswerSaveFile(std::nullopt);
  }
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported.first().contains("message box, save file dialog")) << reported.first().toStdString();
  EXPECT_EQ(&CUserPrompt::Installed(), &outer);
}

// Answers are queued in the order the prompts come: a path or text, or nullopt for a cancelled
// dialog. Asked() keeps every request in call order with its kind and content, and Unanswered() is
// zero once each queued answer has been used.
TEST(ScriptedPrompt, FileDialogsGiveThePathOrNothingAndKeepTheRequest) {
  CScriptedUserPrompt prompt(FailPromptTest);
  prompt.AnswerOpenFile(QString("/data/m1.mth"));
  prompt.AnswerSaveFile(std::nullopt);
  prompt.AnswerBrowseFolder(QString("/data"));
  prompt.AnswerInputText(QString("secret"));

  FileDialogRequest open;
  open.Title = "Load Method";
  open.Filter = "Method (*.mth)|*.mth|All Files (*.*)|*.*|";
  open.FilterIndex = 1;
  open.InitialFolder = "/data";
  open.DefaultExtension = "mth";
  open.Flags = FileDialogFlag::FileMustExist | FileDialogFlag::HideReadOnly;
  EXPECT_EQ(CUserPrompt::Instance().OpenFile(open), std::optional<QString>("/data/m1.mth"));
  EXPECT_EQ(CUserPrompt::Instance().SaveFile(FileDialogRequest{}), std::nullopt);
  // The answer comes from the script, not from the folder passed; that folder is kept as the
  // recorded request's InitialFolder, checked as Asked()[2] below.
  EXPECT_EQ(CUserPrompt::Instance().BrowseFolder(nullptr, "Export to", "/home"), std::optional<QString>("/data"));
  TextInputRequest login;
  login.Label = "Password";
  login.Echo = InputEcho::Password;
  EXPECT_EQ(CUserPrompt::Instance().InputText(login), std::optional<QString>("secret"));

  ASSERT_EQ(prompt.Asked().size(), 4);
  const FileDialogRequest& asked = prompt.Asked()[0].File;
  EXPECT_EQ(prompt.Asked()[0].PromptKind, CScriptedUserPrompt::Kind::OpenFile);
  EXPECT_EQ(asked.Title, "Load Method");
  EXPECT_EQ(asked.Filter, open.Filter);
  EXPECT_EQ(asked.InitialFolder, "/data");
  // The two flags come back as their combined bit value, unchanged.
  EXPECT_EQ(asked.Flags, 0x1004u);
  EXPECT_EQ(prompt.Asked()[1].PromptKind, CScriptedUserPrompt::Kind::SaveFile);
  EXPECT_EQ(prompt.Asked()[2].File.InitialFolder, "/home");
  EXPECT_EQ(prompt.Asked()[3].Input.Echo, InputEcho::Password);
  EXPECT_EQ(prompt.Unanswered(), 0);
}

// A non-empty text from ReplaceRefusal refuses the chosen file and is recorded in the request's
// Refusals. The dialog then takes the next queued answer as the user's next choice.
TEST(ScriptedPrompt, ASaveDialogRefusesAFileTheRequestMayNotReplaceAndStaysOpen) {
  QTemporaryDir dir;
  const QString kept = QDir(dir.path()).filePath("kept.mth");
  const QString other = QDir(dir.path()).filePath("other.mth");
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  FileDialogRequest request;
  request.ReplaceRefusal = [](const QString& pPath) -> QString { return "refused " + QFileInfo(pPath).fileName(); };
  CScriptedUserPrompt prompt(FailPromptTest);
  // Refused, then another name: the dialog gives that one.
  prompt.AnswerSaveFile(kept);
  prompt.AnswerSaveFile(other);
  // kept.mth exists and is refused with the lambda's text, while other.mth, not yet there, is
  // accepted. Both answers belong to this one call, so Asked() holds one entry.
  EXPECT_EQ(CUserPrompt::Instance().SaveFile(request), std::optional<QString>(other));
  ASSERT_EQ(prompt.Asked().size(), 1);
  EXPECT_EQ(prompt.Asked()[0].Refusals, QStringList{"refused kept.mth"});
  // Refused and no other choice: cancelled.
  prompt.AnswerSaveFile(kept);
  EXPECT_EQ(CUserPrompt::Instance().SaveFile(request), std::nullopt);
  // A file that is not there yet is never asked about.
  request.ReplaceRefusal = [](const QString&) { return QString("refused"); };
  prompt.AnswerSaveFile(other + ".new");
  EXPECT_EQ(CUserPrompt::Instance().SaveFile(request), std::optional<QString>(other + ".new"));
  // last() is the third call's request: no refusal is recorded, although this function refuses
  // everything.
  EXPECT_TRUE(prompt.Asked().last().Refusals.isEmpty());
}

// ParseFileFilter splits bar-separated text into description and pattern pairs, and QtNameFilters
// makes one Qt name filter per pair. Each description is followed by its patterns in parentheses,
// with semicolons becoming spaces: "Text|*.txt;*.csv" gives "Text (*.txt *.csv)". A description
// that already ends with its patterns in parentheses is kept as is, and other parentheses do not
// count. A trailing bar adds nothing, and empty text gives no filters.
TEST(FileFilterText, PairsBecomeDisplayTextsAndPatterns) {
  struct Case {
    const char* Name;
    QString Filter;
    QStringList QtFilters;
  };
  const Case cases[] = {
      {"two pairs and the trailing bar", "Binary Data (*.res)|*.res|Ascii Data (*.txt)|*.txt|",
       {"Binary Data (*.res)", "Ascii Data (*.txt)"}},
      {"no description", "(*.exp)|*.exp|All Files (*.*)|*.*|", {"(*.exp)", "All Files (*.*)"}},
      {"description without patterns", "Methods|*.mth", {"Methods (*.mth)"}},
      {"several patterns", "Text|*.txt;*.csv|", {"Text (*.txt *.csv)"}},
      {"parentheses that are not the patterns", "Data (old)|*.dat|", {"Data (old) (*.dat)"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(QtNameFilters(ParseFileFilter(c.Filter)), c.QtFilters);
  }
}

// The place is the owner's top left plus half the size difference, halved with truncation toward
// zero. Centred: 100+(800-400)/2=300 and 50+(600-300)/2=200. Odd sizes: (801-400)/2=200. Larger
// than the owner: (200-401)/2=-100, plus 100 gives 0, and likewise for height. An owner lying
// wholly at negative x or negative y gives no place at all.
TEST(DialogPlacement, CentresOverTheOwnerUnlessTheOwnerIsOffTheScreen) {
  struct Case {
    const char* Name;
    QRect Owner;
    QSize Dialog;
    std::optional<QPoint> Place;
  };
  const Case cases[] = {
      {"centred", QRect(100, 50, 800, 600), QSize(400, 300), QPoint(300, 200)},
      {"odd halves truncate", QRect(0, 0, 801, 601), QSize(400, 300), QPoint(200, 150)},
      {"larger than its owner", QRect(100, 100, 200, 100), QSize(401, 301), QPoint(0, 0)},
      {"owner off to the left", QRect(-800, 50, 800, 600), QSize(400, 300), std::nullopt},
      {"owner off to the top", QRect(100, -600, 800, 600), QSize(400, 300), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CentredOverOwner(c.Owner, c.Dialog), c.Place);
  }
}

// The callback reads the buttons with the mnemonic & stripped, measures how far the box's frame
// centre is from the owner's, and clicks No. MessageBox must return No's classic answer number.
// Sorting makes the check independent of the platform's button order, and two pixels allow for
// rounding of the centre.
TEST(QtPrompt, MessageBoxShowsTheButtonsAndAnswersTheClassicNumber) {
  QWidget owner;
  owner.setGeometry(200, 100, 900, 700);
  owner.show();
  CQtUserPrompt prompt;
  QStringList buttons;
  QPoint centreOffset;
  OnModal<QMessageBox>([&](QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) buttons << button->text().remove('&');
    centreOffset = box.frameGeometry().center() - owner.frameGeometry().center();
    box.button(QMessageBox::No)->click();
  });
  MessageBoxRequest request;
  request.Owner = &owner;
  request.Text = "Save the method?";
  request.Buttons = MsgButtons::YesNoCancel;
  EXPECT_EQ(prompt.MessageBox(request), MsgAnswer::No);
  buttons.sort();
  EXPECT_EQ(buttons, QStringList({"Cancel", "No", "Yes"}));
  EXPECT_LE(centreOffset.manhattanLength(), 2);
}

// With a child control as owner, the dialog centres over the control's own global rectangle, not
// over its window. That rectangle is the control's top left mapped to global coordinates, plus the
// control's size.
TEST(QtPrompt, ADialogOwnedByAControlStandsOverThatControl) {
  // A module's control well inside its window, as the plate reader's view
  // that owns "Load Plate Description File".
  QWidget window;
  window.setGeometry(200, 100, 900, 700);
  auto* control = new QWidget(&window);
  control->setGeometry(400, 300, 300, 200);
  window.show();
  const QPoint controlCentre = QRect(control->mapToGlobal(QPoint(0, 0)), control->size()).center();
  CQtUserPrompt prompt;
  QPoint boxOffset;
  OnModal<QMessageBox>([&](QMessageBox& box) {
    boxOffset = box.frameGeometry().center() - controlCentre;
    box.button(QMessageBox::Ok)->click();
  });
  MessageBoxRequest message;
  message.Owner = control;
  message.Text = "Plate loaded";
  prompt.MessageBox(message);
  // A message box settles its width once shown: a few pixels either way.
  EXPECT_LE(boxOffset.manhattanLength(), 20);

  QPoint fileOffset;
  OnModal<QFileDialog>([&](QFileDialog& dialog) {
    fileOffset = dialog.frameGeometry().center() - controlCentre;
    // Rejecting lets OpenFile return; only the position taken while the dialog was open is
    // checked.
    dialog.reject();
  });
  FileDialogRequest request;
  request.Owner = control;
  request.Title = "Load Plate Description File";
  request.InitialFolder = QDir::currentPath();
  prompt.OpenFile(request);
  EXPECT_LE(fileOffset.manhattanLength(), 2);
}

// FilterIndex counts pairs from 1, so 2 preselects the second pair, Ascii Data. A name typed
// without extension comes back as result.txt, so the leading dot in ".txt" is not doubled. The
// dialog also leaves the process's current folder where it was.
TEST(QtPrompt, FileDialogPreselectsTheFilterAndGivesTheChosenPath) {
  CQtUserPrompt prompt;
  const QString folder = QDir::currentPath();
  QString selectedFilter;
  OnModal<QFileDialog>([&](QFileDialog& dialog) {
    selectedFilter = dialog.selectedNameFilter();
    dialog.selectFile("result");
    // Invoked by name, so the dialog's own accept runs as it would for a click on its button,
    // applying the typed name.
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  FileDialogRequest request;
  request.Title = "Save Result";
  request.Filter = "Binary Data (*.res)|*.res|Ascii Data (*.txt)|*.txt|";
  request.FilterIndex = 2;
  request.InitialFolder = folder;
  request.DefaultExtension = ".txt";
  std::optional<QString> chosen = prompt.SaveFile(request);
  EXPECT_EQ(selectedFilter, "Ascii Data (*.txt)");
  EXPECT_EQ(chosen, std::optional<QString>(QDir(folder).filePath("result.txt")));
  EXPECT_EQ(QDir::currentPath(), folder);
}

// The type picked in the list decides the extension of a bare name: Ascii gives .txt and Binary
// gives .res.
TEST(QtPrompt, ANameWithoutExtensionTakesTheTypeTheUserPicked) {
  CQtUserPrompt prompt;
  const QString folder = QDir::currentPath();
  struct SCase {
    int Picked;  // 0-based entry of the type list
    const char* Expected;
  };
  // The all-files entry names no extension: the default one stays.
  for (const SCase& c : {SCase{1, "export.txt"}, SCase{0, "export.res"}, SCase{2, "export.res"}}) {
    SCOPED_TRACE(c.Expected);
    OnModal<QFileDialog>([&](QFileDialog& dialog) {
      // The type list of Qt's widget-based file dialog carries this object name.
      auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
      ASSERT_NE(types, nullptr);
      // setCurrentIndex alone emits no activated signals, since Qt sends those only for a user's
      // pick, so they are emitted by hand next.
      types->setCurrentIndex(c.Picked);
      // What a pick with the mouse sends.
      emit types->activated(c.Picked);
      emit types->textActivated(types->itemText(c.Picked));
      dialog.selectFile("export");
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    FileDialogRequest request;
    request.Filter = "Binary Data (*.res)|*.res|Ascii Data (*.txt)|*.txt|All Files (*.*)|*.*|";
    request.InitialFolder = folder;
    request.DefaultExtension = "res";
    EXPECT_EQ(prompt.SaveFile(request), std::optional<QString>(QDir(folder).filePath(c.Expected)));
  }
}

// A proposed name whose last dot begins no extension, as the time in an
// automatic result name does, is proposed with the type's extension: saved
// as it is proposed, or as another type, it keeps its whole name.
TEST(QtPrompt, AProposedNameWithDotsKeepsThemWhateverTheType) {
  CQtUserPrompt prompt;
  const QString folder = QDir::currentPath();
  const QString name = "Result(10.06.26_15.12.2026)";
  struct SCase {
    int Picked;  // 0-based entry of the type list, -1 as proposed
    QString Proposed;
    QString Expected;
  };
  // The dotted name as proposed gets .res, the default. With Ascii picked it gets .txt, and it
  // keeps its dots in both cases. A proposed name that already ends in a listed type's extension
  // is saved unchanged.
  for (const SCase& c : {SCase{-1, name, name + ".res"}, SCase{1, name, name + ".txt"},
                         SCase{-1, "export.txt", "export.txt"}}) {
    SCOPED_TRACE(c.Expected.toStdString());
    OnModal<QFileDialog>([&](QFileDialog& dialog) {
      // Picked -1 leaves the type list alone, so the dialog is accepted with the proposed name and
      // the preselected type.
      if (c.Picked >= 0) {
        auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        types->setCurrentIndex(c.Picked);
        emit types->activated(c.Picked);
        emit types->textActivated(types->itemText(c.Picked));
      }
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    FileDialogRequest request;
    request.Filter = "Binary Data (*.res)|*.res|Ascii Data (*.txt)|*.txt|All Files (*.*)|*.*|";
    request.InitialFolder = folder;
    request.DefaultExtension = "res";
    request.FileName = c.Proposed;
    EXPECT_EQ(prompt.SaveFile(request), std::optional<QString>(QDir(folder).filePath(c.Expected)));
  }
}

// A file the caller may not replace is refused in the dialog, which stays
// open, before the dialog asks whether to replace it; a file it may replace
// gets the question.
TEST(QtPrompt, AFileThatMayNotBeReplacedIsRefusedBeforeTheQuestion) {
  CQtUserPrompt prompt;
  QTemporaryDir dir;
  const QString kept = QDir(dir.path()).filePath("kept.mth");
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  FileDialogRequest request;
  request.InitialFolder = dir.path();
  // OverwritePrompt makes the dialog ask before it replaces an existing file.
  request.Flags = FileDialogFlag::OverwritePrompt;
  QString refusal = "No right to replace kept.mth";
  // The lambda reads refusal by reference, so clearing the string later lets the same request
  // allow the replace.
  request.ReplaceRefusal = [&refusal](const QString& pPath) { return pPath.endsWith("kept.mth") ? refusal : QString(); };

  QStringList boxes;
  bool stayedOpen = false;
  OnModal<QFileDialog>([&](QFileDialog& dialog) {
    dialog.selectFile(kept);
    // Queued from inside the file dialog's callback, this runs from the loop of the next modal
    // widget, the box that accept opens, and records its text.
    OnModal<QMessageBox>([&](QMessageBox& box) {
      boxes << box.text();
      box.accept();
    });
    // invokeMethod with no connection type runs at once in this thread, so accept, its box
    // included, has finished before visibility is read. A dialog still visible means the refusal
    // kept it open. reject then ends the dialog, and SaveFile gives nothing.
    QMetaObject::invokeMethod(&dialog, "accept");
    stayedOpen = dialog.isVisible();
    dialog.reject();
  });
  EXPECT_EQ(prompt.SaveFile(request), std::nullopt);
  EXPECT_TRUE(stayedOpen);
  // Only the refusal box was seen, never the replace question.
  EXPECT_EQ(boxes, QStringList{refusal});

  // Empty text means the file may be replaced, so the Yes below answers the dialog's own replace
  // question and the existing path comes back.
  refusal.clear();
  boxes.clear();
  OnModal<QFileDialog>([&](QFileDialog& dialog) {
    dialog.selectFile(kept);
    OnModal<QMessageBox>([&](QMessageBox& box) {
      boxes << box.text();
      box.button(QMessageBox::Yes)->click();
    });
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  EXPECT_EQ(prompt.SaveFile(request), std::optional<QString>(kept));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.first().contains("already exists")) << boxes.first().toStdString();
}

// A folder named past a link and "..", as a store's folders may be: every
// file dialog opens in the folder the system walks the name to, not in the
// one the name's text leads to, nor, with none there, somewhere else.
TEST(QtPrompt, AFileDialogOpensInTheFolderItsNameLeadsTo) {
  QTemporaryDir dir;
  const SPastALink results(dir.path(), "Results");
  ASSERT_TRUE(results.Made);
  ASSERT_TRUE(QDir().mkdir(results.Real));
  // canonicalFilePath resolves links and "..", giving the folder the system really reaches; each
  // dialog's directory must equal it.
  const QString real = QFileInfo(results.Real).canonicalFilePath();
  CQtUserPrompt prompt;
  FileDialogRequest request;
  request.InitialFolder = results.Named;
  const struct {
    const char* Dialog;
    std::function<void()> Show;
  } dialogs[] = {
      {"open", [&] { prompt.OpenFile(request); }},
      {"save", [&] { prompt.SaveFile(request); }},
      {"folder", [&] { prompt.BrowseFolder(nullptr, "Folder", results.Named); }},
  };
  // The first round has no folder where the name's text alone leads, and the second has one. In
  // both rounds every dialog must open in the resolved folder.
  for (const bool decoy : {false, true}) {
    if (decoy) ASSERT_TRUE(QDir().mkdir(results.Decoy));
    for (const auto& d : dialogs) {
      SCOPED_TRACE(std::string(d.Dialog) + (decoy ? ", a folder where the text leads" : ""));
      QString shown;
      OnModal<QFileDialog>([&shown](QFileDialog& dialog) {
        shown = dialog.directory().absolutePath();
        dialog.reject();
      });
      d.Show();
      EXPECT_EQ(shown, real);
    }
  }
}

TEST(QtPrompt, CancelledDialogsGiveNothing) {
  CQtUserPrompt prompt;
  OnModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(prompt.OpenFile(FileDialogRequest{}), std::nullopt);
  // InputText's dialog is matched as a plain QDialog, so qobject_cast finds it whatever QDialog
  // subclass it is; rejecting it gives nullopt.
  OnModal<QDialog>([](QDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(prompt.InputText(TextInputRequest{}), std::nullopt);
}

TEST(ScriptedPromptDeathTest, FailuresNobodyReadEndTheProcess) {
  // The threadsafe style runs each death statement in a fresh run of the test binary, which suits
  // a process running Qt. A scripted prompt built without a sink ends the process on a failure: an
  // unexpected box, or an answer left unused when the prompt goes. The pattern is a regular
  // expression, hence the escaped question mark.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        CScriptedUserPrompt prompt;
        CUserPrompt::MsgBox("Delete the result?", MsgButtons::YesNo);
      },
      "unexpected message box \"Delete the result\\?\"");
  EXPECT_DEATH(
      {
        CScriptedUserPrompt prompt;
        prompt.AnswerOpenFile(std::nullopt);
      },
      "never asked for: open file dialog");
  // Read failures are the test's own business.
  CScriptedUserPrompt prompt;
  CUserPrompt::MsgBox("Delete the result?", MsgButtons::YesNo);
  EXPECT_EQ(prompt.Failures().size(), 1);
}

// Once the system's signal ends the program, no question reaches the user
// (the scripted prompt fails the test on any) and none waits: a message box
// gives its own unattended answer or the one of its buttons that changes
// nothing, a file, folder, text or printer choice is cancelled, and a modal
// dialog is rejected without being shown.
TEST(EndSignals, OnceASignalEndsTheProgramEveryQuestionIsAnsweredForTheUser) {
  QWidget window;
  // Watch ties the signal handling to this window, which must close once the signal arrives.
  CEndSignals::Watch(&window);
  window.show();
  CScriptedUserPrompt prompt(FailPromptTest);
  bool shown = false;
  // The replaced runner marks any modal dialog that would be shown. SetRunner gives back the
  // previous runner, which is restored at the end.
  const CModalDialog::Runner previous = CModalDialog::SetRunner([&shown](QDialog& pDialog) {
    shown = true;
    pDialog.accept();
  });
  ::raise(SIGTERM);
  // Events are processed so the signal's effect, handled through the event loop, takes place
  // before the checks.
  QCoreApplication::processEvents();
  EXPECT_TRUE(CEndSignals::Ending());
  EXPECT_FALSE(window.isVisible()) << "the window did not close";

  // Unattended 0 means the box has no answer of its own, so it gives the button that changes
  // nothing. That is OK for OK only, Cancel where there is one, No for yes/no, and Abort for
  // abort/retry/ignore. A non-zero Unattended, here Yes, is returned as given.
  const struct {
    MsgButtons Buttons;
    int32_t Unattended;
    int32_t Answer;
  } boxes[] = {
      {MsgButtons::OKOnly, 0, MsgAnswer::OK},         {MsgButtons::OKCancel, 0, MsgAnswer::Cancel},
      {MsgButtons::YesNo, 0, MsgAnswer::No},          {MsgButtons::YesNoCancel, 0, MsgAnswer::Cancel},
      {MsgButtons::RetryCancel, 0, MsgAnswer::Cancel}, {MsgButtons::AbortRetryIgnore, 0, MsgAnswer::Abort},
      {MsgButtons::YesNo, MsgAnswer::Yes, MsgAnswer::Yes},
  };
  for (const auto& box : boxes) {
    MessageBoxRequest request;
    request.Buttons = box.Buttons;
    request.Unattended = box.Unattended;
    EXPECT_EQ(CUserPrompt::Instance().MessageBox(request), box.Answer) << static_cast<int>(box.Buttons);
  }
  EXPECT_EQ(CUserPrompt::Instance().OpenFile(FileDialogRequest{}), std::nullopt);
  EXPECT_EQ(CUserPrompt::Instance().SaveFile(FileDialogRequest{}), std::nullopt);
  EXPECT_EQ(CUserPrompt::Instance().BrowseFolder(nullptr, "Export to", "/home"), std::nullopt);
  EXPECT_EQ(CUserPrompt::Instance().InputText(TextInputRequest{}), std::nullopt);
  QPrinter printer;
  EXPECT_FALSE(CUserPrompt::Instance().PrintSetup(nullptr, printer));
  QDialog dialog;
  // Run rejects without calling the runner, so shown stays false. Asked() stays empty because no
  // question reached the scripted prompt.
  EXPECT_EQ(CModalDialog::Run(dialog), QDialog::Rejected);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(prompt.Asked().isEmpty());
  CModalDialog::SetRunner(previous);
}
