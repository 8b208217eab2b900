/*
 * Holds the simulation knobs by name, parses them from text or from the LUMSIM_* environment, and
 * renders them back as text. One table ties each knob name to its environment variable and to a
 * description of what it accepts, and every lookup goes through it without regard to case.
 * FromEnvironment passes each "name=value" pair from EnvironmentKnobs to Set, so environment
 * values face the same checks as commands. A refused value keeps its default and is reported with
 * its Expected text.
 */
#include "LumSimSettings.h"

#include <cmath>
#include <QRegularExpression>

#include "kvbase/CConvert.h"
#include "kvbase/CStringUtil.h"
#include "LumCommand.h"

namespace {
struct SKnob {
  const char* Name;
  const char* Env;
  const char* Expected;
};

// Every knob, its environment variable and what it takes.
const SKnob kKnobs[] = {
    {"Model", "LUMSIM_MODEL", "QR4, QR5 or QR6"},
    {"Seed", "LUMSIM_SEED", "a whole number from 0 to 18446744073709551615"},
    {"TimeScale", "LUMSIM_TIME_SCALE", "a number from 1e-06 to 1e+06"},
    {"Noise", "LUMSIM_NOISE", "a number"},
    {"Drift", "LUMSIM_DRIFT", "a number"},
    {"ExWlError", "LUMSIM_EXWL_ERROR", "a number"},
    {"EmWlError", "LUMSIM_EMWL_ERROR", "a number"},
    {"Offline", "LUMSIM_OFFLINE", "1 or 0"},
    {"FailNext", "LUMSIM_FAIL_NEXT", "<verb or id>:<key>"},
    {"AccOffline", "LUMSIM_ACC_OFFLINE", "an accessory word"},
    {"TriggerDelay", "LUMSIM_TRIGGER_DELAY", "a number"},
    {"Ports", "LUMSIM_PORTS", "port names"},
};

// Set treats index 0 from IndexOfItem as no match, so list positions count from 1.
const QString kModels = QStringLiteral("{QR4;QR5;QR6}");
// Instrument time is counted in 64-bit ms from real ms divided by the
// scale; these ends keep every conversion of the clock inside its range.
constexpr double kMinTimeScale = 1e-6;
constexpr double kMaxTimeScale = 1e6;
// 2^64: the first number a 64-bit seed cannot hold.
constexpr double kSeedLimit = 18446744073709551616.0;

// Linear search without regard to case; the pointer is into the static table. Null for an unknown
// name, which each caller turns into false or "".
const SKnob* FindKnob(const QString& pName) {
  for (const SKnob& knob : kKnobs) {
    if (pName.compare(QLatin1String(knob.Name), Qt::CaseInsensitive) == 0) {
      return &knob;
    }
  }
  return nullptr;
}

// Tries a plain integer first, so the whole 64-bit range stays exact, which a double could not
// keep above 2^53. Other spellings go through ParseLumNumber and must be whole, non-negative and
// below 2^64.
bool ParseSeed(const QString& pText, uint64_t& pSeed) {
  bool ok = false;
  const qulonglong whole = pText.trimmed().toULongLong(&ok);
  if (ok) {
    pSeed = whole;
    return true;
  }
  double number = 0;
  // The >= kSeedLimit test keeps the cast below in range.
  if (!ParseLumNumber(pText, number) || number < 0 || number >= kSeedLimit || number != std::floor(number)) {
    return false;
  }
  pSeed = static_cast<uint64_t>(number);
  return true;
}
}  // namespace

QStringList SLumSimSettings::Names() {
  QStringList names;
  for (const SKnob& knob : kKnobs) {
    names << QString::fromLatin1(knob.Name);
  }
  return names;
}

QString SLumSimSettings::EnvName(const QString& pName) {
  const SKnob* knob = FindKnob(pName);
  return knob ? QString::fromLatin1(knob->Env) : QString();
}

QString SLumSimSettings::Expected(const QString& pName) {
  const SKnob* knob = FindKnob(pName);
  return knob ? QString::fromLatin1(knob->Expected) : QString();
}

// Only variables that are set appear, in table order.
QStringList SLumSimSettings::EnvironmentKnobs() {
  QStringList knobs;
  for (const SKnob& knob : kKnobs) {
    if (qEnvironmentVariableIsSet(knob.Env)) {
      knobs << QString::fromLatin1(knob.Name) + QLatin1Char('=') + qEnvironmentVariable(knob.Env);
    }
  }
  return knobs;
}

