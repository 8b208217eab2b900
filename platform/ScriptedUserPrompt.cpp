/*
 * Answers the process-wide user prompt from a queued script while the object lives, for tests: the
 * constructor installs it through CUserPrompt::Set and the destructor puts the previous prompt
 * back. Each prompt method first records the request in mAsked, then takes the front answer of
 * mScript through Take, which reports any mismatch through Fail. A mismatched answer stays queued,
 * and the prompt gets a do-nothing result. Fail collects every failure text, and the destructor
 * ends the process on failures that no handler and no Failures() call has seen.
 */
#include "ScriptedUserPrompt.h"

#include <QDebug>
#include <QFileInfo>

// Gives the readable kind names used in failure texts.
QString PromptKindName(CScriptedUserPrompt::Kind pKind) {
  using Kind = CScriptedUserPrompt::Kind;
  switch (pKind) {
    case Kind::MessageBox: return QStringLiteral("message box");
    case Kind::OpenFile: return QStringLiteral("open file dialog");
    case Kind::SaveFile: return QStringLiteral("save file dialog");
    case Kind::BrowseFolder: return QStringLiteral("folder browser");
    case Kind::PrintSetup: return QStringLiteral("print dialog");
    case Kind::InputText: return QStringLiteral("text input");
  }
  // Reached only for a value outside the enumerators, which then names nothing.
  return QString();
}

CScriptedUserPrompt::CScriptedUserPrompt(FailureHandler pOnFailure) : mOnFailure(std::move(pOnFailure)) {
  // The previous prompt is kept for the destructor, so scripted prompts nested in one scope
  // restore correctly only when destroyed in reverse order.
  mPrevious = CUserPrompt::Set(this);
}

CScriptedUserPrompt::~CScriptedUserPrompt() {
  // Restores the previous prompt before reporting leftovers. Each unused answer is named, e.g.
  // "scripted answers never asked for: message box, open file dialog". Without a handler, only
  // failures after the last Failures() call reach qFatal: with two failures and Failures() read
  // after the first, only the second is printed.
  CUserPrompt::Set(mPrevious);
  if (!mScript.empty()) {
    QStringList left;
    for (const Answer& answer : mScript) left << PromptKindName(answer.PromptKind);
    Fail(QStringLiteral("scripted answers never asked for: ") + left.join(QStringLiteral(", ")));
  }
  if (!mOnFailure && mFailuresRead < mFailures.size())
    qFatal("scripted prompt: %s", qPrintable(mFailures.mid(mFailuresRead).join(QStringLiteral("; "))));
}

// A message box answer is always accepted; whether its number is one of the box's buttons is
// checked only when the box is asked.
void CScriptedUserPrompt::AnswerMessageBox(int32_t pAnswer) { mScript.push_back({Kind::MessageBox, pAnswer, {}, true, {}}); }
// std::nullopt scripts a cancelled dialog: Accept is false and TakeText then gives nothing.
void CScriptedUserPrompt::AnswerOpenFile(std::optional<QString> pPath) { mScript.push_back({Kind::OpenFile, 0, pPath, pPath.has_value(), {}}); }
void CScriptedUserPrompt::AnswerSaveFile(std::optional<QString> pPath) { mScript.push_back({Kind::SaveFile, 0, pPath, pPath.has_value(), {}}); }
void CScriptedUserPrompt::AnswerBrowseFolder(std::optional<QString> pFolder) {
  mScript.push_back({Kind::BrowseFolder, 0, pFolder, pFolder.has_value(), {}});
}
void CScriptedUserPrompt::AnswerPrintSetup(std::function<void(QPrinter&)> pSetup) {
  // Accepted even with an empty pSetup, in which case the printer is left as it is.
  mScript.push_back({Kind::PrintSetup, 0, {}, true, std::move(pSetup)});
}
void CScriptedUserPrompt::CancelPrintSetup() { mScript.push_back({Kind::PrintSetup, 0, {}, false, {}}); }
void CScriptedUserPrompt::AnswerInputText(std::optional<QString> pText) {
  mScript.push_back({Kind::InputText, 0, pText, pText.has_value(), {}});
}

// Includes boxes whose answer failed, since Note runs before the answer is taken.
QStringList CScriptedUserPrompt::MessageTexts() const {
  QStringList texts;
  for (const Record& record : mAsked)
    if (record.PromptKind == Kind::MessageBox) texts << record.Message.Text;
  return texts;
}

// The failure is kept even when a handler exists, so Failures() always lists it.
void CScriptedUserPrompt::Fail(const QString& pFailure) {
  mFailures << pFailure;
  qWarning().noquote() << "scripted prompt:" << pFailure;
  if (mOnFailure) mOnFailure(pFailure);
}

