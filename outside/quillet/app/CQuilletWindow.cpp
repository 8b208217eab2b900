/*
 * Builds the calculator window and turns each hand-off into rows. Receive reads the bytes with
 * QuilletHandOff::Read. On an error it only reports the error; otherwise it appends the items to
 * the dump file, adds a row and an mItems entry per item, selects the last row and raises the
 * window. Selecting a row calls ShowRow, so list rows and mItems must stay in the same order.
 */
#include "CQuilletWindow.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

#include "kvbase/CErrorService.h"
#include "kvcontrols/KVGraph.h"
#include "platform/EndSignals.h"

namespace {
QString AxisCaption(const CParamDefRef& pDef) { return pDef ? pDef->Caption() : QString(); }
QString AxisUnit(const CParamDefRef& pDef) { return pDef ? pDef->Unit() : QString(); }
}  // namespace

CQuilletWindow::CQuilletWindow(QWidget* pParent) : QMainWindow(pParent) {
  setWindowTitle(QStringLiteral("Quillet"));
  auto* splitter = new QSplitter(Qt::Vertical, this);
  mList = new QTreeWidget(splitter);
  mList->setRootIsDecorated(false);
  mList->setHeaderLabels({QStringLiteral("SampleID"), QStringLiteral("Analyst"), QStringLiteral("Created"),
                          QStringLiteral("Curve"), QStringLiteral("Points")});
  mList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  mGraph = new KVGraph(splitter);
  splitter->addWidget(mList);
  splitter->addWidget(mGraph);
  splitter->setStretchFactor(1, 3);
  setCentralWidget(splitter);
  mStatus = new QLabel(this);
  statusBar()->addWidget(mStatus, 1);
  SetStatus(QStringLiteral("Waiting for curves"));
  // Rows and mItems are appended together, so a row's index is also its item's index.
  connect(mList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* pItem) {
    if (pItem) ShowRow(mList->indexOfTopLevelItem(pItem));
  });
  resize(720, 540);
  // SIGTERM, SIGHUP and SIGINT close the window as its close box does,
  // which ends the program and takes its socket away.
  CEndSignals::Watch(this);
}

CQuilletWindow::~CQuilletWindow() = default;

QString CQuilletWindow::StatusText() const { return mStatus->text(); }

void CQuilletWindow::SetStatus(const QString& pText) { mStatus->setText(pText); }

void CQuilletWindow::ReportRefused(const QString& pWhy) { SetStatus(QStringLiteral("Refused: ") + pWhy); }

QString CQuilletWindow::Receive(const QByteArray& pBytes) {
  std::vector<QuilletHandOff::SItem> items;
  // A read error leaves the list, mItems and the dump file untouched. The error text is returned
  // as the refusal the receiver sends back.
  try {
    items = QuilletHandOff::Read(pBytes);
  } catch (const KvError& e) {
    const QString why = CErrorService::ErrorText(e.Number());
    ReportRefused(why);
    return why;
  }
  // A dump that cannot be written does not refuse the hand-off; it only adds to the status text.
  const bool dumped = AppendDump(items);
  for (const auto& item : items) {
    auto* row = new QTreeWidgetItem(mList, {item.SampleID, item.Analyst, item.Created, item.CurveID,
                                            QString::number(item.Points)});
    row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    mItems.push_back(item);
  }
  // Making the last new row current triggers ShowRow, so the graph shows the latest curve. An
  // empty hand-off leaves the selection as it was.
  if (!items.empty()) mList->setCurrentItem(mList->topLevelItem(ItemCount() - 1));
  QString status = QStringLiteral("Received %1 curve(s)").arg(items.size());
  if (!dumped) status += QStringLiteral("; the dump file cannot be written");
  SetStatus(status);
  raise();
  return QString();
}

void CQuilletWindow::ShowRow(int pRow) {
  if (pRow < 0 || pRow >= ItemCount()) return;
  const CCurve& curve = *Item(pRow).Curve;
  // Redraw stays off while the graph is rebuilt with only this curve. Axes 1 and 2 take the X and
  // Y definitions, and a null definition gives empty text.
  mGraph->SetRedraw(false);
  mGraph->Clear();
  const int index = mGraph->AddCurve(curve.ID());
  mGraph->SetCurveData(index, *curve.X(), *curve.Y());
  mGraph->SetAxisCaption(1, AxisCaption(curve.XDef()));
  mGraph->SetAxisUnit(1, AxisUnit(curve.XDef()));
  mGraph->SetAxisCaption(2, AxisCaption(curve.YDef()));
  mGraph->SetAxisUnit(2, AxisUnit(curve.YDef()));
  for (QString command : {QStringLiteral("AutoScaleX"), QStringLiteral("AutoScaleY")}) mGraph->DoCommand(command);
  mGraph->SetRedraw(true);
}

bool CQuilletWindow::AppendDump(const std::vector<QuilletHandOff::SItem>& pItems) {
  // An empty path means no dump, and that counts as success.
  if (mDumpPath.isEmpty()) return true;
  QFile file(mDumpPath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  QByteArray text;
  for (const auto& item : pItems) text += QuilletHandOff::DumpLine(item).toUtf8() + "\r\n";
  // Succeeds only when the whole text was written; a partial write returns false.
  return file.write(text) == text.size();
}
