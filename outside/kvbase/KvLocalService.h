#pragma once
#include <cstdint>
#include <QString>

#include "KvBaseExport.h"
#include "platform/LocalService.h"

class QLocalSocket;

// The errors of the sockets and locks that the programs of one account
// share (platform/LocalService.h, platform/RuntimeFolder.h), registered on
// first use under the group "System". Each is raised with the reason and
// what to do as its context, so the message stands on one line.
namespace KvLocalService {
KVBASE_EXPORT int32_t NoRuntimeFolder();  // "No private runtime folder for this account"
KVBASE_EXPORT int32_t SocketPathTooLong();  // "The path of a local socket is too long"
KVBASE_EXPORT int32_t ServerOfAnotherAccount();  // "Refused a server of another account"
// Raises NoRuntimeFolder when this account has no private runtime folder.
KVBASE_EXPORT void CheckRuntimeFolder();
// Raises the matching error when no socket can be made under pName (a
// name from LocalService::SocketName).
KVBASE_EXPORT void CheckSocketName(const QString& pName);
// The one way a client connects: to the server at pName, which must run
// under this account. False when nobody listens there; a server of another
// account (or one whose account the kernel does not tell) is left at once,
// nothing sent to it, and ServerOfAnotherAccount raised, naming pName.
KVBASE_EXPORT bool Connect(QLocalSocket& pSocket, const QString& pName, const LocalService::Pause& pPause);
}  // namespace KvLocalService
