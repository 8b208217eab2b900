/*
 * Text splitting, token cutting, option-list handling and small string helpers. ItemAt,
 * IndexOfItem and SplitList all read a list through ListBody and ListItems. These strip one pair
 * of braces, split at ';', trim each item and drop one empty trailing item. Split and GetToken
 * keep every field exactly as it stands.
 */
#include "CStringUtil.h"

#include "CErrorService.h"

const QString& CStringParts::Item(int32_t pIndex) const {
  // An index outside 1..Count() is reported as SubscriptOutOfRange before any part is read. Index
  // 1 reads mParts[0].
  if (pIndex < 1 || pIndex > Count()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return mParts[pIndex - 1];
}

namespace {
// The inside of an option list: the text without its outer braces, if it
// has them.
QString ListBody(const QString& pList) {
  QString body = pList.trimmed();
  // Braces are removed only as a pair. "{a;b" keeps its brace, so its first item reads "{a".
  if (body.startsWith(QLatin1Char('{')) && body.endsWith(QLatin1Char('}'))) body = body.mid(1, body.size() - 2);
  return body;
}

QStringList ListItems(const QString& pList) {
  QString body = ListBody(pList);
  // An empty body gives no items. Splitting "" would give one empty item instead.
  if (body.isEmpty()) return {};
  QStringList items = body.split(QLatin1Char(';'));
  // Lists are written by hand ("{On; Off}"): an item is what stands between
  // the separators without the blanks around it, whoever reads it.
  for (QString& item : items) item = item.trimmed();
  // At most one trailing empty item is dropped, and only when other items exist. "{a;}" holds "a",
  // "{;}" holds one empty item, and "{a;;}" holds "a" and "".
  if (items.size() > 1 && items.last().isEmpty()) items.removeLast();
  return items;
}

// Walks back from the end over ASCII digits only, so other Unicode digits count as text.
// "Sample12" gives 6, "Blank" gives 5 and "" gives 0.
int32_t DigitRunStart(const QString& pText) {
  int32_t i = static_cast<int32_t>(pText.size());
  while (i > 0 && pText.at(i - 1).isDigit() && pText.at(i - 1).unicode() < 128) --i;
  return i;
}
}  // namespace

int32_t CStringUtil::Split(const QString& pText, const QString& pSep, CStringParts& pParts) {
  if (pText.isEmpty()) {
    pParts = CStringParts();
  } else if (pSep.isEmpty()) {
    pParts = CStringParts(QStringList{pText});
  } else {
    pParts = CStringParts(pText.split(pSep, Qt::KeepEmptyParts, Qt::CaseSensitive));
  }
  return pParts.Count();
}

QString CStringUtil::TrimBlanks(const QString& pText) {
  qsizetype first = 0;
  qsizetype last = pText.size();
  while (first < last && pText[first] == QLatin1Char(' ')) ++first;
  while (last > first && pText[last - 1] == QLatin1Char(' ')) --last;
  return pText.mid(first, last - first);
}

QString CStringUtil::GetToken(QString& pText, const QString& pSep) {
  // An empty separator is handled as not found: the whole text becomes the token and pText is
  // emptied.
  qsizetype at = pSep.isEmpty() ? -1 : pText.indexOf(pSep);
  QString token;
  if (at < 0) {
    token = pText;
    pText.clear();
  } else {
    token = pText.left(at);
    // The full length of the separator is skipped. "a::b" at "::" gives "a" and leaves "b".
    pText = pText.mid(at + pSep.size());
  }
  return token;
}

QString CStringUtil::ItemAt(int32_t pIndex, const QString& pList) {
  QStringList items = ListItems(pList);
  if (pIndex < 1 || pIndex > items.size()) return QString();
  return items[pIndex - 1];
}

int32_t CStringUtil::IndexOfItem(const QString& pValue, const QString& pList) {
  QStringList items = ListItems(pList);
  // Only the searched value needs trimming here, because ListItems has already trimmed the items.
  // Letter case is ignored on both sides.
  const QString value = pValue.trimmed();
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (items[i].compare(value, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i + 1);
  }
  // Absence gives 0 here, not the -1 that CStringList::IndexOf gives.
  return 0;
}

int32_t CStringUtil::SplitList(const QString& pList, CStringParts& pItems) {
  pItems = CStringParts(ListItems(pList));
  return pItems.Count();
}

QString CStringUtil::JoinList(const QStringList& pItems, const QString& pSep) {
  // An empty list gives "{}". Items are joined as they are given; nothing is trimmed and a ';'
  // inside an item is left as it is.
  return QLatin1Char('{') + pItems.join(pSep.isEmpty() ? QStringLiteral(";") : pSep) + QLatin1Char('}');
}

QString CStringUtil::JoinList(const CStringParts& pItems, const QString& pSep) { return JoinList(pItems.List(), pSep); }

void CStringUtil::BeginList(QString& pList) { pList = QStringLiteral("{"); }

void CStringUtil::EndList(QString& pList) {
  // One trailing ';' is removed and a missing '{' is added, so "a;b;" also ends as "{a;b}".
  if (pList.endsWith(QLatin1Char(';'))) pList.chop(1);
  if (!pList.startsWith(QLatin1Char('{'))) pList.prepend(QLatin1Char('{'));
  pList += QLatin1Char('}');
}

QString CStringUtil::Replace(const QString& pText, const QString& pFind, const QString& pWith) {
  if (pFind.isEmpty()) return pText;
  QString result = pText;
  return result.replace(pFind, pWith, Qt::CaseSensitive);
}

QString CStringUtil::TabField(const QString& pText) {
  QString text = pText;
  for (QChar& c : text)
    if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return text;
}

QString CStringUtil::ClassPart(const QString& pText, const QString& pSep) {
  if (pSep.isEmpty()) return pText;
  qsizetype at = pText.lastIndexOf(pSep);
  return at < 0 ? pText : pText.mid(at + pSep.size());
}

// TextPart and NumberPart cut at the same DigitRunStart, so joining the two results gives back
// pText.
QString CStringUtil::TextPart(const QString& pText) { return pText.left(DigitRunStart(pText)); }

QString CStringUtil::NumberPart(const QString& pText) { return pText.mid(DigitRunStart(pText)); }
