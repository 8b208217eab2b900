#pragma once
#include <vector>
#include <QString>
#include <QStringList>

#include "LumServerExport.h"

// One command text taken apart: "Verb Id=v1;v2" or "Verb Id".
// The verb comes back in its canonical spelling ("Set", "SetM", ...); the
// id as written (callers compare it without regard to case).
struct LUMSERVER_EXPORT SLumCommand {
  QString Verb;
  QString Id;
  QStringList Values;  // the ";"-separated fields of the value; empty without one
  bool HasValue = false;

  bool IsVerb(const char* pVerb) const { return Verb.compare(QLatin1String(pVerb), Qt::CaseInsensitive) == 0; }
  bool IsId(const char* pId) const { return Id.compare(QLatin1String(pId), Qt::CaseInsensitive) == 0; }
};

// Parses pText into pCommand. Returns "" or a keyed answer: LumSyntax for
// an empty or malformed text (a value after a blank instead of "=" among
// them) or one holding control characters (a second
// command glued on with a line break must never run), LumUnknownCmd for a
// verb the instrument does not know.
LUMSERVER_EXPORT QString ParseLumCommand(const QString& pText, SLumCommand& pCommand);

// A number in the stored form ("." decimals); a lone "," is taken as the
// decimal separator too, because some senders hand over display texts.
LUMSERVER_EXPORT bool ParseLumNumber(const QString& pText, double& pValue);

// The invalid-value answer, naming the command's id and value.
LUMSERVER_EXPORT QString LumInvalid(const SLumCommand& pCommand);

// Exactly pCount fields, each a number (ParseLumNumber).
LUMSERVER_EXPORT bool LumNumbers(const QStringList& pFields, int pCount, std::vector<double>& pValues);