std::optional<CScriptedUserPrompt::Answer> CScriptedUserPrompt::Take(Kind pKind, const QString& pWhat) {
  // An empty script fails for every prompt, including one asked after the script has been used up.
  if (mScript.empty()) {
    Fail(QStringLiteral("unexpected ") + pWhat + QStringLiteral(": the script has no answer left"));
    return std::nullopt;
  }
  if (mScript.front().PromptKind != pKind) {
    // The answer stays: the flow went astray before it.
    Fail(QStringLiteral("unexpected ") + pWhat + QStringLiteral(": the next scripted answer is for the ") +
         PromptKindName(mScript.front().PromptKind));
    return std::nullopt;
  }
  // Only a matching answer is removed from the queue.
  Answer answer = std::move(mScript.front());
  mScript.pop_front();
  return answer;
}

std::optional<QString> CScriptedUserPrompt::TakeText(Kind pKind, const QString& pWhat) {
  std::optional<Answer> answer = Take(pKind, pWhat);
  // A cancelled answer and a failed take both give nothing, so a caller sees a cancel in either
  // case.
  if (!answer || !answer->Accept) return std::nullopt;
  return answer->Text;
}

// Every prompt is appended before its answer is taken, so an unexpected prompt is still recorded.
// The returned reference is filled in at once, before anything else appends to mAsked.
CScriptedUserPrompt::Record& CScriptedUserPrompt::Note(Kind pKind) {
  Record record;
  record.PromptKind = pKind;
  mAsked << record;
  return mAsked.last();
}

int32_t CScriptedUserPrompt::MessageBox(const MessageBoxRequest& pRequest) {
  Note(Kind::MessageBox).Message = pRequest;
  const QList<int32_t> buttons = MsgButtonAnswers(pRequest.Buttons);
  // The do-nothing answer: for YesNo the buttons are {Yes, No}, so it is No; for YesNoCancel it is
  // Cancel.
  const int32_t wayOut = buttons.contains(MsgAnswer::Cancel) ? MsgAnswer::Cancel : buttons.last();
  std::optional<Answer> answer = Take(Kind::MessageBox, QStringLiteral("message box \"%1\"").arg(pRequest.Text));
  if (!answer) return wayOut;
  // E.g. a scripted Yes for an OKCancel box fails and gives Cancel, which is not the scripted
  // answer.
  if (!buttons.contains(answer->Button)) {
    Fail(QStringLiteral("answer %1 is not a button of the message box \"%2\"").arg(answer->Button).arg(pRequest.Text));
    return wayOut;
  }
  return answer->Button;
}

std::optional<QString> CScriptedUserPrompt::OpenFile(const FileDialogRequest& pRequest) {
  Note(Kind::OpenFile).File = pRequest;
  return TakeText(Kind::OpenFile, QStringLiteral("open file dialog \"%1\"").arg(pRequest.Title));
}

std::optional<QString> CScriptedUserPrompt::SaveFile(const FileDialogRequest& pRequest) {
  Note(Kind::SaveFile).File = pRequest;
  const QString what = QStringLiteral("save file dialog \"%1\"").arg(pRequest.Title);
  std::optional<QString> chosen = TakeText(Kind::SaveFile, what);
  // As the real dialog: an existing file the request refuses is shown as
  // refused and the dialog stays open, for the next scripted choice or,
  // without one, the user's Cancel.
  while (chosen && pRequest.ReplaceRefusal && QFileInfo(*chosen).isFile()) {
    // An empty refusal lets the chosen existing file be replaced, and the loop ends.
    const QString refusal = pRequest.ReplaceRefusal(*chosen);
    if (refusal.isEmpty()) break;
    mAsked.last().Refusals << refusal;
    // With no further save-file answer next, the dialog counts as cancelled without taking or
    // failing, and the queued answer stays for the next prompt.
    if (mScript.empty() || mScript.front().PromptKind != Kind::SaveFile) return std::nullopt;
    chosen = TakeText(Kind::SaveFile, what);
  }
  return chosen;
}

std::optional<QString> CScriptedUserPrompt::BrowseFolder(QWidget* pOwner, const QString& pTitle, const QString& pInitialFolder) {
  // A folder browser has no request of its own, so only Owner, Title and InitialFolder of the
  // record's file request are set.
  FileDialogRequest& asked = Note(Kind::BrowseFolder).File;
  asked.Owner = pOwner;
  asked.Title = pTitle;
  asked.InitialFolder = pInitialFolder;
  return TakeText(Kind::BrowseFolder, QStringLiteral("folder browser \"%1\"").arg(pTitle));
}

bool CScriptedUserPrompt::PrintSetup(QWidget* pOwner, QPrinter& pPrinter) {
  Note(Kind::PrintSetup).File.Owner = pOwner;
  std::optional<Answer> answer = Take(Kind::PrintSetup, QStringLiteral("print dialog"));
  // A cancelled answer or a failed take leaves pPrinter untouched and gives false.
  if (!answer || !answer->Accept) return false;
  if (answer->PrinterSetup) answer->PrinterSetup(pPrinter);
  return true;
}

std::optional<QString> CScriptedUserPrompt::InputText(const TextInputRequest& pRequest) {
  // The whole request is recorded, so a test can check its label, initial text and echo mode.
  Note(Kind::InputText).Input = pRequest;
  return TakeText(Kind::InputText, QStringLiteral("text input \"%1\"").arg(pRequest.Label));
}
