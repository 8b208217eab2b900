#pragma once
#include <cstdint>
#include <memory>
#include <QString>

class CGenericList;
class CStringList;
class Variant;

// The sample-information exchange text: up to three sections ("[Generic]",
// "[Standards]", "[Samples]"), each a header line, a caption line and one
// line per row, every cell followed by a TAB (the last one too). These are
// the conversions between tables and such lines; the lines are written and
// read with CDBProxy::ExportAscii and ImportAscii.
//
// A line is a section header when it starts with "[" and holds no TAB; a
// row always holds one, so a row whose first cell starts with "[" stays a
// row. Reading trims the blanks around each line, so a cell that starts
// with a blank, a "[" or a double quote is written in double quotes with
// its own double quotes doubled ("[QC] 2" becomes "\"[QC] 2\""), and
// reading takes the quotes off again; every other cell is written as it is.
class ImportInfo {
 public:
  // The caption line and one line per row. A TAB, CR or LF inside a cell
  // would split the cell or the row on reading, so it is written as a blank.
  static std::shared_ptr<CStringList> TableToLines(const CGenericList& pTable);
  // Appends pHeader and the section's lines to pTarget, but only when they
  // hold a row besides the caption line. Returns 0 or an error number.
  static int32_t AddInfoSection(const CStringList& pSection, const QString& pHeader, CStringList& pTarget);
  // The lines of the section headed exactly pHeader, from its caption line
  // up to a blank line, the next header or the end.
  static std::shared_ptr<CStringList> GetInfoSection(const QString& pHeader, const CStringList& pLines);
  // The table of a section's lines: text columns named by the caption line,
  // one row per further line, quoted fields unquoted. The one empty field
  // after a line's final TAB is no column or cell of its own.
  static std::shared_ptr<CGenericList> LinesToTable(const CStringList& pLines);
  // The text form of a cell: numbers in the stored form ("12345.5", no
  // grouping, "." as decimal point), a missing number as an empty cell,
  // dates under the user's regional settings, texts unchanged.
  static QString CellText(const Variant& pValue);
  // A cell's text as a field of a line (quoted when it has to be) and back.
  static QString QuoteField(const QString& pText);
  static QString UnquoteField(const QString& pField);
};
