/*
 * Computes the simulated detector reading in counts for one optical state, along with the dark
 * signal, the noise width and where the water Raman band falls. LumSignal multiplies several
 * factors: a photomultiplier gain, the slit product, the filter and polarizer transmissions, a
 * lamp drift factor, an excitation profile and a band term that depends on the mode. It then adds
 * the dark signal unless that is subtracted. Bioluminescence never uses the lamp, and with the
 * lamp off only the dark part remains. Filters are recognised by their name prefix without regard
 * to case.
 */
#include "LumSignal.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kRamanShift = 3380;  // cm-1, O-H stretch of water
constexpr double kReferenceVoltage = 775;

// Height-1 Gaussian in terms of full width at half maximum: at pOffset = pFwhm/2 the exponent is
// -ln 2, so the value is 0.5. A zero or negative width becomes a spike that is 1 only at offset 0.
double Gauss(double pOffset, double pFwhm) {
  if (pFwhm <= 0) {
    return pOffset == 0 ? 1 : 0;
  }
  return std::exp(-4 * std::log(2.0) * pOffset * pOffset / (pFwhm * pFwhm));
}

// Peak 1 at pCentre, about 0.61 one pSigma away; unlike Gauss it takes a standard deviation.
double Bell(double pX, double pCentre, double pSigma) {
  const double z = (pX - pCentre) / pSigma;
  return std::exp(-0.5 * z * z);
}

// Gain is 1 at 775 V; 10% more voltage gives 1.1^7, about 1.95.
double Gain(double pVoltage) { return std::pow(pVoltage / kReferenceVoltage, 7); }

bool StartsWith(const QString& pName, const char* pPrefix) {
  return pName.startsWith(QLatin1String(pPrefix), Qt::CaseInsensitive);
}

// Transmission of one filter position, polarizers aside.
double Transmission(const QString& pName) {
  // Checked in order: exact "Clear" passes everything, Dark/Block/Shut block, polarizers pass 1
  // here because PolarizerFactor accounts for them, and any other name passes 0.8.
  if (pName.compare(QLatin1String("Clear"), Qt::CaseInsensitive) == 0) {
    return 1;
  }
  if (StartsWith(pName, "Dark") || StartsWith(pName, "Block") || StartsWith(pName, "Shut")) {
    return 0;
  }
  if (StartsWith(pName, "Hor") || StartsWith(pName, "Ver")) {
    return 1;
  }
  return 0.8;
}

// Polarized excitation and emission: a sample of anisotropy 0.25 seen by
// an emission side that passes vertical light better than horizontal
// (G factor 1.25).
double PolarizerFactor(const QString& pEx, const QString& pEm) {
  const bool exPol = StartsWith(pEx, "Hor") || StartsWith(pEx, "Ver");
  const bool emPol = StartsWith(pEm, "Hor") || StartsWith(pEm, "Ver");
  if (exPol && emPol) {
    constexpr double r = 0.25;
    const bool parallel = StartsWith(pEx, "Ver") && StartsWith(pEm, "Ver");
    // Only Ver/Ver counts as parallel (f = 0.5); HH, HV and VH all take f = 0.25. Worked: VV gives
    // 0.24, HV gives 0.12, VH and HH give 0.096, and a single polarizer gives 0.4.
    const double f = parallel ? (1 + 2 * r) / 3 : (1 - r) / 3;
    const double e = StartsWith(pEm, "Ver") ? 1.0 : 0.8;
    return 0.16 * 3 * f * e;
  }
  return exPol || emPol ? 0.4 : 1;
}

// A value that is not a number, such as "Clear", passes all light; a number is a long-pass edge
// with a 3 nm logistic slope, giving 0.5 at the edge and about 0.97 at 10 nm above it.
double CutOff(const QString& pCut, double pEm) {
  bool ok = false;
  const double edge = pCut.toDouble(&ok);
  if (!ok) {
    return 1;
  }
  return 1 / (1 + std::exp(-(pEm - edge) / 3));
}

double SampleExcitation(double pEx) { return Bell(pEx, 380, 25.5); }
}  // namespace

