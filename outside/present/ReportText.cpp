/*
 * Renders a report from a template with {Name} fields, as an HTML page or as plain text.
 * WalkTemplate is the single pass both renderers share: it splits the template at field tokens,
 * hands literal pieces and field values to one callback and the {Results} spot to another.
 * RenderReport escapes the pieces into HTML and inserts TableHtml there; RenderReportText appends
 * them unchanged with TableText. CellText formats cells by their column definition, and BodyStyle
 * turns an optional font into the body's style rule.
 */
#include "ReportText.h"

#include <functional>
#include <QFont>
#include <QRegularExpression>

#include "kvbase/CConvert.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CStringUtil.h"

namespace KVPresent {

namespace {

// A cell as the report shows it: numbers in the column's format, a missing
// value empty.
QString CellText(const CGenericList& pTable, int32_t pCol, int32_t pRow) {
  const Variant value = pTable.Value(pCol, pRow);
  const auto def = pTable.ColDef(pCol);
  if (value.IsEmpty() || value.IsNull()) return QString();
  // A numeric value equal to the column type's no-value marker shows empty, like a missing one;
  // this needs a column definition.
  if (def && value.IsNumeric() && CConvert::IsNoValue(value.ToDouble(), def->DataType())) return QString();
  return CConvert::FormatByDef(value, def, CConvert::kDisplayForm);
}

QString Caption(const CGenericList& pTable, int32_t pCol) {
  const auto def = pTable.ColDef(pCol);
  // A column without a definition gets an empty caption.
  return def ? def->Caption() : QString();
}

// One pass over the template: a field's value is never read as a field or
// as markup itself. pText takes the template's own text and the fields'
// values, pTable the place of {Results}.
void WalkTemplate(const QString& pTemplate, const SReportData& pData, const std::function<void(const QString&)>& pText,
                  const std::function<void()>& pTable) {
  const QList<std::pair<QString, QString>> fields = {
      {QStringLiteral("{Title}"), pData.Title},       {QStringLiteral("{ResultName}"), pData.ResultName},
      {QStringLiteral("{Comment}"), pData.Comment},   {QStringLiteral("{MethodName}"), pData.MethodName},
      {QStringLiteral("{User}"), pData.User},         {QStringLiteral("{Date}"), pData.Date},
  };
  // Only letters may stand between the braces: "{a b}" or "{}" never match and stay plain text.
  static const QRegularExpression field(QStringLiteral("\\{[A-Za-z]+\\}"));
  qsizetype from = 0;
  for (auto it = field.globalMatch(pTemplate); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    // The literal text since the previous match goes out before the field's own piece.
    pText(pTemplate.mid(from, match.capturedStart() - from));
    from = match.capturedEnd();
    const QString name = match.captured();
    if (name == QLatin1String("{Results}")) {
      pTable();
      continue;
    }
    bool known = false;
    // Each value is written as text and never searched again: with User "{Date}", "Hi {User}!"
    // gives "Hi ", "{Date}" and "!".
    for (const auto& field : fields) {
      if (field.first != name) continue;
      pText(field.second);
      known = true;
    }
    // An unknown name such as "{Foo}" is written back as it stood.
    if (!known) pText(name);
  }
  // The tail after the last match; with no fields at all, this is the whole template.
  pText(pTemplate.mid(from));
}

// The font as a style sheet rule of the page's body. Quotes and angle
// brackets leave the family names: a name can end neither the rule nor the
// style element.
QString BodyStyle(const QFont& pFont) {
  QStringList families;
  for (const QString& family : pFont.families()) {
    QString name = family;
    // A family "Foo's" becomes 'Foos', so its name cannot close the quoted name.
    name.remove(QLatin1Char('\'')).remove(QLatin1Char('"')).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    families << QLatin1Char('\'') + name + QLatin1Char('\'');
  }
  families << QStringLiteral("sans-serif");
  QString style = QStringLiteral("body { font-family: ") + families.join(QStringLiteral(", "));
  // A font sized in pixels has pointSizeF -1 and so gets no size rule.
  if (pFont.pointSizeF() > 0) style += QStringLiteral("; font-size: ") + QString::number(pFont.pointSizeF()) + QStringLiteral("pt");
  // Weight and style are always written, as bold or normal and italic or normal.
  style += pFont.bold() ? QStringLiteral("; font-weight: bold") : QStringLiteral("; font-weight: normal");
  style += pFont.italic() ? QStringLiteral("; font-style: italic") : QStringLiteral("; font-style: normal");
  return style + QStringLiteral(" }");
}

}  // namespace

QString DefaultTemplate() {
  return QStringLiteral(
      "{Title}\n"
      "\n"
      "Result: {ResultName}\n"
      "Comment: {Comment}\n"
      "Method: {MethodName}\n"
      "Reported by {User} on {Date}\n"
      "\n"
      "{Results}\n");
}

QString TableHtml(const CGenericList* pTable) {
  // No table or no columns gives an empty string, so {Results} simply drops out.
  if (!pTable || pTable->ColCount() == 0) return QString();
  QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
  // Columns and rows are counted from 1 up to and including the count.
  for (int32_t col = 1; col <= pTable->ColCount(); ++col) {
    html += QStringLiteral("<th>") + Caption(*pTable, col).toHtmlEscaped() + QStringLiteral("</th>");
  }
  html += QStringLiteral("</tr>");
  // A table with columns but no rows still gives its header row.
  for (int32_t row = 1; row <= pTable->RowCount(); ++row) {
    html += QStringLiteral("<tr>");
    for (int32_t col = 1; col <= pTable->ColCount(); ++col) {
      html += QStringLiteral("<td>") + CellText(*pTable, col, row).toHtmlEscaped() + QStringLiteral("</td>");
    }
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

QString TableText(const CGenericList* pTable) {
  if (!pTable || pTable->ColCount() == 0) return QString();
  QStringList lines;
  QStringList cells;
  for (int32_t col = 1; col <= pTable->ColCount(); ++col) cells << CStringUtil::TabField(Caption(*pTable, col));
  lines << cells.join(QLatin1Char('\t'));
  for (int32_t row = 1; row <= pTable->RowCount(); ++row) {
    cells.clear();
    for (int32_t col = 1; col <= pTable->ColCount(); ++col) cells << CStringUtil::TabField(CellText(*pTable, col, row));
    lines << cells.join(QLatin1Char('\t'));
  }
  // Rows are joined by newlines, with none after the last row.
  return lines.join(QLatin1Char('\n'));
}

QString RenderReport(const QString& pTemplate, const SReportData& pData, const QFont* pLook) {
  QString html = QStringLiteral("<html><head><meta charset=\"utf-8\">");
  // The style element is written only when a font is given.
  if (pLook) html += QStringLiteral("<style>") + BodyStyle(*pLook) + QStringLiteral("</style>");
  html += QStringLiteral("</head><body>");
  WalkTemplate(
      pTemplate, pData,
      [&html](const QString& pText) {
        // Escaping comes before the newline replacement, so the inserted <br> tags are not escaped
        // themselves.
        html += pText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
      },
      [&html, &pData] { html += TableHtml(pData.Results.get()); });
  return html + QStringLiteral("</body></html>");
}

QString RenderReportText(const QString& pTemplate, const SReportData& pData) {
  QString text;
  // The text form takes every piece unchanged, with no escaping.
  WalkTemplate(
      pTemplate, pData, [&text](const QString& pText) { text += pText; },
      [&text, &pData] { text += TableText(pData.Results.get()); });
  return text;
}

}  // namespace KVPresent
