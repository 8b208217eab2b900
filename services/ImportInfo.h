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
class ImportInfo {
 public:
  // The caption line and one line per row. A TAB, CR or LF inside a cell
  // would split the cell or the row on reading, so it is written as a blank.
  static std::shared_ptr<CStringList> TableToLines(const CGenericList& pTable);
  // Appends pHeader and the section's lines to pTarget, but only when they
  // hold a row besides the caption line. Returns 0 or an error number.
  static int32_t AddInfoSection(const CStringList& pSection, const QString& pHeader, CStringList& pTarget);
  // The lines of the section headed exactly pHeader, from its caption line
  // up to a blank line, a line starting with "[" or the end.
  static std::shared_ptr<CStringList> GetInfoSection(const QString& pHeader, const CStringList& pLines);
  // The table of a section's lines: text columns named by the caption line,
  // one row per further line. The one empty field after a line's final TAB
  // is no column or cell of its own.
  static std::shared_ptr<CGenericList> LinesToTable(const CStringList& pLines);
  // The text form of a cell: numbers and dates under the user's regional
  // settings, texts unchanged.
  static QString CellText(const Variant& pValue);
};
