#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

// Every question the programs put to the user goes through IUserPrompt, so
// that tests can answer it from a script and check what was asked. Code
// never opens a QMessageBox or a QFileDialog of its own.

// The buttons and icon of a message box, and its answers, keep the classic
// numbers: stored scripts and callers compare against them.
enum class MsgButtons : int32_t { OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class MsgIcon : int32_t { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };

namespace MsgAnswer {
constexpr int32_t OK = 1;
constexpr int32_t Cancel = 2;
constexpr int32_t Abort = 3;
constexpr int32_t Retry = 4;
constexpr int32_t Ignore = 5;
constexpr int32_t Yes = 6;
constexpr int32_t No = 7;
}  // namespace MsgAnswer

struct MessageBoxRequest {
  QWidget* Owner = nullptr;
  QString Text;
  QString Title;  // empty: the application's name
  MsgButtons Buttons = MsgButtons::OKOnly;
  MsgIcon Icon = MsgIcon::None;
  int DefaultButton = 1;  // 1-based position among the buttons
  // The answer while the program ends and no one answers (EndSignals.h);
  // 0: the one of its buttons that changes nothing, Cancel, else No,
  // else the first.
  int32_t Unattended = 0;
};

// What a box of pRequest answers while no one answers.
int32_t UnattendedAnswer(const MessageBoxRequest& pRequest);

// The answers a box with these buttons can give, in button order.
QList<int32_t> MsgButtonAnswers(MsgButtons pButtons);

// Flags of the file dialogs. The values are those of the classic
// open-file-name record, so a caller may pass a stored flag word unchanged;
// flags the dialogs here have no use for are ignored.
namespace FileDialogFlag {
constexpr uint32_t OverwritePrompt = 0x2;
constexpr uint32_t HideReadOnly = 0x4;
constexpr uint32_t NoChangeDir = 0x8;  // the dialogs never change the current folder anyway
constexpr uint32_t PathMustExist = 0x800;
constexpr uint32_t FileMustExist = 0x1000;
}  // namespace FileDialogFlag

struct FileDialogRequest {
  QWidget* Owner = nullptr;
  QString Title;
  // "Description|*.ext|Description|*.ext|": display text and pattern in
  // pairs; a pattern may hold several, separated by ";".
  QString Filter;
  int FilterIndex = 1;  // 1-based pair preselected
  QString InitialFolder;
  QString FileName;          // initial file name, may be empty
  QString DefaultExtension;  // with or without the leading "."
  uint32_t Flags = 0;
  // Save dialogs: asked for a chosen file that exists, before the dialog
  // asks whether to replace it. A text is why it may not be replaced: the
  // dialog shows it instead of the question and stays open for another
  // choice. Empty (or no check): the file may be replaced.
  std::function<QString(const QString& pPath)> ReplaceRefusal;
};

// One display text and its patterns, as a filter text lists them.
struct FileFilter {
  QString Display;
  QStringList Patterns;
};
QList<FileFilter> ParseFileFilter(const QString& pFilter);

// How the typed text shows: as typed, or hidden as a password is.
enum class InputEcho { Normal, Password };

struct TextInputRequest {
  QWidget* Owner = nullptr;
  QString Title;
  QString Label;
  QString Text;  // initial text
  InputEcho Echo = InputEcho::Normal;
};

class IUserPrompt {
 public:
  virtual ~IUserPrompt();
  // Answers one of the MsgAnswer numbers.
  virtual int32_t MessageBox(const MessageBoxRequest& pRequest) = 0;
  // The chosen full path, or nothing when the user cancelled.
  virtual std::optional<QString> OpenFile(const FileDialogRequest& pRequest) = 0;
  virtual std::optional<QString> SaveFile(const FileDialogRequest& pRequest) = 0;
  virtual std::optional<QString> BrowseFolder(QWidget* pOwner, const QString& pTitle, const QString& pInitialFolder) = 0;
  // Lets the user choose and set up the printer; pPrinter is changed only
  // when the answer is true.
  virtual bool PrintSetup(QWidget* pOwner, QPrinter& pPrinter) = 0;
  virtual std::optional<QString> InputText(const TextInputRequest& pRequest) = 0;
};

// The process-wide prompt. By default the Qt dialogs; tests install a
// scripted one. While the program ends (EndSignals.h), Instance asks no one
// and a question open as the end comes is answered for the user: a message
// box gives its unattended answer, a file, folder, text or printer choice
// is cancelled.
class CUserPrompt {
 public:
  static IUserPrompt& Instance();
  // The prompt installed (or the Qt dialogs), which Instance asks.
  static IUserPrompt& Installed();
  // Installs pPrompt (not owned; nullptr returns to the Qt dialogs) and
  // gives back the one it replaces.
  static IUserPrompt* Set(IUserPrompt* pPrompt);

  // Shorthand for the common message box.
  static int32_t MsgBox(const QString& pText, MsgButtons pButtons = MsgButtons::OKOnly, MsgIcon pIcon = MsgIcon::None,
                        const QString& pTitle = QString(), QWidget* pOwner = nullptr);
};

// Where a dialog of pDialogSize goes to stand centred over an owner whose
// frame is pOwnerFrame; nothing when the owner lies off the screen to the
// left or top (its right or bottom edge at 0 or less), where centring would
// hide the dialog as well. Halves are truncated toward zero.
std::optional<QPoint> CentredOverOwner(const QRect& pOwnerFrame, const QSize& pDialogSize);
