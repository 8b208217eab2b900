#include "LumSimSettings.h"

#include <QRegularExpression>

#include "LumCommand.h"

namespace {
const char* const kNames[] = {"Model", "Seed", "TimeScale", "Noise", "Drift", "ExWlError", "EmWlError",
                              "Offline", "FailNext", "AccOffline", "TriggerDelay", "Ports"};

// "ExWlError" -> "LUMSIM_EXWL_ERROR", "TimeScale" -> "LUMSIM_TIME_SCALE".
QByteArray EnvName(const QString& pName) {
  QString name = pName;
  name.replace(QRegularExpression(QStringLiteral("([a-z])([A-Z])")), QStringLiteral("\\1_\\2"));
  return "LUMSIM_" + name.toUpper().toLatin1();
}

bool ParseFlag(const QString& pText, bool& pValue) {
  const QString t = pText.trimmed().toLower();
  if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("on")) {
    pValue = true;
    return true;
  }
  if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("off") || t.isEmpty()) {
    pValue = false;
    return true;
  }
  return false;
}
}  // namespace

QStringList SLumSimSettings::Names() {
  QStringList names;
  for (const char* name : kNames) {
    names << QString::fromLatin1(name);
  }
  return names;
}

SLumSimSettings SLumSimSettings::FromEnvironment() {
  SLumSimSettings settings;
  for (const QString& name : Names()) {
    const QByteArray env = EnvName(name);
    if (qEnvironmentVariableIsSet(env.constData())) {
      settings.Set(name, qEnvironmentVariable(env.constData()));
    }
  }
  return settings;
}

bool SLumSimSettings::Set(const QString& pName, const QString& pValue) {
  auto is = [&](const char* pKnob) { return pName.compare(QLatin1String(pKnob), Qt::CaseInsensitive) == 0; };
  double number = 0;
  const bool isNumber = ParseLumNumber(pValue, number);
  if (is("Model")) {
    Model = pValue.trimmed();
    return !Model.isEmpty();
  }
  if (is("FailNext")) {
    FailNext = pValue.trimmed();
    return true;
  }
  if (is("AccOffline")) {
    AccOffline = pValue.trimmed();
    return true;
  }
  if (is("Ports")) {
    Ports = pValue.split(QRegularExpression(QStringLiteral("[;, ]")), Qt::SkipEmptyParts);
    return true;
  }
  if (is("Offline")) {
    return ParseFlag(pValue, Offline);
  }
  if (!isNumber) {
    return false;
  }
  if (is("Seed")) {
    Seed = static_cast<uint64_t>(number);
  } else if (is("TimeScale")) {
    if (number <= 0) {
      return false;
    }
    TimeScale = number;
  } else if (is("Noise")) {
    Noise = number;
  } else if (is("Drift")) {
    Drift = number;
  } else if (is("ExWlError")) {
    ExWlError = number;
  } else if (is("EmWlError")) {
    EmWlError = number;
  } else if (is("TriggerDelay")) {
    TriggerDelay = number;
  } else {
    return false;
  }
  return true;
}
