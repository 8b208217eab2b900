#include "ReportText.h"

#include <QRegularExpression>

#include "kvbase/CConvert.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CParamDef.h"

namespace KVPresent {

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
  if (!pTable || pTable->ColCount() == 0) return QString();
  QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
  for (int32_t col = 1; col <= pTable->ColCount(); ++col) {
    const auto def = pTable->ColDef(col);
    html += QStringLiteral("<th>") + (def ? def->Caption().toHtmlEscaped() : QString()) + QStringLiteral("</th>");
  }
  html += QStringLiteral("</tr>");
  for (int32_t row = 1; row <= pTable->RowCount(); ++row) {
    html += QStringLiteral("<tr>");
    for (int32_t col = 1; col <= pTable->ColCount(); ++col) {
      // Missing values show empty, numbers in the column's format.
      const QString cell = CConvert::FormatByDef(pTable->Value(col, row), pTable->ColDef(col), CConvert::kDisplayForm);
      html += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
    }
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

QString RenderReport(const QString& pTemplate, const SReportData& pData) {
  const QList<std::pair<QString, QString>> fields = {
      {QStringLiteral("{Title}"), pData.Title},       {QStringLiteral("{ResultName}"), pData.ResultName},
      {QStringLiteral("{Comment}"), pData.Comment},   {QStringLiteral("{MethodName}"), pData.MethodName},
      {QStringLiteral("{User}"), pData.User},         {QStringLiteral("{Date}"), pData.Date},
  };
  // One pass over the template: a field's value is never read as a field
  // or as markup itself.
  static const QRegularExpression field(QStringLiteral("\\{[A-Za-z]+\\}"));
  QString html = QStringLiteral("<html><body>");
  qsizetype from = 0;
  const auto text = [&html](const QString& pText) {
    html += pText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  };
  for (auto it = field.globalMatch(pTemplate); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    text(pTemplate.mid(from, match.capturedStart() - from));
    from = match.capturedEnd();
    const QString name = match.captured();
    if (name == QLatin1String("{Results}")) {
      html += TableHtml(pData.Results.get());
      continue;
    }
    bool known = false;
    for (const auto& [key, value] : fields) {
      if (key != name) continue;
      text(value);
      known = true;
    }
    if (!known) text(name);
  }
  text(pTemplate.mid(from));
  return html + QStringLiteral("</body></html>");
}

}  // namespace KVPresent
