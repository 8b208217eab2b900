#pragma once
#include <QString>

// The instrument's command language as the proxy builds it: a verb, one
// blank and an operand. Parts are neither trimmed nor quoted; the server
// parses exactly one command per text.
namespace InstCommand {
// "Set " + id + "=" + value
QString Set(const QString& pID, const QString& pValue);
// "Get " + id
QString Get(const QString& pID);
// "SetM " + id + "=" + first + ";" + second
QString SetM(const QString& pID, const QString& pFirst, const QString& pSecond);
// "Enable " + group ("Phos", "Scan", "TD")
QString Enable(const QString& pGroup);

// Writes that move a monochromator or turn a filter wheel take the
// instrument seconds, so they run as started commands and are polled.
bool IsStartedWrite(const QString& pID);
// Reading the intensity integrates over the detector's time, so it is
// started and polled as well.
bool IsStartedRead(const QString& pID);
}  // namespace InstCommand
