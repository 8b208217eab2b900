#pragma once
#include <memory>
#include <QString>
#include <QStringList>

#include "panel/CPanelDlg.h"

class CCurve;
class KVButton;
class KVEntry;
class KVSpread;

// The spectrometer configuration dialog: whether the lamp comes on when the
// instrument starts (page 1); the detector's data options and the emission
// correction spectrum with its switch (page 2); the names of the filters in
// the filter wheels and fast filter accessories (pages 3 to 6, one grid in
// frame 3). It edits the panel's configuration; under direct access OK of
// page 2 also hands the data options and the correction to the instrument.
class DlgLSCalib : public CPanelDlg {
  Q_OBJECT
 public:
  explicit DlgLSCalib(QWidget* pParent = nullptr);

  // The emission correction curve being edited: new and empty at every
  // Setup, filled from the configuration by page 2, replaced by a loaded
  // file, copied into the configuration by OK.
  const CCurve& Correction() const { return *mCorrection; }

  // The message of a filter name the grid refuses: one holding ";", "{",
  // "}" or a line break would break the option list of the names and the
  // commands that select a filter by name.
  static int32_t FilterNameError();
  static bool IsValidFilterName(const QString& pName);

 protected:
  void PreparePage() override;
  void LoadValues() override;
  void ApplyValues() override;

 private:
  // Fills the grid with one row per name of the option list pList,
  // labelled by the ";"-separated pLabels or, without them, by number;
  // sizes grid, page and window.
  void FilterTableLoad(const QString& pLabels, const QString& pList);
  // The grid's names as an option list; a grid without rows gives one
  // empty name.
  QString FilterTableText() const;
  QString FilterKey() const;
  void FilterNameEdited(int pCol, int pRow);
  void LoadCorrClick();
  void ClearCorrClick();
  // While the correction is on, overrange points are always invalid.
  void CorrectionChanged();

  KVEntry* mInitLampOn;
  KVEntry* mHighRes;
  KVEntry* mOverInvalid;
  KVEntry* mUseCorr;
  KVButton* mLoadCorr;
  KVEntry* mCorrName;
  KVButton* mClearCorr;
  KVSpread* mFilter;
  std::shared_ptr<CCurve> mCorrection;
  // The names the grid holds, to take back an edit it refuses.
  QStringList mFilterNames;
};
