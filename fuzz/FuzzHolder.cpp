// The holder readers: the input read as a holder definition (as methods and
// the instrument configuration keep one), as the lines of a tray and of a
// plate description file, and its second line as the position count set by
// name. Each reader starts on a holder that already has positions.
//
// A text that does not read leaves that holder as it was. Whatever reads
// gives a holder whose count is not negative, whose every position is found
// by its ID, whose lookups of other IDs answer a position or "none" (the
// lookups the samplers, the holder view and the accessory dialog make), and
// whose definition reads back to the same definition.
#include <algorithm>

#include "FuzzSupport.h"
#include "holders/CHolder.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CStringList.h"

namespace {
const QString kBefore = QStringLiteral("Before\n2:-1:-1\nA1:10:10:5:0:True\nRinse:30:10:5:145:False\n");

// pRead: the holder was read from a text, which sets the rinse position
// from the IDs; a count set by name leaves it to the caller.
void ExpectLookups(const CHolder& pHolder, bool pRead) {
  const int32_t count = pHolder.NrPos();
  FuzzExpect(count >= 0, "a holder's count is never negative");
  for (int32_t i = 1; i <= count; ++i) {
    const QString id = pHolder.PosID(i);
    if (id.isEmpty()) continue;
    const int32_t found = pHolder.PosIndex(id);
    FuzzExpect(found >= 1 && found <= i && pHolder.PosID(found).toUpper() == id.toUpper(),
               "every position is found by its ID, at the first place it has");
  }
  for (const QString& id : {QStringLiteral("A1"), QStringLiteral("rinse"), QString()}) {
    const int32_t found = pHolder.PosIndex(id);
    FuzzExpect(found == -1 || (found >= 1 && found <= count), "a lookup answers a position or none");
  }
  const auto rinse = static_cast<int32_t>(pHolder.RinsePos());
  FuzzExpect(!pRead || rinse == 0 || (rinse >= 1 && rinse <= count && pHolder.PosID(rinse).toUpper() == QLatin1String("RINSE")),
             "the rinse position is none or a position named rinse");
  const int32_t first = pHolder.FirstSamplePos();
  FuzzExpect(first >= 1 && first <= std::max(1, count), "the first sample position is one of the slots");
  (void)pHolder.PosRange();

  const QString definition = pHolder.Definition();
  CHolder again;
  try {
    again.Define(definition);
  } catch (const KvError&) {
    FuzzExpect(false, "a holder's definition reads back");
  }
  FuzzExpect(again.Definition() == definition, "a holder's definition reads back to the same definition");
}

void ExpectKeptOnFailure(const CHolder& pHolder, bool pFailed, const char* pWhat, bool pRead = true) {
  if (pFailed) FuzzExpect(pHolder.Definition() == kBefore, pWhat);
  ExpectLookups(pHolder, pRead);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  const QByteArray bytes = FuzzBytes(pData, pSize);
  CStringList lines;
  CFileUtil::SplitTrimmedLines(bytes, lines);

  {
    CHolder holder;
    holder.Define(kBefore);
    bool failed = false;
    try {
      holder.Define(QString::fromUtf8(bytes));
    } catch (const KvError&) {
      failed = true;
    }
    ExpectKeptOnFailure(holder, failed, "a definition that does not read leaves the holder as it was");
  }
  {
    CHolder holder;
    holder.Define(kBefore);
    ExpectKeptOnFailure(holder, holder.ImportTray(QStringLiteral("tray"), lines) != 0,
                        "a tray file that does not read leaves the holder as it was");
  }
  {
    CHolder holder;
    holder.Define(kBefore);
    ExpectKeptOnFailure(holder, holder.ImportPlate(QStringLiteral("plate"), lines) != 0,
                        "a plate file that does not read leaves the holder as it was");
  }
  if (lines.Count() >= 2) {
    CHolder holder;
    holder.Define(kBefore);
    bool failed = false;
    try {
      holder.Let(QStringLiteral("NrPos"), Variant(lines.Item(2)));
    } catch (const KvError&) {
      failed = true;
    }
    ExpectKeptOnFailure(holder, failed, "a count set by name that is refused leaves the holder as it was", false);
  }
  return 0;
}
