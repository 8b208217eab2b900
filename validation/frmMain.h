#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <QDateTime>
#include <QMainWindow>
#include <QString>

#include "kvbase/CCurve.h"
#include "validation/core/ValidParams.h"
#include "validation/core/ValidReport.h"

class CInstInfo;
class CVector;
class CZOLKProxy;
class KVGraph;
class QAction;
class QDialog;
class QLabel;
class QMenu;
class TBGraphic;

namespace Validation {

class PnlResults;
class TBMain;

// The validation program's one window. It owns the program's connection to
// the instrument, the instrument record, the four test parameter sets and
// the four result curves, and runs the validation itself.
class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmMain(QWidget* pParent = nullptr);
  ~frmMain() override;

  // Its modal dialogs are shown through CModalDialog::Run, and the times it
  // stamps come from CWallClock::Now.

  // ---------------------------------------------------------------------
  // Window, start-up, instrument, menus, keys, closing (frmMain.cpp)
  // ---------------------------------------------------------------------
  // The window's load sequence: shows the window, opens the instrument.
  void Load();
  // The window keeps its design size where pRoom (pixels, the inside of
  // the window) has space for it; else the graph gives up what is missing,
  // down to half its design size, so that the status bar stays in view.
  // Load fits the window to the screen it opens on.
  void FitInto(const QSize& pRoom);
  int32_t InitInstrument();
  void ShowInstrumentHeader(const CInstInfo& pInfo);
  void EnableMenus(bool pEnabled);

  // Application settings: plain keys of the application configuration.
  static QString GetAppSetting(const QString& pName, const QString& pDefault);
  static void SetAppSetting(const QString& pName, const QString& pValue);

  // Menu commands.
  void LoadCommand();  // "File"/"Load"
  void SetupRanges();
  void AddComment();
  void SetCompanyName();
  void SetInstrumentName();
  void SetComPort();
  void ShowAbout();
  int32_t CopyResultsText();
  void PrintResults();
  void SendResultsToCalculator();

  // What the window shows, as texts (log line, clipboard, report).
  CValidReportView ReportView() const;

  // ---------------------------------------------------------------------
  // Procedure, result panel, graph, log and record (frmMainRun.cpp)
  // ---------------------------------------------------------------------
  void RunValidation();
  int32_t PrepareInstrument();
  int32_t InsertSample(const QString& pSampleName);
  int32_t WaitLampWarmUp();
  int32_t RamanScan();
  int32_t RamanTD();
  int32_t ScatterScan(int32_t pIndex);
  int32_t SetupScanMeasurement(const CScanParams& pSet);
  int32_t RunScanMeasurement(CVector& pX, CVector& pY, int32_t pCurve);
  int32_t SetupTimeDriveMeasurement(const CTDParams& pSet);
  int32_t RunTimeDriveMeasurement(CVector& pX, CVector& pY, int32_t pCurve);

  void ClearResults();
  void SetResultText(int32_t pRow, const QString& pText);
  void SetResultState(int32_t pRow, int32_t pState);
  void ShowLimits();
  int32_t SetGraphAxes(double pXMin, double pXMax, const QString& pXCaption, const QString& pXUnit, double pYMin,
                       double pYMax, const QString& pYCaption, const QString& pYUnit);
  void ShowResultCurve(int32_t pRow);
  void CreateResultCurves();
  void ReleaseResultCurves();

  // Raises its errors: the run ends through its error path.
  void AppendValidationLog(bool pPassed);
  // Never raises: 0 when the record was saved, otherwise the number of the
  // failure (with its context set), for the run to end on.
  int32_t SaveValidationRecord();
  // Raises its errors; the window is unchanged when the import fails.
  void LoadValidationRecord(const QString& pFileName);

