#pragma once
#include <cstdint>
#include <vector>
#include <QByteArray>
#include <QString>

#include "kvbase/CCurve.h"
#include "kvbase/CParamSet.h"
#include "QuilletExport.h"

class CDataBuffer;

// The hand-off layout: a Long count n, then n pairs of an information list
// (a CParamSet block) and a curve (a CCurve block), in the data buffer's own
// encoding. The information list names the sample ("SampleID"), the analyst
// ("Analyst") and when the curve was handed over ("Created").
namespace QuilletHandOff {
// The most bytes one hand-off may have; a longer frame ends the connection.
constexpr int32_t kMaxBytes = 8 * 1024 * 1024;
// The most pairs one hand-off may carry.
constexpr int32_t kMaxItems = 1000;

struct SItem {
  CParamSetRef Info;
  CCurveRef Curve;
  // What the calculator shows of it.
  QString SampleID;
  QString Analyst;
  QString Created;  // "yyyy-MM-dd hh:mm:ss", or the value as text when it is no date
  QString CurveID;
  int32_t Points = 0;
};

// Writes the count and the pairs, as a program hands curves over.
QUILLET_EXPORT void Write(CDataBuffer& pBuffer, const std::vector<std::pair<CParamSetRef, CCurveRef>>& pItems);
// Reads a whole hand-off. Damaged, truncated or foreign data raises KvError
// and gives nothing: a count below 0, above kMaxItems or above what the
// bytes can hold, a block of another class, bytes left after the last pair.
QUILLET_EXPORT std::vector<SItem> Read(const QByteArray& pBytes);
// "SampleID<TAB>Analyst<TAB>Created<TAB>CurveID<TAB>points", with TAB, CR
// and LF inside a field written as a blank so a field cannot shift the rest.
QUILLET_EXPORT QString DumpLine(const SItem& pItem);
}  // namespace QuilletHandOff

// The calculator's messages, registered on first use under the group
// "Quillet".
namespace QuilletError {
QUILLET_EXPORT int32_t NotFound();      // "The calculator program was not found"
QUILLET_EXPORT int32_t NotAvailable();  // "The calculator program cannot be reached"
QUILLET_EXPORT int32_t Refused();       // "The calculator program refused the data"
QUILLET_EXPORT int32_t BadData();       // "The data for the calculator program is damaged"
QUILLET_EXPORT int32_t TooLarge();      // "The data is too large for the calculator program"
}  // namespace QuilletError
