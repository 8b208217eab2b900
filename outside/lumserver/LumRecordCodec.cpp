/*
 * Converts the server's message table, instrument info, setup description and current setup into
 * the base library's buffer bytes, and turns client buffers back into configuration items and
 * curves. Each function works on a fresh CDataBuffer and returns or reads its whole byte content.
 */
#include "LumRecordCodec.h"

#include "kvbase/CCurve.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "LumMessages.h"

namespace LumRecordCodec {
QByteArray MessageTable() {
  CDataBuffer buffer;
  const auto& table = LumMsg::Table();
  // A count comes first, then four fields per message: group, key, text and a long written as 0.
  buffer.WriteLong(static_cast<int32_t>(table.size()));
  for (const auto& message : table) {
    buffer.WriteString(QString::fromLatin1(LumMsg::Group));
    buffer.WriteString(message.Key);
    buffer.WriteString(message.Text);
    buffer.WriteLong(0);
  }
  return buffer.GetBytes();
}

QList<SLumConfigItem> DecodeConfig(const QByteArray& pBytes) {
  CDataBuffer buffer;
  buffer.SetBytes(pBytes);
  CParamSet set;
  set.Load(buffer);
  QList<SLumConfigItem> items;
  // Parameter sets are indexed from 1.
  for (int32_t i = 1; i <= set.Count(); ++i) {
    const CParamDefRef def = set.Def(i);
    items.push_back({def->ID(), set.Value(i), def});
  }
  return items;
}

QByteArray EncodeInstInfo(const QList<SLumConfigItem>& pInfo) {
  CParamSet set;
  for (const SLumConfigItem& item : pInfo) {
    if (item.Def) {
      set.Add(item.Def->Clone(), item.Value);
    } else {
      // An item without a definition only sets the value under its key.
      set.SetValueOf(item.Key, item.Value);
    }
  }
  CDataBuffer buffer;
  set.Save(buffer);
  return buffer.GetBytes();
}

QByteArray EncodeSetupDesc(const QList<SLumSetupItem>& pItems) {
  CSetupDesc desc;
  for (const SLumSetupItem& item : pItems) {
    desc.Add(CParamDef::Make(item.Id, item.DataType, item.Caption, item.Unit, 1, item.Format, item.Range, QString(),
                             true, 0, 0));
  }
  CDataBuffer buffer;
  desc.Save(buffer);
  return buffer.GetBytes();
}

QByteArray EncodeCurrentSetup(const QList<SLumSetupItem>& pItems, const std::vector<Variant>& pValues) {
  CDataBuffer buffer;
  // Stops at the shorter list; since no count is written, items and values must be aligned index
  // by index.
  for (qsizetype i = 0; i < pItems.size() && i < static_cast<qsizetype>(pValues.size()); ++i) {
    buffer.WriteValue(pValues[i], pItems[i].DataType);
  }
  return buffer.GetBytes();
}

SLumCurve DecodeCurve(const QByteArray& pBytes) {
  CDataBuffer buffer;
  buffer.SetBytes(pBytes);
  CCurve curve;
  curve.Load(buffer);
  return SLumCurve{curve.ID(), curve.X()->Values(), curve.Y()->Values()};
}
}  // namespace LumRecordCodec
