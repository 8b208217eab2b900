/*
 * Encodes and decodes the hand-off buffer and registers the group's error messages. Write puts the
 * pair count, then each pair's list and curve blocks. Read reverses this into SItems with their
 * shown fields, raising on any damage. DumpLine turns one item into a tab-separated line. Each
 * QuilletError function is an index into kMessages, and all of their numbers are registered
 * together on the first call.
 */
#include "QuilletHandOff.h"

#include <QDateTime>

#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CStringUtil.h"

namespace {
// The group's messages, in the order of the QuilletError functions.
struct SMessage {
  const char* Key;
  const char* Text;
};
// The order must match the indexes the QuilletError functions pass to Number: NotFound is 0,
// TooLarge is 4.
constexpr SMessage kMessages[] = {
    {"NotFound", "The calculator program was not found"},
    {"NotAvailable", "The calculator program cannot be reached"},
    {"Refused", "The calculator program refused the data"},
    {"BadData", "The data for the calculator program is damaged"},
    {"TooLarge", "The data is too large for the calculator program"},
};

int32_t Number(size_t pIndex) {
  // Registers every message once, on the first call of any QuilletError function, and keeps the
  // numbers by index. Static local initialization runs only once, even when several threads call
  // at the same time.
  static const std::vector<int32_t> sNumbers = []() {
    std::vector<int32_t> numbers;
    for (const SMessage& message : kMessages) {
      int32_t handle = 0;
      CErrorService::RegisterError(QStringLiteral("Quillet"), QString::fromLatin1(message.Key),
                                   QString::fromLatin1(message.Text), 0, handle);
      numbers.push_back(CErrorService::ErrNumber(handle));
    }
    return numbers;
  }();
  return sNumbers.at(pIndex);
}

QString Text(const Variant& pValue) {
  // Dates get a fixed text layout; any other kind falls back to the variant's own text.
  if (pValue.GetKind() == Variant::Kind::Date) {
    return pValue.ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  }
  return pValue.ToString();
}
}  // namespace

namespace QuilletHandOff {
void Write(CDataBuffer& pBuffer, const std::vector<std::pair<CParamSetRef, CCurveRef>>& pItems) {
  KvWriteCount(pBuffer, pItems.size());
  for (const auto& [info, curve] : pItems) {
    info->Save(pBuffer);
    curve->Save(pBuffer);
  }
}

std::vector<SItem> Read(const QByteArray& pBytes) {
  CDataBuffer buffer;
  buffer.SetBytes(pBytes);
  // A pair is two record blocks of at least their tags each.
  const int32_t count = buffer.ReadCount(20);
  // The count is checked against kMaxItems before reserve, so the reservation never exceeds
  // kMaxItems items.
  if (count > kMaxItems) CErrorService::Check(QuilletError::BadData());
  std::vector<SItem> items;
  items.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    SItem item;
    item.Info = std::make_shared<CParamSet>();
    item.Info->Load(buffer);
    item.Curve = std::make_shared<CCurve>();
    item.Curve->Load(buffer);
    item.SampleID = Text(item.Info->ValueOf(QStringLiteral("SampleID")));
    item.Analyst = Text(item.Info->ValueOf(QStringLiteral("Analyst")));
    item.Created = Text(item.Info->ValueOf(QStringLiteral("Created")));
    item.CurveID = item.Curve->ID();
    item.Points = item.Curve->NrPoints();
    items.push_back(std::move(item));
  }
  // Leftover bytes refuse the whole hand-off; no items are returned.
  if (!buffer.AtEnd()) CErrorService::Check(QuilletError::BadData());
  return items;
}

QString DumpLine(const SItem& pItem) {
  QStringList fields;
  for (const QString& text : {pItem.SampleID, pItem.Analyst, pItem.Created, pItem.CurveID})
    fields << CStringUtil::TabField(text);
  fields << QString::number(pItem.Points);
  return fields.join(QLatin1Char('\t'));
}
}  // namespace QuilletHandOff

namespace QuilletError {
int32_t NotFound() { return Number(0); }
int32_t NotAvailable() { return Number(1); }
int32_t Refused() { return Number(2); }
int32_t BadData() { return Number(3); }
int32_t TooLarge() { return Number(4); }
}  // namespace QuilletError
