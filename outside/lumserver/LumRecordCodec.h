#pragma once
#include <vector>
#include <QByteArray>
#include <QList>

#include "CLumInstrument.h"

// The byte forms that travel between client and server: the base
// library's data buffer holding saved records, or plain values in buffer
// encoding. A damaged transfer raises the record layer's error.
namespace LumRecordCodec {
QByteArray MessageTable();
QList<SLumConfigItem> DecodeConfig(const QByteArray& pBytes);
QByteArray EncodeInstInfo(const QList<SLumConfigItem>& pInfo);
QByteArray EncodeSetupDesc(const QList<SLumSetupItem>& pItems);
// One value per item, each in its item's data type, nothing else: the
// client reads them one after the other.
QByteArray EncodeCurrentSetup(const QList<SLumSetupItem>& pItems, const std::vector<Variant>& pValues);
SLumCurve DecodeCurve(const QByteArray& pBytes);
}  // namespace LumRecordCodec
