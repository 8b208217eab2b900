#pragma once
#include <deque>
#include <functional>
#include <QList>

#include "UserPrompt.h"

// A prompt that answers from a script, for tests. It installs itself as
// the process-wide prompt while it lives and puts the previous one back
// when it goes.
//
// Every prompt is recorded with its texts, so a test can check the
// question as well as the flow. A prompt the script did not expect, an
// answer that is not one of the box's buttons, and answers left unused when
// the script ends are failures: each goes to the failure handler (a test
// passes one that fails the test, e.g. ADD_FAILURE) and is kept in
// Failures(). Without a handler, failures nobody read through Failures()
// end the process when the script ends, so none goes unnoticed. An
// unexpected prompt gets the answer that changes nothing: Cancel where the
// box has it, otherwise its last button; a cancelled dialog.
class CScriptedUserPrompt : public IUserPrompt {
 public:
  enum class Kind { MessageBox, OpenFile, SaveFile, BrowseFolder, PrintSetup, InputText };

  struct Record {
    Kind PromptKind = Kind::MessageBox;
    MessageBoxRequest Message;  // MessageBox
    FileDialogRequest File;     // OpenFile, SaveFile; BrowseFolder fills Title and InitialFolder
    QStringList Refusals;       // SaveFile: the refusals of existing files the dialog showed
    TextInputRequest Input;     // InputText
  };

  using FailureHandler = std::function<void(const QString& pFailure)>;

  explicit CScriptedUserPrompt(FailureHandler pOnFailure = nullptr);
  ~CScriptedUserPrompt() override;
  CScriptedUserPrompt(const CScriptedUserPrompt&) = delete;
  CScriptedUserPrompt& operator=(const CScriptedUserPrompt&) = delete;

  // The script: answers in the order the prompts are expected.
  void AnswerMessageBox(int32_t pAnswer);
  void AnswerOpenFile(std::optional<QString> pPath);  // nothing: cancelled
  // A file the request's replace check refuses is refused in the dialog,
  // which then takes the next save-file answer, or is cancelled.
  void AnswerSaveFile(std::optional<QString> pPath);
  void AnswerBrowseFolder(std::optional<QString> pFolder);
  // Accepts the print dialog, letting pSetup choose the printer's set-up
  // (e.g. PDF output to a file), or cancels it.
  void AnswerPrintSetup(std::function<void(QPrinter&)> pSetup);
  void CancelPrintSetup();
  void AnswerInputText(std::optional<QString> pText);

  const QList<Record>& Asked() const { return mAsked; }
  // The texts of the message boxes asked so far, in order.
  QStringList MessageTexts() const;
  const QStringList& Failures() const {
    mFailuresRead = mFailures.size();
    return mFailures;
  }
  int Unanswered() const { return static_cast<int>(mScript.size()); }

  int32_t MessageBox(const MessageBoxRequest& pRequest) override;
  std::optional<QString> OpenFile(const FileDialogRequest& pRequest) override;
  std::optional<QString> SaveFile(const FileDialogRequest& pRequest) override;
  std::optional<QString> BrowseFolder(QWidget* pOwner, const QString& pTitle, const QString& pInitialFolder) override;
  bool PrintSetup(QWidget* pOwner, QPrinter& pPrinter) override;
  std::optional<QString> InputText(const TextInputRequest& pRequest) override;

 private:
  struct Answer {
    Kind PromptKind;
    int32_t Button = 0;
    std::optional<QString> Text;
    bool Accept = false;
    std::function<void(QPrinter&)> PrinterSetup;
  };

  // The next answer when it is for a prompt of pKind; otherwise reports
  // the prompt described by pWhat and gives nothing.
  std::optional<Answer> Take(Kind pKind, const QString& pWhat);
  void Fail(const QString& pFailure);
  Record& Note(Kind pKind);
  std::optional<QString> TakeText(Kind pKind, const QString& pWhat);

  std::deque<Answer> mScript;
  QList<Record> mAsked;
  QStringList mFailures;
  mutable qsizetype mFailuresRead = 0;
  FailureHandler mOnFailure;
  IUserPrompt* mPrevious = nullptr;
};

QString PromptKindName(CScriptedUserPrompt::Kind pKind);
