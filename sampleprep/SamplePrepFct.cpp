#include "SamplePrepFct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <QHash>
#include <QSet>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "services/ModAppFct.h"

namespace {
struct SSamplePrepMessage {
  const char* Group;
  const char* Key;
  const char* Text;
};

// In the order of SamplePrepFct::Msg.
constexpr std::array<SSamplePrepMessage, 11> kSamplePrepMessages = {{
    {"System", "Stop", "User stop requested"},
    {"System", "GraceStop", "User stop requested"},
    {"System", "InstOffline", "Instrument is offline"},
    {"SamplePrep", "InvSmplEntry", "Invalid entry in sample table"},
    {"SamplePrep", "InvDupSmplID", "Duplicate sample id detected"},
    {"SamplePrep", "ColReq", "Cannot delete mandatory column"},
    {"SamplePrep", "DelMeas", "Please use Delete Excluded button to delete measured samples"},
    {"SamplePrep", "InvSmplInfo", "Invalid value in the sample information file"},
    {"SamplePrep", "InfoNotReturned", "A record could not go back to the sample information file"},
    {"SamplePrep", "NoFreePos", "The sampler has no free position left for this item"},
    {"SamplePrep", "SetAside", "Files beside the sample information file were set aside"},
}};

std::array<int32_t, kSamplePrepMessages.size()>& SamplePrepHandles() {
  static std::array<int32_t, kSamplePrepMessages.size()> handles{};
  return handles;
}

bool& SamplePrepRegistered() {
  static bool registered = false;
  return registered;
}

// Puts pDef with pValue in place of the accessory parameter of its ID, or
// appends it when the method has none.
void PutAccParam(CMethAcquis& pMethod, const CParamDefRef& pDef, const Variant& pValue) {
  const int32_t index = pMethod.AccIndex(pDef->ID());
  if (index > 0) {
    pMethod.AccParams()->SetDef(index, pDef);
    pMethod.SetAccValue(index, pValue);
  } else {
    pMethod.AccParams()->Add(pDef, pValue);
  }
}
}  // namespace

void SamplePrepFct::RegisterSamplePrepErrors() {
  for (size_t i = 0; i < kSamplePrepMessages.size(); ++i) {
    const SSamplePrepMessage& msg = kSamplePrepMessages[i];
    CErrorService::RegisterError(QString::fromLatin1(msg.Group), QString::fromLatin1(msg.Key),
                                 QString::fromLatin1(msg.Text), 0, SamplePrepHandles()[i]);
  }
  SamplePrepRegistered() = true;
}

int32_t SamplePrepFct::ErrNumber(Msg pMsg) {
  if (!SamplePrepRegistered()) RegisterSamplePrepErrors();
  return CErrorService::ErrNumber(SamplePrepHandles()[static_cast<size_t>(pMsg)]);
}

int32_t SamplePrepFct::Trapped(const std::function<void()>& pDo) {
  try {
    pDo();
  } catch (const KvError& error) {
    return error.Number();
  }
  return 0;
}

QString SamplePrepFct::PositionKey(const QString& pPos) {
  // A text of ASCII characters (the usual position) folds as its lower
  // case, without the general folding's cost, which a list of
  // thousands pays several times over; any other text folds in full.
  qsizetype upper = -1;
  for (qsizetype i = 0; i < pPos.size(); ++i) {
    const char16_t c = pPos[i].unicode();
    if (c >= 0x80) return pPos.toCaseFolded();
    if (upper < 0 && c >= u'A' && c <= u'Z') upper = i;
  }
  if (upper < 0) return pPos;
  QString key = pPos;
  QChar* text = key.data();
  for (qsizetype i = upper; i < key.size(); ++i)
    if (text[i].unicode() >= u'A' && text[i].unicode() <= u'Z') text[i] = QChar(text[i].unicode() + (u'a' - u'A'));
  return key;
}

namespace {
char16_t AsciiLower(char16_t pChar) { return pChar >= u'A' && pChar <= u'Z' ? pChar + (u'a' - u'A') : pChar; }
}  // namespace

SamplePrepFct::CPositionRef::CPositionRef(const QString& pPos) : mPos(&pPos) {
  for (const QChar c : pPos)
    if (c.unicode() >= 0x80) {
      mKey = PositionKey(pPos);
      // A key is never null, so that Text() tells the two kinds apart.
      if (mKey.isNull()) mKey = QLatin1String("");
      break;
    }
}

