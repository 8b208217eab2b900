#pragma once
#include <QFont>
#include <QHash>
#include <QSet>

#include "platform/AxControl.h"

class C1Tab;
class KVSpread;

// The experiment result list: one row per result of the experiment it owns,
// with the result's name and comment, and the selected result. Every added
// result gets a name no row has yet; names and comments edited in the grid
// go straight back into the results.
//
// The experiment (class "CExperiment") and its results ("CResults") are
// record objects reached by member name: Count, Item(i), Add(result) -> i,
// Remove(i) -> status, Clear; Name, Comment and AcqData(1).Name. Results
// are numbered from 1.
//
// Events: ResultUnselected(index) before the selection changes, while
// Selected still names the result being left; ResultSelected(index), 0 for
// no result; ResultCleared after a removal or a clear.
class UCResults : public CAxControl {
  Q_OBJECT
 public:
  explicit UCResults(QWidget* pParent = nullptr);
  ~UCResults() override;

  QString Caption() const;
  void SetCaption(const QString& pCaption);
  QString ColCaption(int32_t pIndex) const;
  void SetColCaption(int32_t pIndex, const QString& pCaption);
  // An OLE colour: 0x00BBGGRR, or a system colour with the high bit set.
  int32_t BackColor() const { return mBackColor; }
  void SetBackColor(int32_t pBackColor);
  QFont GridFont() const;
  void SetGridFont(const QFont& pFont);
  // Disables (true) or enables the grid.
  void SetTabLocked(bool pLocked);

  // Adds a result under a name no row has; the selection stays. Returns its
  // index in the experiment.
  int32_t AddResult(const Variant::ObjectRef& pResult);
  // Removes result pIndex and selects none; nothing for an index not above
  // 0 (answer 0).
  int32_t RemoveResult(int32_t pIndex);
  int32_t Selected() const { return mSelected; }
  // Marks a row selected without events; a value beyond the rows, or below
  // 0, changes nothing.
  void SetSelected(int32_t pSelected);
  Variant::ObjectRef ResultRef(int32_t pIndex) const;
  // nullptr while no result is selected.
  Variant::ObjectRef SelResultRef() const;
  Variant::ObjectRef ExperimentRef() const { return mExperiment; }
  void ClearExperiment();
  void DisplayTable();
  void UpdateResults();
  QString GetUnusedName(const QString& pName) const;
  // Selects as a click on row pIndex does, events included.
  void SelectResult(int32_t pIndex);
  void ReleaseExtender();

  KVSpread* Grid() const { return mGrid; }
  C1Tab* CaptionTab() const { return mTab; }

 protected:
  void resizeEvent(QResizeEvent* pEvent) override;

 private:
  Variant::ObjectRef Experiment() const;
  int32_t Count() const;
  void ChangeSelection(int32_t pRow);
  void OnCellChanged(int pCol, int pRow);
  void RaiseIndexEvent(const char* pName, int32_t pIndex);
  void DefineMembers();
  void AppendRow(int32_t pRow, const Variant::ObjectRef& pResult);
  void ShowRow(int32_t pRow, const Variant::ObjectRef& pResult);
  void ForgetNames();

  C1Tab* mTab;
  KVSpread* mGrid;
  Variant::ObjectRef mExperiment;
  int32_t mSelected = 0;
  int32_t mBackColor;
  // Set while the grid is rebuilt from the experiment: its own selection
  // moves then are no user's choice.
  bool mRebuilding = false;
  // The names in the grid, once asked for, and for each name asked for
  // that was taken the name it was given; both forgotten when a name
  // changes or goes (mAppending is set while a row is added, which keeps
  // them).
  mutable QSet<QString> mNames;
  mutable QHash<QString, QString> mGivenNames;
  mutable bool mNamesKnown = false;
  bool mAppending = false;
};
