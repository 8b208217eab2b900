#include "KvLocalService.h"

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

void CheckRuntimeFolder() {
  if (!CRuntimeFolder::Path().isEmpty()) return;
  CErrorService::SetContext(CRuntimeFolder::Problem());
  CErrorService::Check(NoRuntimeFolder());
}

void CheckSocketName(const QString& pName) {
  QString detail;
  const LocalService::NameProblem problem = LocalService::CheckName(pName, detail);
  if (problem == LocalService::NameProblem::None) return;
  CErrorService::SetContext(detail);
  CErrorService::Check(problem == LocalService::NameProblem::TooLong ? SocketPathTooLong() : NoRuntimeFolder());
}
}  // namespace KvLocalService
