/*
 * Routes every question through a process-wide seam: Installed gives the prompt set by Set, or the
 * Qt dialogs. Instance gives a wrapper whose every method asks Installed only while the program is
 * not ending, and gives an unattended answer otherwise. The rest are pure helpers: the answers of
 * a button set, the unattended answer of a box, parsing of a "|"-separated filter text and
 * centring a dialog over its owner.
 */
#include "UserPrompt.h"

#include "EndSignals.h"
#include "QtUserPrompt.h"
#include "Seam.h"

IUserPrompt::~IUserPrompt() = default;

namespace {
// Starts with nothing installed, so Get falls back to the Qt dialogs.
CSeam<IUserPrompt> gPrompt;

IUserPrompt& QtPrompt() {
  // Built on first use and kept for the rest of the process.
  static CQtUserPrompt prompt;
  return prompt;
}

// Asks the installed prompt while someone answers: pAsk's answer, or
// pUnattended once the program ends, also when it ended during the
// question.
template <class Answer, class Ask>
Answer AskUnlessEnding(Ask pAsk, Answer pUnattended) {
  // Checked first, so no dialog opens once the end has begun.
  if (CEndSignals::Ending()) return pUnattended;
  // The wait object lives exactly as long as the question is open.
  const CEndSignals::CUserWait waiting;
  Answer answer = pAsk(CUserPrompt::Installed());
  // Checked again after the answer: a user's answer given while the end arrived is replaced by the
  // unattended one.
  return CEndSignals::Ending() ? pUnattended : answer;
}

class CUnattendedPrompt : public IUserPrompt {
 public:
  int32_t MessageBox(const MessageBoxRequest& pRequest) override {
    return AskUnlessEnding([&](IUserPrompt& pPrompt) { return pPrompt.MessageBox(pRequest); },
                           UnattendedAnswer(pRequest));
  }
  std::optional<QString> OpenFile(const FileDialogRequest& pRequest) override {
    return AskUnlessEnding([&](IUserPrompt& pPrompt) { return pPrompt.OpenFile(pRequest); }, kNone);
  }
  std::optional<QString> SaveFile(const FileDialogRequest& pRequest) override {
    return AskUnlessEnding([&](IUserPrompt& pPrompt) { return pPrompt.SaveFile(pRequest); }, kNone);
  }
  std::optional<QString> BrowseFolder(QWidget* pOwner, const QString& pTitle, const QString& pInitialFolder) override {
    return AskUnlessEnding(
        [&](IUserPrompt& pPrompt) { return pPrompt.BrowseFolder(pOwner, pTitle, pInitialFolder); }, kNone);
  }
  bool PrintSetup(QWidget* pOwner, QPrinter& pPrinter) override {
    return AskUnlessEnding([&](IUserPrompt& pPrompt) { return pPrompt.PrintSetup(pOwner, pPrinter); }, false);
  }
  std::optional<QString> InputText(const TextInputRequest& pRequest) override {
    return AskUnlessEnding([&](IUserPrompt& pPrompt) { return pPrompt.InputText(pRequest); }, kNone);
  }

 private:
  // The cancelled result of the file, folder and text dialogs.
  static inline const std::optional<QString> kNone;
};
}  // namespace

IUserPrompt& CUserPrompt::Instance() {
  // Callers get this wrapper rather than the installed prompt, so a scripted prompt is also
  // skipped while the program ends.
  static CUnattendedPrompt prompt;
  return prompt;
}

IUserPrompt& CUserPrompt::Installed() { return gPrompt.Get(QtPrompt()); }

int32_t UnattendedAnswer(const MessageBoxRequest& pRequest) {
  // A nonzero Unattended is returned as it is, without a check against the buttons.
  if (pRequest.Unattended != 0) return pRequest.Unattended;
  const QList<int32_t> answers = MsgButtonAnswers(pRequest.Buttons);
  // E.g. YesNoCancel gives Cancel, YesNo gives No, AbortRetryIgnore gives Abort (the first) and
  // OKOnly gives OK.
  for (const int32_t safe : {MsgAnswer::Cancel, MsgAnswer::No})
    if (answers.contains(safe)) return safe;
  return answers.first();
}

IUserPrompt* CUserPrompt::Set(IUserPrompt* pPrompt) { return gPrompt.Set(pPrompt); }

int32_t CUserPrompt::MsgBox(const QString& pText, MsgButtons pButtons, MsgIcon pIcon, const QString& pTitle,
                            QWidget* pOwner) {
  MessageBoxRequest request;
  request.Owner = pOwner;
  request.Text = pText;
  request.Title = pTitle;
  request.Buttons = pButtons;
  request.Icon = pIcon;
  // Goes through Instance, so the end-of-program rule applies. The request keeps its default
  // DefaultButton of 1 and Unattended of 0.
  return Instance().MessageBox(request);
}

QList<int32_t> MsgButtonAnswers(MsgButtons pButtons) {
  using namespace MsgAnswer;
  switch (pButtons) {
    case MsgButtons::OKOnly: return {OK};
    case MsgButtons::OKCancel: return {OK, Cancel};
    case MsgButtons::AbortRetryIgnore: return {Abort, Retry, Ignore};
    case MsgButtons::YesNoCancel: return {Yes, No, Cancel};
    case MsgButtons::YesNo: return {Yes, No};
    case MsgButtons::RetryCancel: return {Retry, Cancel};
  }
  // An out-of-range value gets {OK}, so the list is never empty for callers taking its first or
  // last element.
  return {OK};
}

QList<FileFilter> ParseFileFilter(const QString& pFilter) {
  QList<FileFilter> filters;
  const QStringList parts = pFilter.split(QLatin1Char('|'));
  // E.g. "Text|*.txt; *.log|All|*.*|" splits into five parts and yields two filters, the first
  // with the patterns "*.txt" and "*.log". The unpaired empty fifth part ends the loop, and so
  // does a final display text without a pattern.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // A trailing "|" leaves an empty display text with no pattern: the end.
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
    FileFilter filter;
    filter.Display = parts[i];
    // Empty patterns from doubled or trailing ";" are skipped; the others lose their surrounding
    // spaces.
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      filter.Patterns << pattern.trimmed();
    filters << filter;
  }
  return filters;
}

std::optional<QPoint> CentredOverOwner(const QRect& pOwnerFrame, const QSize& pDialogSize) {
  const int ownerRight = pOwnerFrame.x() + pOwnerFrame.width();
  const int ownerBottom = pOwnerFrame.y() + pOwnerFrame.height();
  // E.g. an owner at x = -500 that is 400 wide ends at -100 and gets nothing.
  if (ownerRight <= 0 || ownerBottom <= 0) return std::nullopt;
  // E.g. a frame at (100, 100) sized 400x300 and a dialog of 200x100 give (200, 200).
  return QPoint(pOwnerFrame.x() + (pOwnerFrame.width() - pDialogSize.width()) / 2,
                pOwnerFrame.y() + (pOwnerFrame.height() - pDialogSize.height()) / 2);
}
