#pragma once
#include <functional>
#include <QByteArray>
#include <QLocalServer>
#include <QString>
#include <QStringList>

class QLocalSocket;

// A program that serves the other programs of its user over a local socket
// and is started by the first client that finds it missing, the way an
// automation server is started when its first object is created. Both sides
// share here: the socket's place, the frame form, the start with a ready
// report, and the listen that lets only one instance serve.
namespace LocalService {
// Where a service listens: $pEnvVar when set (tests and side-by-side
// installations), else "tavrix-<pService>". A plain name is put in the
// user's runtime folder (CRuntimeFolder), which only the user can enter, so
// no other account can take the name first and listen in place of the
// service. "" when a plain name has no runtime folder to go to.
QString SocketName(const char* pEnvVar, const QString& pService);

// The longest path a local socket can have: the kernel's 108 bytes hold
// 107 and the closing zero, and the listener (QLocalServer) refuses a name
// of 107 bytes as well.
constexpr qsizetype kMaxPathBytes = 106;
// What keeps a socket from being made under a name.
enum class NameProblem {
  None,
  NoRuntimeFolder,  // the name is "": this account has no private runtime folder
  TooLong,          // the path, or the start-up report's socket beside it, is too long
};
// Checks pName (from SocketName) before it is used; pDetail receives one
// line that says what is wrong and what to do, "" when nothing is.
NameProblem CheckName(const QString& pName, QString& pDetail);

// One message: a 32-bit byte count (big-endian) and that many bytes.
QByteArray Frame(const QByteArray& pPayload);
// Takes one whole frame off the front of pBuffer; false while incomplete.
// pBad is set for a count below 0 or above pMaxBytes: the peer is damaged
// or foreign and the connection should end.
bool TakeFrame(QByteArray& pBuffer, QByteArray& pPayload, bool& pBad, qint32 pMaxBytes);

// How a client waits: pauses for about pMs, handling its events, or
// answers false to give up. The caller's pause owns the clock and the limit.
using Pause = std::function<bool(int pMs)>;
// The longest real-time look at a socket between two pauses.
constexpr int kSliceMs = 50;
// Looks until pLook answers true: pLook waits in real time for at most the
// slice it is given; pPause runs between looks. False once pPause gives up.
bool Await(const std::function<bool(int pSliceMs)>& pLook, const Pause& pPause);
// Connects pSocket to whoever listens at pName; false when nobody does. A
// client takes only a server of its own account: KvLocalService::Connect.
bool Connect(QLocalSocket& pSocket, const QString& pName, const Pause& pPause);

// Who is at the other end of a connected socket, as the kernel recorded it
// when the connection was made (SO_PEERCRED). A socket's file mode keeps
// out only the accounts the file system holds to it, and a name in a
// folder other accounts may write can be taken by any of them: so each
// side of a connection asks the other which account it runs under.
struct SPeer {
  bool Known = false;  // the kernel told; false for a socket without a peer
  qint64 Pid = 0;
  uint Uid = 0;
  // Known, and running under this process's effective user id.
  bool OwnAccount() const;
};
SPeer PeerOf(const QLocalSocket& pSocket);
// The same, asked of a socket's descriptor.
SPeer PeerOf(qintptr pDescriptor);

// A listener that takes only the connections a process of this account
// made; each other one (or one the kernel does not tell) is closed unread
// as it is accepted. The account is asked then, of the descriptor just
// accepted: a peer that connects and closes at once, as a start-up report
// does, is seen to close as soon as the events run, and its socket lets
// the descriptor go, so that asked later it no longer tells who made it.
class COwnAccountServer : public QLocalServer {
 public:
  explicit COwnAccountServer(QObject* pParent = nullptr);

 protected:
  void incomingConnection(quintptr pDescriptor) override;
};

// Why pProgram cannot be started, as the system's number (errno): ENOENT,
// ENOTDIR or EACCES for the file or a folder on its way, EISDIR for a
// folder, EACCES for a file that may not be executed or is no regular
// file; 0 when it can be. PlatformError::SystemReason gives the words.
int ProgramProblem(const QString& pProgram);
// pProgram as a start's failure names it: followed by "; named by
// <pEnvVar>" when that variable chose it (is set), so that the user knows
// where to mend it.
QString ProgramNamed(const QString& pProgram, const char* pEnvVar);

// Starts pProgram with "--ready <socket>" followed by pArgs and waits until
// it reports that it listens (or that another instance already does).
// pPid receives its process id. False when the program cannot be started
// (ProgramProblem), pName does not pass CheckName, or the program has not
// reported when pPause gives up: then the program and every process it
// started are ended (they run in a session of their own), and this returns
// once none of them runs, so that a start in vain leaves nothing behind. The report comes on a short-named socket beside pName.
bool StartAndAwaitReady(const QString& pProgram, const QString& pName, const QStringList& pArgs,
                        const Pause& pPause, qint64& pPid);

// The server's side: listens under pName, for this user only. A name that
// a live server answers under gives false with pOtherRunning set; a name a
// crashed server left behind is taken over.
bool Listen(COwnAccountServer& pServer, const QString& pName, bool& pOtherRunning);
// Removes what a server killed under pName left behind: its socket file and
// its lock, unless a live server still holds that lock.
void RemoveServer(const QString& pName);
// Tells the client that started this program (the socket named by
// --ready) that it may connect now. Nothing happens for an empty name.
void ReportReady(const QString& pReadyName);
// The value after option pName in a program's arguments, or pDefault.
QString Option(const QStringList& pArgs, const char* pName, const QString& pDefault = QString());
}  // namespace LocalService
