#include "CAppServices.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <QWindow>

#include "platform/SystemInfo.h"
#include "AppClock.h"
#include "CBusyGuard.h"
#include "CDataServices.h"
#include "CErrorService.h"

IStatusSink::~IStatusSink() = default;

namespace {
bool gAbort = false;

// Counts the texts shown in either panel, so that the later of two is known.
int64_t gShownCount = 0;

// The last error texts shown by commands, with their counts, for
// ErrorsSince; a command's warnings are a handful, the oldest are dropped.
constexpr size_t kErrorHistory = 32;
std::deque<std::pair<int64_t, QString>> gErrorHistory;

// One of the two panels: where its text goes, the text last shown and when.
struct Panel {
  IStatusSink* Sink = nullptr;
  int32_t Index = 0;
  QPointer<QLabel> Label;
  QString Text;
  int64_t ShownAt = 0;
  // The text came from a background reading, not from a command.
  bool Background = false;

  void Bind(IStatusSink* pSink, int32_t pIndex, QLabel* pLabel) {
    Sink = pSink;
    Index = pIndex;
    Label = pLabel;
  }
  void Show(const QString& pText, bool pBackground = false) {
    Text = pText;
    Background = pBackground;
    ShownAt = ++gShownCount;
    if (Label) Label->setText(pText);
    else if (Sink) Sink->ShowPanelText(Index, pText);
  }
  bool SameAs(const Panel& pOther) const {
    if (Label || pOther.Label) return Label == pOther.Label;
    return Sink && Sink == pOther.Sink && Index == pOther.Index;
  }
};

Panel gErrorPanel;
Panel gStatusPanel;

// The error panel's text is a command's failure or warning that the user
// still sees: no later text has covered it where both panels share one.
bool CommandErrorInFront() {
  if (gErrorPanel.Text.isEmpty() || gErrorPanel.Background) return false;
  return !gErrorPanel.SameAs(gStatusPanel) || gErrorPanel.ShownAt > gStatusPanel.ShownAt;
}

// Takes the error text away; a later status text in the same panel stays
// where it is.
void ClearErrorText() {
  if (gErrorPanel.SameAs(gStatusPanel) && gStatusPanel.ShownAt > gErrorPanel.ShownAt) {
    gErrorPanel.Text.clear();
    return;
  }
  gErrorPanel.Show(QString());
}
}  // namespace

int32_t CAppServices::Initialize() {
  gAbort = false;
  SetBusy(false);
  CDataServices::SetStopRequested(false);
  gErrorPanel.Text.clear();
  gErrorPanel.Background = false;
  gStatusPanel.Text.clear();
  gErrorHistory.clear();
  int32_t handle = 0;
  AbortError(handle);
  CDataServices::StopError(handle);
  return 0;
}

void CAppServices::Wait(double pSeconds) {
  IAppClock& clock = CAppClock::Instance();
  int64_t ms = std::isfinite(pSeconds) && pSeconds > 0 ? std::llround(pSeconds * 1000.0) : 0;
  clock.WaitUntilMs(clock.NowMs() + ms);
}

void CAppServices::PaintNow(QWidget& pWindow) {
  // Milliseconds: how long the window system may take to show a window,
  // and how often to look.
  constexpr int64_t kShowTimeout = 1000;
  constexpr int kShowSlice = 1;
  if (!pWindow.isVisible()) return;
  QCoreApplication::processEvents();
  const QWindow* window = pWindow.windowHandle();
  const auto pause = AppClockPause(kShowTimeout);
  while (window && !window->isExposed() && pause(kShowSlice)) {
  }
  // Showing the window paints it; what changed since (a status text) is
  // painted with the updates due now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void CAppServices::WaitUnlessAborted(double pSeconds) {
  // The longest single wait of a delay, so that an abort ends it soon.
  constexpr double kDelaySlice = 0.1;
  IAppClock& clock = CAppClock::Instance();
  // Milliseconds; a delay beyond a year is as good as endless.
  const double ms = std::isfinite(pSeconds) ? std::clamp(pSeconds * 1000, 0.0, 3.2e10) : 0.0;
  const int64_t due = clock.NowMs() + static_cast<int64_t>(ms + 0.5);
  while (!AbortRequested()) {
    const int64_t left = due - clock.NowMs();
    if (left <= 0) return;
    Wait(std::min(kDelaySlice, left / 1000.0));
  }
}