// Both texts are ASCII or keys already folded, which have no ASCII capitals:
// their lower cases are equal exactly when their keys are.
bool SamplePrepFct::CPositionRef::operator==(const CPositionRef& pOther) const {
  const QStringView a = Text();
  const QStringView b = pOther.Text();
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i].unicode()) != AsciiLower(b[i].unicode())) return false;
  return true;
}

size_t SamplePrepFct::CPositionRef::Hash(size_t pSeed) const { return CFirstTurns::TextHash(Text(), true) ^ pSeed; }

void SamplePrepFct::ReportNotReturned(const QString& pRecord, const QString& pPath, int32_t pError) {
  QString text = CErrorService::ErrorText(ErrNumber(Msg::InfoNotReturned)) + QStringLiteral(": \"") + pRecord +
                 QStringLiteral("\" (") + pPath + QLatin1Char(')');
  if (pError != 0) text += QStringLiteral(": ") + CErrorService::ErrorText(pError);
  ReportFailure(text);
}

void SamplePrepFct::ReportSetAside(const QStringList& pFiles, bool pUnreadable) {
  ReportFailure((pUnreadable ? QStringLiteral("Journals of held records beside the sample information file that could "
                                              "not be read were set aside: ")
                             : QStringLiteral("Files no program wrote beside the sample information file were set "
                                              "aside: ")) +
                pFiles.join(QStringLiteral(", ")));
}

QString SamplePrepFct::SetAsideContext(const QStringList& pFiles, bool pUnreadable) {
  return (pUnreadable ? QStringLiteral("journals of held records that could not be read: ")
                      : QStringLiteral("files no program wrote: ")) +
         pFiles.join(QStringLiteral(", "));
}

void SamplePrepFct::ReportNotSetAside(const QString& pFolder, const QStringList& pFailures) {
  static QSet<QString> named;
  QStringList failures;
  for (const QString& failure : pFailures)
    if (!named.contains(failure)) failures.append(failure);
  if (failures.isEmpty()) return;
  for (const QString& failure : failures) named.insert(failure);
  ReportFailure(QStringLiteral("Files no program wrote beside the sample information file could not be set aside "
                               "into ") +
                pFolder + QStringLiteral(": ") + failures.join(QStringLiteral("; ")));
}