  // ---------------------------------------------------------------------
  // State, for the parts of the window and for tests
  // ---------------------------------------------------------------------
  bool Loading() const { return mLoading; }
  bool Running() const { return mRunning; }
  bool Passed() const { return mPassed; }
  QDateTime RunTime() const { return mRunTime; }
  bool RangesEdited() const { return mRangesEdited; }
  bool ReloadMark() const { return mReloadMark; }
  // The last initialisation reached the instrument and learnt its model and
  // serial number: only then can a validation be run and stamped.
  bool Identified() const { return mIdentified; }
  CValidParams& Params() { return mParams; }
  QString InstType() const { return mInstType; }
  CZOLKProxy* Proxy() const { return mProxy.get(); }
  std::shared_ptr<CInstInfo> InstInfo() const { return mInstInfo; }
  // The four result curves: 1 "RamanScan", 2 "RamanTD", 3 "Rayleigh1",
  // 4 "Rayleigh2"; nullptr before CreateResultCurves.
  CCurveRef ResultCurve(int32_t pIdx) const;
  CCurveRef CurrentCurve() const { return mCurrentCurve; }
  TBMain* Toolbar() const { return mTBMain; }
  TBGraphic* GraphToolbar() const { return mTBGraphic; }
  PnlResults* Results() const { return mPnlResults; }
  KVGraph* Graph() const { return mKVGResult; }
  QLabel* InfoLabel(const QString& pName) const;  // "LblComp", "LblInst", ...
  QAction* MenuAction(const QString& pName) const;  // "mnuRun", "mnuLoad", "mnuSetupRanges", ...
  // The Raman scan's results, program-wide: the time drive uses them.
  double RamanPeakWl() const { return mRamanPeakWl; }
  double RamanPeakMax() const { return mRamanPeakMax; }
  double RamanPeakHeight() const { return mRamanPeakHeight; }

 protected:
  void keyPressEvent(class QKeyEvent* pEvent) override;
  void closeEvent(class QCloseEvent* pEvent) override;
  void resizeEvent(class QResizeEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, class QEvent* pEvent) override;

 private:
  // --- frmMain.cpp ---
  void BuildLayout();
  void BuildMenus();
  void OnTBMainStatusChanged(const QString& pButtonID, const QString& pStatus);
  void OnGraphToolbar(const QString& pButtonID, const QString& pStatus);
  // Whether the logged-in user is a routine user (any right group whose
  // name contains "Routine", without regard to case).
  bool IsRoutineUser() const;
  // Refuses a command a routine user may not run; true when refused.
  bool RefuseRoutineUser();
  // Says in the status bar that the program's settings could not be read
  // at start and that changes to them are not kept; nothing otherwise.
  void ReportUnkeptSettings();
  // The logged-in user's display name, "" without one.
  static QString UserDisplayName();
  // The connection to the instrument and its record, as the start makes
  // them; what is made already stays. Raises what keeps the connection from
  // being made (no server program, a server of another account).
  void MakeInstrumentObjects();
  // Start possible: the toolbar's Start and the "Run" entry go together.
  void SetCanStart(bool pCanStart);
  void HandleKey(int pKey);
  void Unload();

  // --- frmMainRun.cpp ---
  void InitResultCurve(CCurve& pCurve, const QString& pID, const QString& pXCaption, const QString& pXUnit,
                       const QString& pXFormat);
  // Re-judges all rows from the result curves (after loading a record).
  void EvaluateLoadedCurves();
  // A test's verdict in its row; a failed test fails the run.
  void ShowVerdict(int32_t pRow, bool pPassed);
  // Axes and limit band of a scan, and its result curve (0-based) as the
  // current curve.
  void ShowScanGraph(const CScanParams& pSet, int32_t pCurve);

  // --- state ---
  bool mLoading = false;
  bool mRunning = false;
  bool mPassed = false;
  QDateTime mRunTime;
  bool mRangesEdited = false;
  bool mReloadMark = false;
  bool mIdentified = false;
  bool mLampWasOn = false;
  bool mUnloaded = false;
  CCurveRef mCurrentCurve;

  // --- program-wide objects ---
  std::unique_ptr<CZOLKProxy> mProxy;
  std::shared_ptr<CInstInfo> mInstInfo;
  QString mInstType;
  CCurveRef mCurves[4];
  CValidParams mParams;
  double mRamanPeakWl = 0;
  double mRamanPeakMax = 0;
  double mRamanPeakHeight = 0;

  // --- controls ---
  TBMain* mTBMain = nullptr;
  TBGraphic* mTBGraphic = nullptr;
  PnlResults* mPnlResults = nullptr;
  KVGraph* mKVGResult = nullptr;
  QLabel* mPanelUser = nullptr;    // status bar panel 1
  QLabel* mPanelStatus = nullptr;  // status bar panel 2
  QMenu* mTopMenus[4] = {};        // "File", "Actions", "Options", "Help"
};

}  // namespace Validation
