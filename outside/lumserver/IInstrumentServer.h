#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QString>

#include "LumServerExport.h"
#include "platform/PlatformErrors.h"

// One instrument object of the instrument server. Every object acts on the
// one instrument that the server drives; what belongs to the object itself
// is its started command, its last result and its lock.
//
// Answers: "" is success; any other result is a keyed answer "Key:text",
// where Key is one of the keys of the message table.
//
// Byte transfers carry the contents of the base library's data buffer: the
// caller hands the server a buffer to fill (or one it filled) and reads it
// from its first byte afterwards.
//
// A call that cannot reach the server (the server could not be started, the
// connection broke, the server stopped answering) raises KvError with the
// platform's number (PlatformError::ServerUnavailable or
// PlatformError::CannotCreateObject); it never waits for ever.
class LUMSERVER_EXPORT IInstrumentServer {
 public:
  virtual ~IInstrumentServer();

  // Writes the message table: count (32-bit), then per message group,
  // key, English text (strings) and flag (32-bit).
  virtual void GetMessageTable(QByteArray& pBuffer) = 0;
  // What PollCommand answers while the started command still runs. It
  // differs, without regard to case, from "" and from every keyed answer.
  virtual QString BusyText() = 0;
  // The keyed answer with which a data read reports that no data follows.
  virtual QString EndOfDataText() = 0;
  virtual bool InSimulation() = 0;

  // Starts the initialisation with the saved configuration property set
  // and returns at once; GetStatus reads 1 until it has ended.
  virtual void Initialize(const QByteArray& pConfig) = 0;
  // Resets this instrument object: ends its started command and releases
  // its lock. The instrument itself is left as it is.
  virtual void Reset() = 0;
  // Writes the saved setup description.
  virtual void GetSetupDesc(QByteArray& pBuffer) = 0;
  // Writes one value per setup description item, in its order and type.
  virtual void GetCurrentSetup(QByteArray& pBuffer) = 0;
  // Writes a saved parameter set: "InstType", "InstSerial", "InstModel"
  // and every configuration property of the last Initialize.
  virtual void GetInstInfo(QByteArray& pBuffer) = 0;
  // Takes one saved curve as a calibration table, filed under its id.
  virtual void SetCalibration(const QByteArray& pCurve) = 0;

  // True while any instrument object holds the lock.
  virtual bool Locked() = 0;
  // pStatus: 0 offline, 1 initialising, above 1 ready (3 while an action
  // runs). pIntensity in counts, pTemp in degrees Celsius.
  virtual void GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp) = 0;
  // Takes (true) or releases (false) this object's lock; "" or a keyed
  // answer. Only a second lock, by another object, is refused.
  virtual QString SetLock(bool pLock) = 0;
  // Ends every action the instrument is running, for every object.
  virtual void EmergencyStop() = 0;

  // Runs one command to its end; pAnsw receives the answer text.
  virtual QString ExecCommand(const QString& pCmd, QString& pAnsw) = 0;
  // Starts one command and returns at once; "" or a keyed answer.
  virtual QString StartCommand(const QString& pCmd) = 0;
  // BusyText() while the started command runs, then its result; pAnsw
  // receives its answer text.
  virtual QString PollCommand(QString& pAnsw) = 0;
};

// Creates instrument objects. Programs get a client of the lumserver
// program (started on demand); tests install an in-process instrument or a
// scripted fake.
class LUMSERVER_EXPORT CInstrumentServerFactory {
 public:
  using Factory = std::function<std::unique_ptr<IInstrumentServer>()>;

  // A new instrument object. Raises KvError when none can be created.
  static std::unique_ptr<IInstrumentServer> Create();
  // Replaces the way objects are made; an empty function restores the
  // lumserver client.
  static void SetFactory(Factory pFactory);
  // A user's command that begins work on the instrument asks for this: an
  // object whose server ended (or stopped answering) reaches the server
  // again on its next call, as its creation did, starting the program when
  // none answers. Until then such an object fails every call.
  static void ConnectAnew();
};