void SamplePrepFct::ReportOwnerless(const QString& pJournal, const QStringList& pRecords, bool pEnded) {
  static QSet<QString> named;
  const QString key = pJournal + (pEnded ? QStringLiteral(" ended") : QStringLiteral(" kept"));
  if (named.contains(key)) return;
  named.insert(key);
  // A journal keeps thousands: the first few tell which they are.
  constexpr qsizetype kListed = 10;
  QStringList records;
  for (const QString& record : pRecords.mid(0, kListed)) records.append(QLatin1Char('"') + record + QLatin1Char('"'));
  if (pRecords.size() > kListed) records.append(QStringLiteral("%1 more").arg(pRecords.size() - kListed));
  ReportFailure((pEnded ? QStringLiteral("Held records beside the sample information file were in a journal without "
                                         "its owner file, whose program has ended, and go back into the file: ")
                        : QStringLiteral("Held records beside the sample information file stay in a journal without "
                                         "its owner file, whose program may still hold them: ")) +
                pJournal + QStringLiteral(" (") + records.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

void SamplePrepFct::ReportFailure(const QString& pText) {
  CAppServices::ShowError(pText);
  ModAppFct::LogError(QStringLiteral("Error in sample preparation"), pText);
}

QString SamplePrepFct::RefusedValue(const QString& pCaption, const QString& pText) {
  return pCaption + QStringLiteral(": \"") + pText + QLatin1Char('"');
}

namespace {
// A text under which cells that are equal as variants (of one kind and
// value, letter case counting) meet, so that one pass over the column with
// a set finds a pair: a check at every Start must not grow with the square
// of a long sample list. Nothing for a value equal to none, not even to
// itself (a number that is not a number).
std::optional<QString> CellKey(const Variant& pValue) {
  const auto number = [](QChar pTag, double pValue) -> std::optional<QString> {
    if (std::isnan(pValue)) return std::nullopt;
    // 0 and -0 are equal; 17 digits tell every other pair of doubles apart.
    return pTag + (pValue == 0 ? QStringLiteral("0") : QString::number(pValue, 'g', 17));
  };
  switch (pValue.GetKind()) {
    case Variant::Kind::Empty: return QStringLiteral("E");
    case Variant::Kind::Null: return QStringLiteral("N");
    case Variant::Kind::Boolean: return pValue.ToBool() ? QStringLiteral("B1") : QStringLiteral("B0");
    case Variant::Kind::Long: return QLatin1Char('L') + QString::number(pValue.ToLong());
    case Variant::Kind::Double: return number(QLatin1Char('D'), pValue.ToDouble());
    case Variant::Kind::Date: return number(QLatin1Char('T'), pValue.ToSerialDate());
    case Variant::Kind::String: return QLatin1Char('S') + pValue.ToString();
    case Variant::Kind::Object:
      return QLatin1Char('O') + QString::number(reinterpret_cast<quintptr>(pValue.ToObject().get()), 16);
    case Variant::Kind::Array: {
      QString key = QStringLiteral("A");
      for (const Variant& item : pValue.ToArray()) {
        const std::optional<QString> part = CellKey(item);
        if (!part) return std::nullopt;
        key += QString::number(part->size()) + QLatin1Char(':') + *part;
      }
      return key;
    }
  }
  return std::nullopt;
}
}  // namespace

bool SamplePrepFct::HasDuplicateInColumn(const KVSpread& pGrid, int pCol) {
  return !DuplicatesInColumn(pGrid, pCol).empty();
}

std::vector<std::pair<int, int>> SamplePrepFct::DuplicatesInColumn(const KVSpread& pGrid, int pCol) {
  std::vector<std::pair<int, int>> repeats;
  const int rows = pGrid.NrRows();
  // The first row of each value: a repeat pairs with it. A text (the usual
  // identifier) is its own key, kept apart from the keys of other kinds,
  // so that the column's texts are not copied into keys.
  // The texts are keyed by views of the grid's own cells, which outlive
  // the check; an empty cell reads as an empty text, whose view points at
  // nothing.
  CFirstTurns firstText(rows);
  std::vector<QStringView> texts(static_cast<size_t>(std::max(rows, 0)) + 1);
  QHash<QString, int> firstOther;
  for (int row = 1; row <= rows; ++row) {
    // Read in place: a copy of each cell would touch its text twice more.
    Variant read;
    const Variant& cell = pGrid.Model().CellRef(pCol, row, read);
    if (const QString* text = cell.TextIf()) {
      const QStringView view = text->isEmpty() ? QStringView() : QStringView(*text);
      texts[static_cast<size_t>(row)] = view;
      const int32_t first = firstText.Meet(
          CFirstTurns::TextHash(view), row, [&](int32_t pEarlier) { return texts[static_cast<size_t>(pEarlier)] == view; });
      if (first != 0) repeats.emplace_back(first, row);
      continue;
    }
    const std::optional<QString> key = CellKey(cell);
    if (!key) continue;
    // Rows count from 1: 0 is a value met for the first time.
    int& first = firstOther[*key];
    if (first == 0)
      first = row;
    else
      repeats.emplace_back(first, row);
  }
  return repeats;
}

void SamplePrepFct::LoadEntryFromMethod(const CMethAcquis& pMethod, const QString& pKey, KVEntry& pEntry,
                                        bool pAsIndex) {
  const int32_t index = pMethod.AccIndex(pKey);
  if (index < 0) return;
  const Variant value = pMethod.AccValue(index);
  if (pAsIndex)
    pEntry.SetValue(Variant(CStringUtil::ItemAt(value.ToLong(), pEntry.Range())));
  else
    pEntry.SetValue(value);
}

void SamplePrepFct::StoreEntryToMethod(CMethAcquis& pMethod, const QString& pKey, KVEntry& pEntry, bool pAsIndex) {
  pEntry.SetID(pKey);
  Variant value = pEntry.Value();
  if (pAsIndex) value = Variant(CConvert::FormatLong(CStringUtil::IndexOfItem(value.ToString(), pEntry.Range())));
  PutAccParam(pMethod, pEntry.ParamDef(), value);
}

void SamplePrepFct::StoreTextToMethod(CMethAcquis& pMethod, const QString& pKey, const QString& pText) {
  PutAccParam(pMethod,
              CAppServices::NewParamDef(pKey, CParamDef::TypeText, QString(), QString(), 1, QString(), QString(),
                                        QString(), true, 0, 0),
              Variant(pText));
}