// Subtracts the shift in wavenumbers: k is about 2958.6 nm, so excitation at 350 gives
// 350*2958.6/2608.6, about 396.96 nm.
double LumRamanWl(double pExWl) {
  const double k = 1e7 / kRamanShift;
  return pExWl * k / (k - pExWl);
}

double LumDarkSignal(double pVoltage) { return 0.5 * Gain(pVoltage); }

// A zero or negative pTau falls back to 0.1 s, and negative counts clamp to 0. Example: 10000
// counts at 0.1 s and level 1 give 0.03*100/0.316, about 9.5.
double LumNoiseSigma(double pCounts, double pTau, double pNoiseLevel) {
  const double tau = pTau > 0 ? pTau : 0.1;
  return 0.03 * pNoiseLevel * std::sqrt(std::max(pCounts, 0.0)) / std::sqrt(tau);
}

double LumSignal(const SLumOptics& o) {
  const double gain = Gain(o.Voltage);
  const double dark = LumDarkSignal(o.Voltage);
  const double darkPart = o.SubtractDark ? 0 : dark;
  const double ex = o.ExWl;
  const double em = o.EmWl;
  const double emSide = Transmission(o.EmFilter) * CutOff(o.CutFilter, em);

  if (o.Mode == ELumMode::Biolum) {
    // Slits are normalised to 10 nm, so the default slits give a factor of 1.
    const double s = (o.ExSlit / 10) * (o.EmSlit / 10);
    return gain * s * emSide * o.SimFactor * 200 * Bell(em, 560, 34) + darkPart;
  }
  if (!o.LampOn) {
    return darkPart;
  }
  // DriftPerHour is in percent: 0.5 %/h after 4 h gives 1.02.
  const double lamp = 1 + o.DriftPerHour / 100 * o.LampHours;
  // Without excitation correction the lamp's profile peaks at 470 nm and never drops below 0.25.
  const double profile = o.ExCorr ? 1 : 0.25 + 0.75 * Bell(ex, 470, 180);
  const double optics = Transmission(o.ExFilter) * emSide * PolarizerFactor(o.ExFilter, o.EmFilter);
  double s = (o.ExSlit / 10) * (o.EmSlit / 10);
  double bracket = 0;

  if (o.Mode == ELumMode::Phos) {
    // Only the long-lived emission (lifetime 5 ms) gets through the gate;
    // scatter and Raman are over long before the delay has passed.
    bracket = o.SimFactor * 400 * SampleExcitation(ex) * Bell(em, 520, 40) * std::exp(-o.PhosDelay / 5) *
              (1 - std::exp(-o.PhosGate / 5)) * o.PhosFlash;
  } else if (ex == 0) {
    bracket = 8000;  // zero order: the lamp's whole light
  } else if (o.MirrorIn) {
    // The mirror takes all emitted light past the emission monochromator.
    s = (o.ExSlit / 10) * 2;
    bracket = o.SimFactor * 3 * 1000 * SampleExcitation(ex) + 60 * std::pow(350 / ex, 4) + 300 * std::pow(400 / ex, 4);
  } else {
    const double sample = 1000 * SampleExcitation(ex) * Bell(em, 470, 38.2);
    const double ramanWl = LumRamanWl(ex);
    // Converts a 400 cm-1 band to nm at the Raman wavelength (about 6.3 nm at 397 nm); with both
    // 10 nm slits in quadrature the FWHM is about 15.5 nm.
    const double bandWidth = 400e-7 * ramanWl * ramanWl;
    const double ramanFwhm = std::sqrt(bandWidth * bandWidth + o.ExSlit * o.ExSlit + o.EmSlit * o.EmSlit);
    // Raman and Rayleigh are not scaled by SimFactor, so with its default of 0 only water scatter
    // remains; both rise as 1/λ^4.
    const double raman = 60 * std::pow(350 / ex, 4) * Gauss(em - ramanWl, ramanFwhm);
    const double scatterFwhm = std::sqrt(o.ExSlit * o.ExSlit + o.EmSlit * o.EmSlit);
    const double rayleigh = 300 * std::pow(400 / ex, 4) * Gauss(em - ex, scatterFwhm);
    bracket = o.SimFactor * sample + raman + rayleigh;
  }
  return gain * s * optics * lamp * profile * bracket + darkPart;
}
