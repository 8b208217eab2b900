#include "CBusyGuard.h"

#include <vector>
#include <QCloseEvent>
#include <QPointer>

#include "CAppServices.h"
#include "platform/Desktop.h"
#include "platform/EndSignals.h"

namespace {
int gGuards = 0;
bool gFlag = false;

struct SFollower {
  QPointer<QObject> Context;
  std::function<void(bool)> Fn;
};
std::vector<SFollower>& Followers() {
  static std::vector<SFollower> followers;
  return followers;
}

void NotifyIfChanged(bool pWasBusy) {
  const bool busy = CBusyGuard::Busy();
  if (busy == pWasBusy) return;
  auto& followers = Followers();
  std::erase_if(followers, [](const SFollower& pFollower) { return pFollower.Context.isNull(); });
  // A copy: a follower may add another, or destroy its own context.
  const std::vector<SFollower> current = followers;
  for (const SFollower& follower : current)
    if (!follower.Context.isNull()) follower.Fn(busy);
  // The close that the ending program's wait refused comes again.
  if (!busy) CEndSignals::CloseAgain();
}
}  // namespace

CBusyGuard::CBusyGuard() {
  const bool was = Busy();
  ++gGuards;
  NotifyIfChanged(was);
}

CBusyGuard::~CBusyGuard() {
  const bool was = Busy();
  --gGuards;
  NotifyIfChanged(was);
}

bool CBusyGuard::Busy() { return gGuards > 0 || gFlag; }

void CBusyGuard::SetFlag(bool pBusy) {
  const bool was = Busy();
  gFlag = pBusy;
  NotifyIfChanged(was);
}

bool CBusyGuard::RefuseCommand() {
  if (!Busy()) return false;
  CDesktop::Beep();
  return true;
}

bool CBusyGuard::RefuseClose(QCloseEvent* pEvent) {
  if (!Busy()) return false;
  if (CEndSignals::Ending()) {
    // No one waits for the command: it ends as Esc ends it, and the close
    // comes again once nothing waits.
    CAppServices::SetAbortRequested(true);
  } else {
    CDesktop::Beep();
  }
  if (pEvent) pEvent->ignore();
  return true;
}

void CBusyGuard::Follow(QObject* pContext, std::function<void(bool)> pFollow) {
  if (!pContext || !pFollow) return;
  pFollow(Busy());
  Followers().push_back(SFollower{pContext, std::move(pFollow)});
}
