/*
 * Converts between tables and TAB-separated lines in both directions. TableToLines renders each
 * cell with CellText and QuoteField, and LinesToTable splits lines with Fields, which undoes the
 * quoting. AddInfoSection appends a section under its header only when it holds a row.
 * GetInfoSection finds a section again by its exact header and stops where a blank line or a
 * header line ends it.
 */
#include "ImportInfo.h"

#include <QDateTime>
#include <QLocale>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CMathUtil.h"
#include "kvbase/CStringList.h"
#include "kvbase/CStringUtil.h"

namespace {

const QChar kTab = QLatin1Char('\t');

// The fields of a line; the empty field after the final TAB that every
// line ends with is not one of them.
CStringParts Fields(const QString& pLine) {
  CStringParts parts;
  CStringUtil::Split(pLine, QString(kTab), parts);
  QStringList list = parts.List();
  // "a\tb\t" splits into "a", "b" and a last empty part, which is dropped, leaving two fields.
  if (!list.isEmpty() && pLine.endsWith(kTab)) list.removeLast();
  for (QString& field : list) field = ImportInfo::UnquoteField(field);
  return CStringParts(list);
}

const QChar kQuote = QLatin1Char('"');

// A header line, as opposed to a row that merely starts with "[": every
// row holds a TAB after each cell.
bool IsHeaderLine(const QString& pLine) { return pLine.startsWith(QLatin1Char('[')) && !pLine.contains(kTab); }

}  // namespace

QString ImportInfo::CellText(const Variant& pValue) {
  QString text;
  switch (pValue.GetKind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
      return QString();
    case Variant::Kind::Double:
      // The text goes to other programs: a number in the stored form,
      // without grouping, whatever the user's settings; none as nothing.
      if (CConvert::IsNoValue(pValue.ToDouble())) return QString();
      text = CConvert::FormatDouble(pValue.ToDouble());
      break;
    case Variant::Kind::Date:
      // Dates follow the system locale's short format, so the text depends on the machine that
      // writes it.
      text = QLocale::system().toString(pValue.ToDateTime(), QLocale::ShortFormat);
      break;
    default:
      text = pValue.ToString();
  }
  return CStringUtil::TabField(text);
}

QString ImportInfo::QuoteField(const QString& pText) {
  if (pText.isEmpty()) return pText;
  const QChar first = pText.front();
  // Only a leading blank, "[" or double quote forces quoting. "a\"b" stays as it is, while "\"x\""
  // becomes "\"\"\"x\"\"\"".
  if (first != QLatin1Char(' ') && first != QLatin1Char('[') && first != kQuote) return pText;
  QString quoted = pText;
  quoted.replace(kQuote, QStringLiteral("\"\""));
  return kQuote + quoted + kQuote;
}

QString ImportInfo::UnquoteField(const QString& pField) {
  if (pField.size() < 2 || !pField.startsWith(kQuote) || !pField.endsWith(kQuote)) return pField;
  // Only a field with a quote at both ends is unquoted, and a lone quote stays as it is;
  // "\"\"\"x\"\"\"" gives back "\"x\"".
  QString text = pField.mid(1, pField.size() - 2);
  return text.replace(QStringLiteral("\"\""), QString(kQuote));
}

std::shared_ptr<CStringList> ImportInfo::TableToLines(const CGenericList& pTable) {
  auto lines = std::make_shared<CStringList>();
  try {
    const int32_t rows = pTable.RowCount();
    QStringList text;
    // Entry 0 is the caption line and entries 1 to rows are the rows, so a table with no rows
    // gives the caption line alone.
    for (int32_t r = 0; r <= rows; ++r) text.append(QString());
    // The lines are built column by column: each column appends its caption and one cell per row,
    // each followed by its TAB.
    for (int32_t c = 1; c <= pTable.ColCount(); ++c) {
      const CParamDefRef def = pTable.ColDef(c);
      // A column without a definition gets an empty caption.
      text[0] += QuoteField(CellText(Variant(def ? def->Caption() : QString()))) + kTab;
      for (int32_t r = 1; r <= rows; ++r) text[r] += QuoteField(CellText(pTable.Value(c, r))) + kTab;
    }
    for (const QString& line : text) lines->Add(line);
  } catch (const KvError&) {
    // What was built so far is the answer.
  }
  return lines;
}

int32_t ImportInfo::AddInfoSection(const CStringList& pSection, const QString& pHeader, CStringList& pTarget) {
  try {
    // Zero or one line means there is no row under the caption, so nothing is added and 0 is
    // returned.
    if (pSection.Count() <= 1) return 0;
    pTarget.Add(pHeader);
    for (const QString& line : pSection.Items()) pTarget.Add(line);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

std::shared_ptr<CStringList> ImportInfo::GetInfoSection(const QString& pHeader, const CStringList& pLines) {
  auto section = std::make_shared<CStringList>();
  const std::vector<QString>& lines = pLines.Items();
  if (lines.size() < 2) return section;
  size_t i = 0;
  while (i < lines.size() && lines[i] != pHeader) ++i;
  for (++i; i < lines.size(); ++i) {
    const QString& line = lines[i];
    // "[Samples]" ends the section, while "[QC]\t1\t" holds a TAB and is read as a row.
    if (line.isEmpty() || IsHeaderLine(line)) break;
    section->Add(line);
  }
  return section;
}

std::shared_ptr<CGenericList> ImportInfo::LinesToTable(const CStringList& pLines) {
  auto table = std::make_shared<CGenericList>();
  try {
    if (pLines.Count() < 1) return table;
    const CStringParts captions = Fields(pLines.Item(1));
    table->SetColCount(captions.Count());
    for (int32_t c = 1; c <= captions.Count(); ++c)
      table->SetColDef(c, CAppServices::NewParamDef(captions[c], 4, QString(), QString(), 1, QString(), QString(),
                                                    QString(), true, 0, 0));
    if (table->ColCount() < 1) return table;
    table->SetRowCount(pLines.Count() - 1);
    for (int32_t k = 2; k <= pLines.Count(); ++k) {
      const CStringParts fields = Fields(pLines.Item(k));
      // A short line leaves its remaining cells unset, and extra fields are dropped.
      const int32_t n = CMathUtil::Min(table->ColCount(), fields.Count());
      for (int32_t c = 1; c <= n; ++c) table->SetValue(c, k - 1, Variant(fields[c]));
    }
  } catch (const KvError&) {
    // What was built so far is the answer.
  }
  return table;
}
