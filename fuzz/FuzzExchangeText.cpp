// The sample-information exchange text, read as the import reads a file:
// trimmed lines, its three sections, each section's table. Every table read
// must come back cell for cell, under the field rule, when written as an
// exchange text and read again.
#include "FuzzSupport.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CStringList.h"
#include "kvbase/CStringUtil.h"
#include "services/ImportInfo.h"

namespace {
const QStringList kHeaders = {QStringLiteral("[Generic]"), QStringLiteral("[Standards]"), QStringLiteral("[Samples]")};

// What a reader of a written text finds in a cell: the field rule's blanks.
QStringList Cells(const CGenericList& pTable) {
  QStringList cells;
  for (int32_t c = 1; c <= pTable.ColCount(); ++c) {
    const CParamDefRef def = pTable.ColDef(c);
    cells.append(CStringUtil::TabField(def ? def->Caption() : QString()));
    for (int32_t r = 1; r <= pTable.RowCount(); ++r) cells.append(CStringUtil::TabField(pTable.Value(c, r).ToString()));
  }
  return cells;
}

// The lines of a written text, CR LF ended as the export writes them, as
// the file reader gives them back.
CStringList Reread(const CStringList& pWritten) {
  QByteArray text;
  for (const QString& line : pWritten.Items()) text += line.toLocal8Bit() + "\r\n";
  CStringList lines;
  CFileUtil::SplitTrimmedLines(text, lines);
  return lines;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  CStringList lines;
  CFileUtil::SplitTrimmedLines(FuzzBytes(pData, pSize), lines);

  std::vector<std::shared_ptr<CGenericList>> tables;
  CStringList written;
  for (const QString& header : kHeaders) {
    tables.push_back(ImportInfo::LinesToTable(*ImportInfo::GetInfoSection(header, lines)));
    FuzzExpect(ImportInfo::AddInfoSection(*ImportInfo::TableToLines(*tables.back()), header, written) == 0,
               "a table read can be written");
  }
  const CStringList reread = Reread(written);
  for (size_t i = 0; i < tables.size(); ++i) {
    const auto again = ImportInfo::LinesToTable(*ImportInfo::GetInfoSection(kHeaders[i], reread));
    // A section without rows is not written, so it comes back without columns.
    if (tables[i]->RowCount() == 0) continue;
    FuzzExpect(again->ColCount() == tables[i]->ColCount() && again->RowCount() == tables[i]->RowCount(),
               "a written section reads back with its columns and rows");
    FuzzExpect(Cells(*again) == Cells(*tables[i]), "a written section reads back cell for cell");
  }
  return 0;
}