int32_t CAppServices::Clock() {
  return static_cast<int32_t>(static_cast<uint32_t>(CAppClock::Instance().NowMs() / 10));
}

void CAppServices::WaitUntil(int32_t pClock) {
  int32_t now = Clock();
  // Difference taken modulo 2^32 so a due time just past a wrap still waits.
  int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(pClock) - static_cast<uint32_t>(now));
  if (delta <= 0) {
    Wait(0);
    return;
  }
  IAppClock& clock = CAppClock::Instance();
  clock.WaitUntilMs(clock.NowMs() + static_cast<int64_t>(delta) * 10);
}

bool CAppServices::AbortRequested() { return gAbort; }
void CAppServices::SetAbortRequested(bool pAbort) { gAbort = pAbort; }

int32_t CAppServices::AbortError(int32_t& pHandle) {
  return CErrorService::RegisterError(QStringLiteral("System"), QStringLiteral("Abort"),
                                      QStringLiteral("The measurement was interrupted"), 0, pHandle);
}

int32_t CAppServices::AbortErrorNumber() {
  int32_t handle = 0;
  AbortError(handle);
  return CErrorService::ErrNumber(handle);
}

bool CAppServices::Busy() { return CBusyGuard::Busy(); }
void CAppServices::SetBusy(bool pBusy) { CBusyGuard::SetFlag(pBusy); }

void CAppServices::BindErrorPanel(IStatusSink* pSink, int32_t pPanel) { gErrorPanel.Bind(pSink, pPanel, nullptr); }
void CAppServices::BindErrorPanel(QLabel* pLabel) { gErrorPanel.Bind(nullptr, 0, pLabel); }
void CAppServices::BindStatusPanel(IStatusSink* pSink, int32_t pPanel) { gStatusPanel.Bind(pSink, pPanel, nullptr); }
void CAppServices::BindStatusPanel(QLabel* pLabel) { gStatusPanel.Bind(nullptr, 0, pLabel); }
void CAppServices::ShowError(const QString& pText) {
  gErrorPanel.Show(pText);
  if (pText.isEmpty()) return;
  gErrorHistory.emplace_back(gShownCount, pText);
  if (gErrorHistory.size() > kErrorHistory) gErrorHistory.pop_front();
}
void CAppServices::ShowStatus(const QString& pText) { gStatusPanel.Show(pText); }
int64_t CAppServices::ShowBackgroundError(const QString& pText) {
  if (CommandErrorInFront()) return 0;
  gErrorPanel.Show(pText, true);
  return gShownCount;
}
void CAppServices::WithdrawError(int64_t pShownAt) {
  if (pShownAt <= 0 || gErrorPanel.ShownAt != pShownAt || gErrorPanel.Text.isEmpty()) return;
  ClearErrorText();
}
void CAppServices::ClearBackgroundError() {
  if (gErrorPanel.Text.isEmpty() || CommandErrorInFront()) return;
  ClearErrorText();
}
int64_t CAppServices::PanelMark() { return gShownCount; }
void CAppServices::ShowClosingStatus(const QString& pText, int64_t pMark) {
  const bool warningStands = gErrorPanel.ShownAt > pMark && gErrorPanel.ShownAt > gStatusPanel.ShownAt &&
                             !gErrorPanel.Text.isEmpty() && gErrorPanel.SameAs(gStatusPanel);
  if (!warningStands) ShowStatus(pText);
}
QStringList CAppServices::ErrorsSince(int64_t pMark) {
  QStringList texts;
  for (const auto& [shownAt, text] : gErrorHistory)
    if (shownAt > pMark && !texts.contains(text)) texts.append(text);
  return texts;
}
QString CAppServices::ErrorShown() { return gErrorPanel.Text; }
QString CAppServices::StatusShown() { return gStatusPanel.Text; }

QString CAppServices::WindowsUser() { return CSystemInfo::AccountName(); }

QString CAppServices::NewIdentity() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }
