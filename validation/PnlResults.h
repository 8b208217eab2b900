#pragma once
#include <QColor>
#include <QString>
#include <QWidget>

#include "validation/core/ValidParams.h"
#include "validation/core/ValidReport.h"

class QLabel;

namespace Validation {

// The result panel: a header row ("MIN", "MAX", "RESULT"), then six rows of
// description, limits, result and state. Rows count from 1:
//   1 Raman peak wavelength (limits MinRamW, MaxRamW, state)
//   2 Raman peak intensity  (no limits, no state)
//   3 Raman S/N ratio       (minimum MinRamSN, state)
//   4 drift                 (no limits, no state)
//   5, 6 scatter peaks      (limits MinRay(0/1), MaxRay(0/1), state)
// Labels carry object names the localiser and tests find them by:
// "LblResDesc1", "LblResult1", "LblPassed1", "MinRamW", "MinRay0", ...
class PnlResults : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRows = 6;

  explicit PnlResults(QWidget* pParent = nullptr);

  // All result texts "", rows 1, 3, 5 and 6 in state 0.
  void ClearResults();
  void SetResultText(int pRow, const QString& pText);
  // 0 "", 1 "Checking ..", 2 "Passed" (green), 3 "Failed" (red); any other
  // number, and a row without state label, changes nothing.
  void SetResultState(int pRow, int pState);
  // The limits of the Raman scan, the minimum S/N (as "<n>:1") and the
  // limits of both scatter scans, in the display form.
  void ShowLimits(const CValidParams& pParams);

  QString ResultText(int pRow) const;
  // "" for a row without state label.
  QString StateText(int pRow) const;
  // -1 for a row without state label.
  int State(int pRow) const;
  QColor StateColour(int pRow) const;
  QString DescText(int pRow) const;
  // A label by object name ("MinRamSN", "LblPassed3"), nullptr for none.
  QLabel* Label(const QString& pName) const;

  // Fills Rows[] and the limit texts of a report view.
  void FillView(CValidReportView& pView) const;

 Q_SIGNALS:
  void RowClicked(int pRow);  // a click on a row's description or state label

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  static bool HasState(int pRow) { return pRow == 1 || pRow == 3 || pRow == 5 || pRow == 6; }
  static bool IsRow(int pRow) { return pRow >= 1 && pRow <= kRows; }
  QLabel* NewLabel(const QString& pName, const QString& pText, int pLeft, int pTop, int pWidth,
                   Qt::Alignment pAlign = Qt::AlignLeft | Qt::AlignVCenter);
  void ShowState(int pRow, int pState);

  QLabel* mDesc[kRows + 1] = {};
  QLabel* mResult[kRows + 1] = {};  // [0] the column header "RESULT"
  QLabel* mPassed[kRows + 1] = {};  // rows without state stay nullptr
  int mState[kRows + 1] = {};
  QLabel* mMinRamW = nullptr;
  QLabel* mMaxRamW = nullptr;
  QLabel* mMinRamSN = nullptr;
  QLabel* mMinRay[2] = {};
  QLabel* mMaxRay[2] = {};
};

}  // namespace Validation
