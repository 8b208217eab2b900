#pragma once
#include <memory>

#include "platform/AxControl.h"

class C1Tab;
class CAcqData;
class CMethCalc;
class CResultSet;
class KVGraph;
class KVSpread;
class QComboBox;
class QLabel;
class QSpinBox;
class QStackedWidget;

// The calculation module: it keeps its method (the channel to evaluate,
// the points of a moving average and, for maps, the y step whose curves
// count), takes the acquisition data of a result, computes per standard
// and sample the maximum, its position, the mean and the area
// (CalcStatistics.h), and shows the smoothed curves in a graph and the
// results in a table. The results are its DataRef, the data the
// presentation module reports. The y step is offered only while the data
// hold maps, by its wavelength.
//
// Members the workbench calls by name: SetupModule, LocalizeControl,
// DisplayPage, HandleMenuCommand ("Graph", "Table"), Terminate,
// ReleaseExtender, ClearMethod, LoadMethod, UpdateMethod,
// SetupFromAcquisMethod, LoadAcqData, ReCalculate, DataRef, ClearResults,
// GetSelectedCurves. Events: GraphSelected and SpreadSelected with the menu
// code of the view shown (0 for the other), NewDataAvail after the user
// changed the method and the results were calculated again.
class UCDataCalc : public CAxControl {
  Q_OBJECT
 public:
  // The method keys and their defaults.
  static constexpr const char* kChannelKey = "Channel";
  static constexpr const char* kSmoothingKey = "Smoothing";
  static constexpr const char* kYStepKey = "YStep";
  static constexpr int32_t kGraphMenuCode = 121;  // Setup, Copy, scaling, cursors
  static constexpr int32_t kTableMenuCode = 9;    // Setup, Copy

  explicit UCDataCalc(QWidget* pParent = nullptr);
  ~UCDataCalc() override;

  std::shared_ptr<CMethCalc> Method() const { return mMethod; }
  std::shared_ptr<CResultSet> Results() const { return mResults; }
  KVGraph* Graph() const { return mGraph; }
  KVSpread* Table() const { return mTable; }
  QComboBox* YStepList() const { return mYStep; }
  // 1 the graph, 2 the results table.
  int32_t ShownView() const;
  void ShowView(int32_t pView);

 private:
  void DefineMembers();
  void ShowMethod();
  void OnParameterEdited();
  int32_t Recalculate();
  void ShowResults();
  void RaiseViewEvents();
  void UpdateEntries();
  // The y steps of the data's maps in the list, the method's chosen; the
  // list shows only for data that hold maps.
  void ShowYSteps();
  void SelectYStep();

  C1Tab* mViews;
  QStackedWidget* mStack;
  KVGraph* mGraph;
  KVSpread* mTable;
  QSpinBox* mChannel;
  QSpinBox* mSmoothing;
  QLabel* mYStepLabel;
  QComboBox* mYStep;
  std::shared_ptr<CMethCalc> mMethod;
  std::shared_ptr<CAcqData> mData;
  std::shared_ptr<CResultSet> mResults;
  // Graph curve i (0-based) shows item mCurveItems[i] (result type, item).
  std::vector<std::pair<int32_t, int32_t>> mCurveItems;
  bool mMayEdit = true;
  bool mLocked = false;
  bool mShowing = false;  // the method is being put into the entries
};
