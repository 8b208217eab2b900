#pragma once
#include <vector>
#include <QMainWindow>
#include <QString>

#include "quillet/QuilletHandOff.h"

class KVGraph;
class QLabel;
class QTreeWidget;

// The calculator's window: every curve handed over is a row of the list
// (sample, analyst, time, curve, points); the selected row's curve is
// shown in the graph. The status line says what the last hand-off
// brought, or why it was refused.
class CQuilletWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit CQuilletWindow(QWidget* pParent = nullptr);
  ~CQuilletWindow() override;

  // Every item taken is also appended to this file as a DumpLine, CR LF
  // ended; "" writes none.
  void SetDumpFile(const QString& pPath) { mDumpPath = pPath; }

  // Takes one hand-off: "" when its items were added, otherwise the
  // reason it was refused (the window is then as it was).
  QString Receive(const QByteArray& pBytes);
  // A connection was ended before its data could be read.
  void ReportRefused(const QString& pWhy);

  int ItemCount() const { return static_cast<int>(mItems.size()); }
  const QuilletHandOff::SItem& Item(int pRow) const { return mItems.at(static_cast<size_t>(pRow)); }
  QTreeWidget* List() const { return mList; }
  KVGraph* Graph() const { return mGraph; }
  QString StatusText() const;

 private:
  void ShowRow(int pRow);
  bool AppendDump(const std::vector<QuilletHandOff::SItem>& pItems);
  void SetStatus(const QString& pText);

  std::vector<QuilletHandOff::SItem> mItems;
  QTreeWidget* mList = nullptr;
  KVGraph* mGraph = nullptr;
  QLabel* mStatus = nullptr;
  QString mDumpPath;
};
