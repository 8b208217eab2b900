/*
 * Answers the codes of the System errors for the account's local sockets and raises them with a
 * one-line context. It also wraps the platform connect so that a client keeps a connection only to
 * a server running under its own account.
 */
#include "KvLocalService.h"

#include <QLocalSocket>

#include "CErrorService.h"
#include "platform/LocalService.h"
#include "platform/RuntimeFolder.h"

namespace KvLocalService {
int32_t NoRuntimeFolder() {
  return CErrorService::SystemError("ErrRuntimeFolder", "No private runtime folder for this account");
}

int32_t SocketPathTooLong() {
  return CErrorService::SystemError("ErrSocketPath", "The path of a local socket is too long");
}

int32_t ServerOfAnotherAccount() {
  return CErrorService::SystemError("ErrForeignServer", "Refused a server of another account");
}

void CheckRuntimeFolder() {
  // An empty path means there is no private runtime folder; Problem() supplies the reason, which
  // becomes the context.
  if (!CRuntimeFolder::Path().isEmpty()) return;
  CErrorService::SetContext(CRuntimeFolder::Problem());
  CErrorService::Check(NoRuntimeFolder());
}

void CheckSocketName(const QString& pName) {
  QString detail;
  const LocalService::NameProblem problem = LocalService::CheckName(pName, detail);
  if (problem == LocalService::NameProblem::None) return;
  CErrorService::SetContext(detail);
  // Every problem other than TooLong is raised as NoRuntimeFolder.
  CErrorService::Check(problem == LocalService::NameProblem::TooLong ? SocketPathTooLong() : NoRuntimeFolder());
}

bool Connect(QLocalSocket& pSocket, const QString& pName, const LocalService::Pause& pPause) {
  if (!LocalService::Connect(pSocket, pName, pPause)) return false;
  const LocalService::SPeer peer = LocalService::PeerOf(pSocket);
  // The peer's account is checked right after connecting and before anything is sent; a server of
  // another account, or of an unknown one, is aborted at once.
  if (peer.OwnAccount()) return true;
  pSocket.abort();
  const QString server = QStringLiteral("the server at \"%1\" ").arg(pName);
  CErrorService::SetContext(
      (peer.Known ? server + QStringLiteral("belongs to another account, uid %1").arg(peer.Uid)
                  : server + QStringLiteral("does not tell which account it belongs to")) +
      QStringLiteral("; name a socket in a folder only this account may write"));
  CErrorService::Check(ServerOfAnotherAccount());
  // Should Check return, the caller still gets false.
  return false;
}
}  // namespace KvLocalService
