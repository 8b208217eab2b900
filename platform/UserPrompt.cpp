#include "UserPrompt.h"

#include "QtUserPrompt.h"
#include "Seam.h"

IUserPrompt::~IUserPrompt() = default;

namespace {
CSeam<IUserPrompt> gPrompt;

IUserPrompt& QtPrompt() {
  static CQtUserPrompt prompt;
  return prompt;
}
}  // namespace

IUserPrompt& CUserPrompt::Instance() { return gPrompt.Get(QtPrompt()); }

IUserPrompt* CUserPrompt::Set(IUserPrompt* pPrompt) { return gPrompt.Set(pPrompt); }

int32_t CUserPrompt::MsgBox(const QString& pText, MsgButtons pButtons, MsgIcon pIcon, const QString& pTitle,
                            QWidget* pOwner) {
  MessageBoxRequest request;
  request.Owner = pOwner;
  request.Text = pText;
  request.Title = pTitle;
  request.Buttons = pButtons;
  request.Icon = pIcon;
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
  return {OK};
}

QList<FileFilter> ParseFileFilter(const QString& pFilter) {
  QList<FileFilter> filters;
  const QStringList parts = pFilter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // A trailing "|" leaves an empty display text with no pattern: the end.
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
    FileFilter filter;
    filter.Display = parts[i];
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      filter.Patterns << pattern.trimmed();
    filters << filter;
  }
  return filters;
}

std::optional<QPoint> CentredOverOwner(const QRect& pOwnerFrame, const QSize& pDialogSize) {
  const int ownerRight = pOwnerFrame.x() + pOwnerFrame.width();
  const int ownerBottom = pOwnerFrame.y() + pOwnerFrame.height();
  if (ownerRight <= 0 || ownerBottom <= 0) return std::nullopt;
  return QPoint(pOwnerFrame.x() + (pOwnerFrame.width() - pDialogSize.width()) / 2,
                pOwnerFrame.y() + (pOwnerFrame.height() - pDialogSize.height()) / 2);
}
