#pragma once
#include <ostream>
#include <QString>
#include <QStringList>

// Readable failure messages for Qt's texts in GoogleTest's output.
inline void PrintTo(const QString& pText, std::ostream* pOut) { *pOut << '"' << pText.toStdString() << '"'; }
inline void PrintTo(const QStringList& pList, std::ostream* pOut) {
  *pOut << '[' << pList.join(QStringLiteral(" | ")).toStdString() << ']';
}