SLumSimSettings SLumSimSettings::FromEnvironment(QStringList* pRefused) {
  SLumSimSettings settings;
  for (const QString& knob : EnvironmentKnobs()) {
    const QString name = knob.section(QLatin1Char('='), 0, 0);
    // Section 1 onwards keeps everything after the first '=', so a value that itself holds '='
    // stays whole.
    const QString value = knob.section(QLatin1Char('='), 1);
    if (!settings.Set(name, value) && pRefused) {
      *pRefused << EnvName(name) + QLatin1Char('=') + value + QStringLiteral(": ") + Expected(name);
    }
  }
  return settings;
}

bool SLumSimSettings::Set(const QString& pName, const QString& pValue) {
  const SKnob* knob = FindKnob(pName);
  if (!knob) {
    return false;
  }
  // Compares against the table's own spelling; case was already folded by FindKnob.
  auto is = [knob](const char* pKnob) { return qstrcmp(knob->Name, pKnob) == 0; };
  const QString text = pValue.trimmed();
  // "qr5" is stored as "QR5".
  if (is("Model")) {
    // The three models, in their own spelling whatever the case they came in.
    const int index = CStringUtil::IndexOfItem(text, kModels);
    if (index == 0) return false;
    Model = CStringUtil::ItemAt(index, kModels).trimmed();
    return true;
  }
  // FailNext, AccOffline and Ports accept any text, so they never fail.
  if (is("FailNext")) {
    FailNext = text;
    return true;
  }
  if (is("AccOffline")) {
    AccOffline = text;
    return true;
  }
  if (is("Ports")) {
    // "COM1, COM2" becomes [COM1, COM2]; empty pieces are dropped.
    Ports = text.split(QRegularExpression(QStringLiteral("[;, ]")), Qt::SkipEmptyParts);
    return true;
  }
  if (is("Offline")) {
    // Empty is off, as an unset knob.
    if (!text.isEmpty() && CStringUtil::IndexOfItem(text, QStringLiteral("{1;0;True;False;On;Off}")) == 0) return false;
    Offline = CConvert::ParseBool(text, QStringLiteral("{On;Off}"));
    return true;
  }
  // Seed is handled before the number parse because it needs the integer path.
  if (is("Seed")) {
    return ParseSeed(text, Seed);
  }
  double number = 0;
  if (!ParseLumNumber(text, number)) {
    return false;
  }
  if (is("TimeScale")) {
    if (number < kMinTimeScale || number > kMaxTimeScale) return false;
    TimeScale = number;
  } else if (is("Noise")) {
    Noise = number;
  } else if (is("Drift")) {
    Drift = number;
  } else if (is("ExWlError")) {
    ExWlError = number;
  } else if (is("EmWlError")) {
    EmWlError = number;
  } else {
    // TriggerDelay is the only numeric knob left after the earlier returns; a new numeric knob
    // without its own branch would land here.
    TriggerDelay = number;
  }
  return true;
}

QString SLumSimSettings::Text(const QString& pName) const {
  const SKnob* knob = FindKnob(pName);
  if (!knob) {
    return QString();
  }
  auto is = [knob](const char* pKnob) { return qstrcmp(knob->Name, pKnob) == 0; };
  // 17 significant digits, so reading the text back gives the same double.
  auto number = [](double pValue) { return QString::number(pValue, 'g', 17); };
  if (is("Model")) return Model;
  if (is("Seed")) return QString::number(Seed);
  if (is("TimeScale")) return number(TimeScale);
  if (is("Noise")) return number(Noise);
  if (is("Drift")) return number(Drift);
  if (is("ExWlError")) return number(ExWlError);
  if (is("EmWlError")) return number(EmWlError);
  if (is("Offline")) return Offline ? QStringLiteral("1") : QStringLiteral("0");
  if (is("FailNext")) return FailNext;
  if (is("AccOffline")) return AccOffline;
  if (is("TriggerDelay")) return number(TriggerDelay);
  // Ports is the only knob left, joined with ';', which Set splits again.
  return Ports.join(QLatin1Char(';'));
}
