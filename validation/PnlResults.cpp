/*
 * Builds the result panel from labels placed at fixed positions, with every position given in
 * twips and turned into pixels by CTwips. The constructor makes the header, then a description
 * label and a result label for each row. Rows that have a state also get a bold state label, and
 * limit labels go into the Min and Max columns of rows 1, 3, 5 and 6. Callers fill the panel
 * through SetResultText, SetResultState and ShowLimits, and the read-back accessors and FillView
 * return the label texts. The event filter turns clicks on description and state labels into
 * RowClicked.
 */
#include "PnlResults.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "kvbase/CConvert.h"
#include "kvbase/CLocalizer.h"
#include "platform/Desktop.h"

namespace Validation {

namespace {
// The English descriptions are the localiser's keys.
const char* const kDescriptions[PnlResults::kRows] = {
    "Raman Peak Wavelength [nm]",         "Raman Peak Intensity [Int/units]",   "Raman S/N ratio", "Drift [%/h]",
    "Rayleigh Scatter Wavelength 1 [nm]", "Rayleigh Scatter Wavelength 2 [nm]",
};

// Columns and rows in twips.
constexpr int kDescLeft = 120, kDescWidth = 3360;
constexpr int kMinLeft = 3540, kMaxLeft = 4260, kLimitWidth = 660;
constexpr int kResultLeft = 4980, kResultWidth = 900;
constexpr int kStateLeft = 5940, kStateWidth = 1200;
// Row r starts at 420 + (r - 1) * 330 twips, so row 6 starts at 2070; a label is 285 high, which
// leaves 45 twips between rows.
constexpr int kHeaderTop = 60, kFirstRowTop = 420, kRowStep = 330, kRowHeight = 285;
// The state column ends at 5940 + 1200 = 7140, so this leaves a margin of 120 twips.
constexpr int kPanelWidth = 7260;

const QColor kGreen(0, 192, 0);
const QColor kRed(255, 0, 0);
// Each clickable label stores its row number under this property name, and eventFilter reads it
// back.
constexpr char kRowProperty[] = "resultRow";

QString DisplayText(double pValue) { return CConvert::FormatDouble(pValue, QString(), CConvert::kDisplayForm); }
}  // namespace

PnlResults::PnlResults(QWidget* pParent) : QWidget(pParent) {
  setObjectName(QStringLiteral("PnlResults"));
  NewLabel(QStringLiteral("LblMin"), CLocalizer::GetText(QStringLiteral("MIN")), kMinLeft, kHeaderTop, kLimitWidth,
           Qt::AlignCenter);
  NewLabel(QStringLiteral("LblMax"), CLocalizer::GetText(QStringLiteral("MAX")), kMaxLeft, kHeaderTop, kLimitWidth,
           Qt::AlignCenter);
  // Index 0 holds the column header, so mResult[1] to mResult[6] line up with the row numbers.
  mResult[0] = NewLabel(QStringLiteral("LblResult0"), CLocalizer::GetText(QStringLiteral("RESULT")), kResultLeft,
                        kHeaderTop, kResultWidth, Qt::AlignCenter);
  for (int row = 1; row <= kRows; ++row) {
    // For row 3 this gives 420 + 2 * 330 = 1080 twips.
    const int top = kFirstRowTop + (row - 1) * kRowStep;
    mDesc[row] = NewLabel(QStringLiteral("LblResDesc%1").arg(row),
                          CLocalizer::GetText(QString::fromLatin1(kDescriptions[row - 1])), kDescLeft, top, kDescWidth);
    // Only description and state labels carry the row and the filter, so clicks on result and
    // limit labels emit nothing.
    mDesc[row]->setProperty(kRowProperty, row);
    mDesc[row]->installEventFilter(this);
    mResult[row] = NewLabel(QStringLiteral("LblResult%1").arg(row), QString(), kResultLeft, top, kResultWidth,
                            Qt::AlignRight | Qt::AlignVCenter);
    if (HasState(row)) {
      mPassed[row] = NewLabel(QStringLiteral("LblPassed%1").arg(row), QString(), kStateLeft, top, kStateWidth,
                              Qt::AlignCenter);
      mPassed[row]->setProperty(kRowProperty, row);
      mPassed[row]->installEventFilter(this);
      QFont bold = mPassed[row]->font();
      bold.setBold(true);
      mPassed[row]->setFont(bold);
    }
  }
  // The S/N minimum belongs to row 3, two row steps below the first row.
  const int ramanTop = kFirstRowTop, snTop = kFirstRowTop + 2 * kRowStep;
  mMinRamW = NewLabel(QStringLiteral("MinRamW"), QString(), kMinLeft, ramanTop, kLimitWidth, Qt::AlignCenter);
  mMaxRamW = NewLabel(QStringLiteral("MaxRamW"), QString(), kMaxLeft, ramanTop, kLimitWidth, Qt::AlignCenter);
  mMinRamSN = NewLabel(QStringLiteral("MinRamSN"), QString(), kMinLeft, snTop, kLimitWidth, Qt::AlignCenter);
  for (int i = 0; i < 2; ++i) {
    // The scatter limits belong to rows 5 and 6, which are four and five row steps below row 1.
    const int top = kFirstRowTop + (4 + i) * kRowStep;
    mMinRay[i] = NewLabel(QStringLiteral("MinRay%1").arg(i), QString(), kMinLeft, top, kLimitWidth, Qt::AlignCenter);
    mMaxRay[i] = NewLabel(QStringLiteral("MaxRay%1").arg(i), QString(), kMaxLeft, top, kLimitWidth, Qt::AlignCenter);
  }
  // The height is 420 + 6 * 330 + 60 = 2460 twips, which is the last row's step plus a 60 twip
  // margin.
  setFixedSize(CTwips::ToPixelsX(kPanelWidth), CTwips::ToPixelsY(kFirstRowTop + kRows * kRowStep + 60));
  // This comes last because it needs every result label and every state label to exist. It also
  // gives each state label its first text and colour.
  ClearResults();
}

QLabel* PnlResults::NewLabel(const QString& pName, const QString& pText, int pLeft, int pTop, int pWidth,
                             Qt::Alignment pAlign) {
  auto* label = new QLabel(pText, this);
  label->setObjectName(pName);
  label->setAlignment(pAlign);
  label->setGeometry(CTwips::ToPixelsX(pLeft), CTwips::ToPixelsY(pTop), CTwips::ToPixelsX(pWidth),
                     CTwips::ToPixelsY(kRowHeight));
  return label;
}

void PnlResults::ClearResults() {
  for (int row = 1; row <= kRows; ++row) {
    mResult[row]->clear();
    if (HasState(row)) ShowState(row, 0);
  }
}

void PnlResults::SetResultText(int pRow, const QString& pText) {
  if (IsRow(pRow)) mResult[pRow]->setText(pText);
}

void PnlResults::SetResultState(int pRow, int pState) {
  // ShowState indexes its text table and mPassed without any checks, so every guard sits here.
  // mPassed is nullptr for rows 2 and 4.
  if (!IsRow(pRow) || !HasState(pRow) || pState < 0 || pState > 3) return;
  ShowState(pRow, pState);
}

void PnlResults::ShowState(int pRow, int pState) {
  static const char* const kTexts[] = {"", "Checking ..", "Passed", "Failed"};
  QLabel* label = mPassed[pRow];
  label->setText(pState == 0 ? QString() : CLocalizer::GetText(QString::fromLatin1(kTexts[pState])));
  QPalette palette = label->palette();
  // Only "Failed" is red; state 0, "Checking .." and "Passed" all keep the green pen.
  palette.setColor(QPalette::WindowText, pState == 3 ? kRed : kGreen);
  label->setPalette(palette);
  // The number is kept so that State() does not have to read back the localised text.
  mState[pRow] = pState;
}

void PnlResults::ShowLimits(const CValidParams& pParams) {
  mMinRamW->setText(DisplayText(pParams.RamanScan.Min));
  mMaxRamW->setText(DisplayText(pParams.RamanScan.Max));
  mMinRamSN->setText(DisplayText(pParams.RamanTD.MinSN) + QStringLiteral(":1"));
  for (int i = 0; i < 2; ++i) {
    mMinRay[i]->setText(DisplayText(pParams.Scatter[i].Min));
    mMaxRay[i]->setText(DisplayText(pParams.Scatter[i].Max));
  }
}

QString PnlResults::ResultText(int pRow) const { return IsRow(pRow) ? mResult[pRow]->text() : QString(); }

QString PnlResults::StateText(int pRow) const {
  return IsRow(pRow) && HasState(pRow) ? mPassed[pRow]->text() : QString();
}

int PnlResults::State(int pRow) const { return IsRow(pRow) && HasState(pRow) ? mState[pRow] : -1; }

QColor PnlResults::StateColour(int pRow) const {
  return IsRow(pRow) && HasState(pRow) ? mPassed[pRow]->palette().color(QPalette::WindowText) : QColor();
}

QString PnlResults::DescText(int pRow) const { return IsRow(pRow) ? mDesc[pRow]->text() : QString(); }

QLabel* PnlResults::Label(const QString& pName) const {
  // All labels are made with the panel as parent, so a search of direct children finds every one
  // of them.
  return findChild<QLabel*>(pName, Qt::FindDirectChildrenOnly);
}

void PnlResults::FillView(CValidReportView& pView) const {
  for (int row = 1; row <= kRows; ++row) {
    // Report rows count from 0, while panel rows count from 1. For rows 2 and 4, StateText returns
    // "".
    CValidRowView& view = pView.Rows[row - 1];
    view.Desc = DescText(row);
    view.Result = ResultText(row);
    view.State = StateText(row);
  }
  pView.MinRamW = mMinRamW->text();
  pView.MaxRamW = mMaxRamW->text();
  pView.MinRamSN = mMinRamSN->text();
  for (int i = 0; i < 2; ++i) {
    pView.MinRay[i] = mMinRay[i]->text();
    pView.MaxRay[i] = mMaxRay[i]->text();
  }
}

bool PnlResults::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pEvent->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(pEvent);
    auto* label = qobject_cast<QLabel*>(pWatched);
    // A click ends over the label it began on; letting go elsewhere is none.
    if (label && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
      // A label without the property gives 0, and IsRow rejects 0.
      const int row = label->property(kRowProperty).toInt();
      if (IsRow(row)) Q_EMIT RowClicked(row);
    }
  }
  // The event is always passed on, so the labels still receive their own mouse handling.
  return QWidget::eventFilter(pWatched, pEvent);
}

}  // namespace Validation
