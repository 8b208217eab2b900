#pragma once
#include <QString>

#include "LumServerExport.h"

enum class ELumMode { Fluor, Phos, Biolum };

// What the detector sees: the optical state at one moment. Wavelengths are
// where the monochromators really stand (a calibration error included),
// in nm; 0 excitation is zero order (white light).
struct SLumOptics {
  double ExWl = 400;
  double EmWl = 500;
  double ExSlit = 10;  // nm bandpass
  double EmSlit = 10;
  bool LampOn = true;
  ELumMode Mode = ELumMode::Fluor;
  double PhosDelay = 1;  // ms
  double PhosGate = 1;   // ms
  double PhosFlash = 1;
  bool ExCorr = true;
  double Voltage = 775;  // V on the photomultiplier
  QString ExFilter = QStringLiteral("Clear");
  QString EmFilter = QStringLiteral("Clear");
  QString CutFilter = QStringLiteral("Clear");  // "Clear" or the long-pass edge in nm
  bool MirrorIn = false;
  bool SubtractDark = false;
  double SimFactor = 0;     // scale of the simulated sample band
  double LampHours = 0;     // hours since the lamp was switched on
  double DriftPerHour = 0;  // lamp drift in % per hour
};

// The mean reading in counts, dark signal included (or already subtracted
// when SubtractDark is set).
LUMSERVER_EXPORT double LumSignal(const SLumOptics& pOptics);
// The dark signal in counts at the given detector voltage.
LUMSERVER_EXPORT double LumDarkSignal(double pVoltage);
// Standard deviation of one reading of mean pCounts integrated for pTau s;
// pNoiseLevel 1 is the instrument's normal noise.
LUMSERVER_EXPORT double LumNoiseSigma(double pCounts, double pTau, double pNoiseLevel);
// Where the water Raman band (3380 cm-1 shift) lies for excitation pExWl.
LUMSERVER_EXPORT double LumRamanWl(double pExWl);
