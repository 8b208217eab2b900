#pragma once
#include <memory>
#include <QString>

class CGenericList;
class QFont;

// The presentation module's report: a template in plain text whose fields
// in braces are filled in, made into one HTML page. Every text that comes
// from a record (a result's name, a comment, table cells) is escaped, so
// nothing in the data can add markup to the page; so is the template.
//
// Fields: {Title}, {ResultName}, {Comment}, {MethodName}, {User}, {Date},
// {Results} (the calculation's results as a table, or the result's items
// when there is no calculation). A field the report does not know stays as
// it is written.
namespace KVPresent {

struct SReportData {
  QString Title;
  QString ResultName;
  QString Comment;
  QString MethodName;
  QString User;
  QString Date;
  // The table {Results} shows; nullptr for none.
  std::shared_ptr<CGenericList> Results;
};

// The template a new presentation method starts with.
QString DefaultTemplate();
// The page as HTML, declared UTF-8. With pLook, the page carries that font
// (family, size, bold, italic) as its style, so that a file written from it
// looks as the report did on screen; the screen sets its own font.
QString RenderReport(const QString& pTemplate, const SReportData& pData, const QFont* pLook = nullptr);
// The page as plain text: the table one row a line with its cells
// separated by TABs, so that it pastes into a spreadsheet as a table.
QString RenderReportText(const QString& pTemplate, const SReportData& pData);
// The table as HTML; "" without a table.
QString TableHtml(const CGenericList* pTable);
// The table as TAB-separated lines, the captions first; "" without a table.
QString TableText(const CGenericList* pTable);

}  // namespace KVPresent
