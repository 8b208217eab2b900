#pragma once
#include <QString>

// The number texts of the controls: the display form follows the user's
// locale, and the missing-value marker shows as "~".
namespace KVText {
// The number that marks a missing value, compared by equality.
double NoValue();
bool IsNoValue(double pValue);
// pFormat as the output formats of the entries and columns ("0.0", "" for the
// shortest text that reads back to the same number).
QString FormatDisplay(double pValue, const QString& pFormat);
QString FormatStored(double pValue, const QString& pFormat = QString());
// Reads the display form, and the stored form too, since users paste
// numbers from files. Returns false for a text that is no number.
bool ParseNumber(const QString& pText, double& pValue);
// Whether numbers written in pFormat read back as numbers, as an entry or
// a cell must read what it shows: "", "SfN" and digit patterns do; a
// pattern whose digits stand among letters ("O.OO", "0.0 mg", "0%") writes
// texts that nothing reads.
bool IsReadableFormat(const QString& pFormat);
// "True"/"False", a number (not 0 is True), or the first (True) or second
// (False) item of pList, without regard to case.
bool ParseBool(const QString& pText, const QString& pList, bool& pValue);
}  // namespace KVText
