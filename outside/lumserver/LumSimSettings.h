#pragma once
#include <cstdint>
#include <QString>
#include <QStringList>

#include "LumServerExport.h"

// How the simulated instrument behaves beyond what a real one would let a
// client change: its model, its random seed, its speed, and the faults a
// test or a demonstration injects. Each knob is read from its environment
// variable (EnvName: LUMSIM_MODEL, LUMSIM_EXWL_ERROR, ...) at start-up, can
// come as a configuration property "Sim" + name at Initialize, and as the
// command "Set Sim.<name>=<value>".
struct LUMSERVER_EXPORT SLumSimSettings {
  QString Model = QStringLiteral("QR6");  // "QR4", "QR5" or "QR6"
  uint64_t Seed = 12345;
  // Real seconds per instrument second: 0.01 runs a 600 s time drive in
  // 6 s. Durations and data are in instrument time.
  double TimeScale = 1;
  double Noise = 1;        // 1 = the instrument's normal noise
  double Drift = 0.5;      // lamp drift in % per hour
  double ExWlError = 0;    // nm the excitation really stands off its setting
  double EmWlError = 0;    // nm, the same for the emission side
  bool Offline = false;    // the spectrometer does not answer: status 0
  QString FailNext;        // "<verb or id>:<key>": the next match answers that key
  QString AccOffline;      // accessory word ("Autosampler", "Peltier", ...) that does not answer
  double TriggerDelay = 5; // instrument s until the remote contact closes; 0 = never
  QStringList Ports;       // Com ports behind which a (non-simulated) instrument answers

  // The knobs the environment sets; a knob whose value does not fit keeps
  // its default and is named in pRefused ("LUMSIM_MODEL=QR9: QR4, QR5 or
  // QR6").
  static SLumSimSettings FromEnvironment(QStringList* pRefused = nullptr);
  // "name=value" for every knob the environment sets, as a client hands
  // them to a server that is already running.
  static QStringList EnvironmentKnobs();

  // Sets the knob of that name (without regard to case); false when the
  // name is unknown or the value does not fit it (out of its range
  // included), and then nothing changes.
  bool Set(const QString& pName, const QString& pValue);
  // The knob's value as text, the same for every spelling of one value;
  // "" for an unknown name.
  QString Text(const QString& pName) const;

  static QStringList Names();
  // "TimeScale" -> "LUMSIM_TIME_SCALE"; "" for an unknown name.
  static QString EnvName(const QString& pName);
  // What a knob takes, for the message that refuses a value.
  static QString Expected(const QString& pName);
};
