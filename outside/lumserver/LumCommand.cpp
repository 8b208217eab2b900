/*
 * Splits a command text into a verb, an id and ";"-separated value fields, and reads numbers out
 * of those fields. ParseLumCommand refuses control characters before anything else. It then
 * matches the verb against a fixed list, ignoring case, and splits the operand at its first "=".
 * ParseLumNumber and LumNumbers turn fields into finite doubles, and LumInvalid builds the refusal
 * that names the id and the value.
 */
#include "LumCommand.h"

#include <cmath>

#include "LumMessages.h"

namespace {
// Matched ignoring case; the spelling stored here is what lands in Verb.
const char* const kVerbs[] = {"Set", "SetM", "Get", "Enable", "Run", "Reset", "Park", "Wait"};

// Any code below 0x20 or DEL counts, tabs and line breaks included, so "Get Int\nRun Scan" is
// refused as a whole.
bool HasControlCharacter(const QString& pText) {
  for (QChar c : pText) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      return true;
    }
  }
  return false;
}
}  // namespace

QString ParseLumCommand(const QString& pText, SLumCommand& pCommand) {
  // Reset first so that a refused text leaves no fields behind from an earlier parse.
  pCommand = SLumCommand();
  if (HasControlCharacter(pText)) {
    return LumMsg::Answer(LumMsg::Syntax, QStringLiteral("control character"));
  }
  const QString text = pText.trimmed();
  if (text.isEmpty()) {
    return LumMsg::Answer(LumMsg::Syntax, QStringLiteral("empty command"));
  }
  // Only the first blank splits: in "Set Wl = 350" the verb is "Set" and the operand is "Wl =
  // 350".
  const qsizetype blank = text.indexOf(QLatin1Char(' '));
  const QString verb = blank < 0 ? text : text.left(blank);
  for (const char* known : kVerbs) {
    if (verb.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) {
      pCommand.Verb = QString::fromLatin1(known);
    }
  }
  if (pCommand.Verb.isEmpty()) {
    return LumMsg::Answer(LumMsg::UnknownCmd, verb);
  }
  const QString operand = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
  QString value;
  // Splitting at the first "=" keeps any later ones in the value: "Set A=b=c" gives id "A" and
  // value "b=c".
  const qsizetype equals = operand.indexOf(QLatin1Char('='));
  if (equals >= 0) {
    pCommand.Id = operand.left(equals).trimmed();
    value = operand.mid(equals + 1).trimmed();
    pCommand.HasValue = true;
  } else {
    // A value goes after "="; "Set Changer.Pos 1" is no command of the
    // instrument's and fails as malformed below.
    pCommand.Id = operand;
  }
  // A blank left inside the id means the text had words beyond it, as in "Get Int Now".
  if (pCommand.Id.isEmpty() || pCommand.Id.contains(QLatin1Char(' '))) {
    return LumMsg::Answer(LumMsg::Syntax, pText);
  }
  if (pCommand.HasValue) {
    // An empty value still gives one empty field: "Set Wl=" yields a single "" field.
    pCommand.Values = value.split(QLatin1Char(';'));
    for (QString& field : pCommand.Values) {
      field = field.trimmed();
    }
  }
  return QString();
}

bool ParseLumNumber(const QString& pText, double& pValue) {
  QString text = pText.trimmed();
  // A comma becomes the decimal point only when there is no "." and exactly one ",": "1,5" reads
  // as 1.5, while "1,000.5" and "1,2,3" are left unchanged.
  if (!text.contains(QLatin1Char('.')) && text.count(QLatin1Char(',')) == 1) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
  }
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (ok && std::isfinite(value)) {
    pValue = value;
    return true;
  }
  return false;
}

QString LumInvalid(const SLumCommand& pCommand) {
  return LumMsg::Answer(LumMsg::InvValue, pCommand.Id + QLatin1Char('=') + pCommand.Values.join(QLatin1Char(';')));
}

bool LumNumbers(const QStringList& pFields, int pCount, std::vector<double>& pValues) {
  // A wrong field count fails before any parsing; when a later field fails, pValues is left partly
  // filled.
  if (pFields.size() != pCount) {
    return false;
  }
  pValues.assign(pCount, 0);
  for (int i = 0; i < pCount; ++i) {
    if (!ParseLumNumber(pFields[i], pValues[i])) {
      return false;
    }
  }
  return true;
}
