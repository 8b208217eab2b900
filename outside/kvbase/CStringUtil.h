#pragma once
#include <cstdint>
#include <QString>
#include <QStringList>

#include "KvBaseExport.h"

// The parts of a split text, numbered from 1 the way the callers count them.
// Asking for a part outside 1..Count() raises "Subscript out of range" (9).
class KVBASE_EXPORT CStringParts {
 public:
  CStringParts() = default;
  explicit CStringParts(QStringList pParts) : mParts(std::move(pParts)) {}
  int32_t Count() const { return static_cast<int32_t>(mParts.size()); }
  const QString& Item(int32_t pIndex) const;
  const QString& operator[](int32_t pIndex) const { return Item(pIndex); }
  // The same parts as an ordinary 0-based list.
  const QStringList& List() const { return mParts; }
  QStringList::const_iterator begin() const { return mParts.begin(); }
  QStringList::const_iterator end() const { return mParts.end(); }

 private:
  QStringList mParts;
};

// Text helpers for the separated fields and option lists that settings,
// instrument answers and entry ranges are made of.
//
// An option (choice) list is "{a;b;c}": items in braces separated by ";".
// The helpers also take a list without its braces ("a;b;c").
class KVBASE_EXPORT CStringUtil {
 public:
  // Splits pText at every pSep into pParts (numbered from 1) and returns the
  // count. "" gives 0 parts; a text without pSep gives 1 part, the whole
  // text. Empty fields count: "a;;b" gives 3 parts and a trailing separator
  // gives an empty last part ("a;b;" is "a", "b", ""), so a reader of
  // ";"-terminated fields skips an empty last part itself. An empty pSep
  // gives the whole text as 1 part.
  static int32_t Split(const QString& pText, const QString& pSep, CStringParts& pParts);

  // Cuts the text before the first pSep off the front of pText and returns
  // it; pText keeps what follows the separator. Without a separator the
  // whole text is returned and pText becomes "". So repeated calls read
  // fields one after the other, and a missing field reads as "".
  static QString GetToken(QString& pText, const QString& pSep);

  // The items of an option list are what stands between its separators
  // without the blanks around it: "{a; b}" holds "a" and "b".
  //
  // Item pIndex (from 1) of an option list; "" for an index outside the list.
  static QString ItemAt(int32_t pIndex, const QString& pList);
  // 1-based position of pValue in an option list, compared without regard
  // to case and surrounding blanks; 0 when the list does not hold it.
  static int32_t IndexOfItem(const QString& pValue, const QString& pList);
  // The items of an option list (numbered from 1) and their count. "{}" and
  // "" hold no item; a trailing ";" before the closing brace adds none.
  static int32_t SplitList(const QString& pList, CStringParts& pItems);
  // Joins items into an option list "{a;b}"; pSep "" means ";".
  static QString JoinList(const QStringList& pItems, const QString& pSep = QString());
  static QString JoinList(const CStringParts& pItems, const QString& pSep = QString());
  // Building a list by hand: BeginList starts pList as "{", the caller
  // appends every item followed by ";", EndList drops the last ";" and
  // closes the brace. No item appended gives "{}".
  static void BeginList(QString& pList);
  static void EndList(QString& pList);

  // pText without the blanks (spaces, not TABs) at both ends, as the
  // classic text files are trimmed.
  static QString TrimBlanks(const QString& pText);
  // pText with every pFind replaced by pWith (exact letter case). An empty
  // pFind leaves the text as it is.
  static QString Replace(const QString& pText, const QString& pFind, const QString& pWith);
  // pText as one field of a TAB-separated line: a TAB, CR or LF typed or
  // pasted into it becomes a blank, so it can neither shift the fields nor
  // break the line.
  static QString TabField(const QString& pText);
  // The part after the last pSep ("ZOLKRead.UCRead" at "." gives "UCRead");
  // the whole text when it has no separator.
  static QString ClassPart(const QString& pText, const QString& pSep = QStringLiteral("."));
  // A text split into its leading text and its trailing decimal digits:
  // "Sample3" is "Sample" and "3", "5" is "" and "5", "Blank" is "Blank"
  // and "".
  static QString TextPart(const QString& pText);
  static QString NumberPart(const QString& pText);
};
