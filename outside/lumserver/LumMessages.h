#pragma once
#include <QList>
#include <QString>

#include "LumServerExport.h"

// The server's answer texts. A keyed answer is "Key:text"; the keys are
// the ones the message table registers, all with the "Lum" prefix because
// clients look answers up by key alone and already know other keys such as
// "InstOffline".
namespace LumMsg {
inline constexpr const char* EOD = "LumEOD";
inline constexpr const char* Stopped = "LumStopped";
inline constexpr const char* Offline = "LumOffline";
inline constexpr const char* NotReady = "LumNotReady";
inline constexpr const char* Syntax = "LumSyntax";
inline constexpr const char* UnknownCmd = "LumUnknownCmd";
inline constexpr const char* UnknownProp = "LumUnknownProp";
inline constexpr const char* InvValue = "LumInvValue";
inline constexpr const char* NotFitted = "LumNotFitted";
inline constexpr const char* AccOffline = "LumAccOffline";
inline constexpr const char* InstBusy = "LumInstBusy";
inline constexpr const char* CmdRunning = "LumCmdRunning";
inline constexpr const char* Locked = "LumLocked";
inline constexpr const char* NotEnabled = "LumNotEnabled";
inline constexpr const char* PhosTiming = "LumPhosTiming";
inline constexpr const char* MirrorIn = "LumMirrorIn";
inline constexpr const char* NeedleDown = "LumNeedleDown";
inline constexpr const char* LampOn = "LumLampOn";
inline constexpr const char* SimSetting = "LumSimSetting";

// The group every server message is registered under.
inline constexpr const char* Group = "LumServer";

struct SMessage {
  QString Key;
  QString Text;
};

// Every message the server can answer with, in table order.
LUMSERVER_EXPORT const QList<SMessage>& Table();
// "Key:text", with pDetail after the text when given.
LUMSERVER_EXPORT QString Answer(const QString& pKey, const QString& pDetail = QString());
// The key of a keyed answer; "" for success.
LUMSERVER_EXPORT QString KeyOf(const QString& pAnswer);
// The registered text of pKey; "" for a key the table does not hold.
LUMSERVER_EXPORT QString TextOf(const QString& pKey);
// The detail Answer put after a keyed answer's text; "" without one.
LUMSERVER_EXPORT QString DetailOf(const QString& pAnswer);
// Raises a keyed answer as KvError: the number of its key's message,
// registered under Group, with its detail as the error's context.
LUMSERVER_EXPORT void Raise(const QString& pAnswer);
// Never equal to a keyed answer or to "": it has no colon.
LUMSERVER_EXPORT QString BusyText();
LUMSERVER_EXPORT QString EndOfDataText();
}  // namespace LumMsg
