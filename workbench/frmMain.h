#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "platform/Variant.h"
#include "workbench/ModuleContracts.h"

class CAcqData;
class CCrashCopy;
class CExtender;
class CKeyedList;
class CMethAcquis;
class CProcess;
class CResults;
class CSplitBar;
class QAction;
class QLabel;
class QMenu;
class TBGraphic;
class TBMain;
class TBReport;
class TBResults;
class TBTable;
class UCNavBar;
class UCResults;
namespace PlatformError {
class CFileContext;
}

// The workbench's main window. It hosts one module on each of the five tabs
// of its navigation bar, keeps the working method and the method as last
// stored, the experiment's results in its result list, and the window's
// mode, which decides what the user may touch.
//
// The window's parts:
//  - frmMain.cpp: controls, layout and splitter, menus, keys, caption,
//    context toolbars, closing;
//  - frmMainLoad.cpp: the start-up (the command line, the method or result
//    to begin with, the instrument);
//  - frmMainState.cpp: modes and the routing of toolbar commands;
//  - frmMainHosting.cpp: the instrument and the hosted modules;
//  - frmMainMethods.cpp: the method between the window and the modules, and
//    the result data pushed into them;
//  - frmMainSync.cpp: tab, result and module events;
//  - frmMainExperiment.cpp: the experiment file and sample-information
//    exchange commands;
//  - frmMainOptions.cpp: function keys, the option dialogs and About;
//  - frmMainCalculator.cpp: the calculator hand-off.
class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  // The window's modes; 3 is never used.
  enum EAppState : int32_t { StateError = 0, StateStarting = 1, StateReady = 2, StateRunning = 4 };
  // The five module kinds, one per tab.
  enum class EModule { SamplePrep, Acq, Calc, Report, Manual };

  explicit frmMain(QWidget* pParent = nullptr);
  ~frmMain() override;

  // ---------------------------------------------------------------------
  // Start-up (frmMainLoad.cpp)
  // ---------------------------------------------------------------------
  // The window's load: shows it and brings up the method, the instrument and
  // the modules. Ends in the ready mode with the acquisition tab shown, or
  // in the error mode with the reason in the status bar.
  void Load();
  // The command line Load reads; by default the program's arguments after
  // its name, joined by blanks.
  void SetCommandLine(const QString& pCommandLine) {
    mCommandLine = pCommandLine;
    mCommandLineSet = true;
  }
  // Every double quote removed; a text ending in ".mth" or ".res" (letter
  // case ignored) names a method or a result, anything else neither.
  static void ParseCommandLine(const QString& pCommandLine, QString& pMethodPath, QString& pResultPath);
  bool StartingUp() const { return mStartingUp; }

  // ---------------------------------------------------------------------
  // Window (frmMain.cpp)
  // ---------------------------------------------------------------------
  // The exit question; true for Yes, and when it cannot be asked.
  bool ConfirmExit();
  void UpdateCaption(const QString& pText);
  // Lays the window out from SplitRatio (Form_Resize).
  void ArrangeForm();
  void ArrangeContextToolbars();
  // Shows or hides one context toolbar for a module's menu code; at most one
  // is shown, and code 0 hides only the one named.
  void ShowTableToolbar(int32_t pMenuCode);
  void ShowGraphToolbar(int32_t pMenuCode);
  void ShowReportToolbar(int32_t pMenuCode);
  // Hides all three (another tab), and the result toolbar takes its place
  // by the window's edge again.
  void HideContextToolbars();
  // The splitter's left edge as a fraction of the client width: 1.0 puts
  // the result list out of view.
  double SplitRatio() const { return mSplitRatio; }
  // The splitter drag (twips inside the splitter).
  void SplitterDown();
  void SplitterMove(int pXTwips);
  void SplitterUp();
  bool SplitDragging() const { return mSplitDragging; }
  // The splitter's left edge in twips.
  double SplitLeft() const { return mSplitLeft; }
  // Where a dragged splitter may stand: 1000 twips from the window's left
  // edge and from its outer right edge; on a window narrower than 2000
  // twips the right edge's rule wins.
  static double ClampSplitter(double pLeft, double pOuterWidth);
  // Help/Documentation: the store's documentation folder in the file manager.
  void OpenDocumentation();

  // ---------------------------------------------------------------------
  // Modes and toolbar routing (frmMainState.cpp)
  // ---------------------------------------------------------------------
  void SetAppState(int32_t pMode);
  int32_t AppState() const { return mAppState; }
  // Hands a graph, table or report command to the module of the current
  // tab; the manual tab and an empty slot drop it.
  void RouteToolbarCommand(const QString& pType, const QString& pCommand);
  // Every command the user gives a module through the window (a context
  // toolbar's button, a function key's instrument command) goes through
  // here, pCall handing command pCommand of type pType to the module: a
  // failure, answered as the module's status number or raised, is shown in
  // the error panel and goes to the event log as "Error in <pType> command
  // <pCommand>: <text>", the text naming the file and the system's reason
  // where the module's save gave them as the error's context. Answers the
  // failure's number, 0 when the command went well.
  int32_t RunModuleCommand(const QString& pType, const QString& pCommand, const std::function<int32_t()>& pCall);
  // Shows a tab chosen by the program (no TabSelected), context toolbars
  // hidden first.
  void ShowTab(const QString& pTabID);
  static void AttachProcessToResult(CResults& pResult, const std::shared_ptr<CProcess>& pProcess);
  // The modules' present method, collected into a copy of the result's
  // process, becomes the result's process; raises its failure.
  void CollectMethodIntoResult(CResults& pResult);

  // ---------------------------------------------------------------------
  // Instrument and modules (frmMainHosting.cpp)
  // ---------------------------------------------------------------------
  // Makes "type#serial" the current instrument, loads its manual control
  // module, connects and loads its sample preparation. 0 or the error.
  int32_t SelectInstrument(const QString& pInstID);
  // Loads the module pID of a kind: an id equal to the current one changes
  // nothing; otherwise the current module goes and the new one is created
  // and set up. 0 or the error; on failure the kind has no module, and a
  // tab that shows only with a module is left for the acquisition tab.
  int32_t LoadModule(EModule pKind, const QString& pID);
  int32_t LoadAcqModule(const QString& pID) { return LoadModule(EModule::Acq, pID); }
  int32_t LoadCalcModule(const QString& pID) { return LoadModule(EModule::Calc, pID); }
  int32_t LoadReportModule(const QString& pID) { return LoadModule(EModule::Report, pID); }
  int32_t LoadManualModule(const QString& pID) { return LoadModule(EModule::Manual, pID); }
  int32_t LoadSamplePrepModule(const QString& pID) { return LoadModule(EModule::SamplePrep, pID); }
  void UnloadModule(EModule pKind);
  // The acquisition tab becomes current when the kind's tab is, but hidden
  // for want of a module.
  void LeaveHiddenTab(EModule pKind);
  void UnloadAcqModule() { UnloadModule(EModule::Acq); }
  void UnloadCalcModule() { UnloadModule(EModule::Calc); }
  void UnloadReportModule() { UnloadModule(EModule::Report); }
  void UnloadManualModule() { UnloadModule(EModule::Manual); }
  void UnloadSamplePrepModule() { UnloadModule(EModule::SamplePrep); }
  int32_t ReleaseInstrumentModules();
  int32_t ConnectManualModule();
  // Adds the language resource of module row pRow once; 0 or the error.
  int32_t LoadModuleResource(int32_t pRow);
  // The first module of the list with that type key; "" when there is none.
  static QString DefaultModuleId(const QString& pTypeKey);
  void OnInstConfigChanged();
  void SaveInstrumentConfig();
  // The id of a kind's module, "" without one.
  QString ModuleId(EModule pKind) const;
  bool InstTypeIsLA() const { return mInstTypeIsLA; }
  static QString TabOf(EModule pKind);
  // Ids of tabs, modules and events compare without regard to case.
  static bool SameId(const QString& pA, const QString& pB) { return pA.compare(pB, Qt::CaseInsensitive) == 0; }

  // The hosted modules, by kind; a view of an empty slot answers
  // Loaded() false.
  ISamplePrepModule SamplePrep() const { return ISamplePrepModule(Slot(EModule::SamplePrep)); }
  IAcqModule DataAcq() const { return IAcqModule(Slot(EModule::Acq)); }
  ICalcModule DataCalc() const { return ICalcModule(Slot(EModule::Calc)); }
  IPresentModule Report() const { return IPresentModule(Slot(EModule::Report)); }
  IManualModule Manual() const { return IManualModule(Slot(EModule::Manual)); }
  CExtender* Slot(EModule pKind) const;

  // ---------------------------------------------------------------------
  // Method and result data between window and modules (frmMainMethods.cpp)
  // ---------------------------------------------------------------------
  // Reads a method file into the stored and the working method; a failure
  // leaves the working method as it was.
  int32_t ImportMethodRecord(const QString& pPath);
  // Loads the modules the working method names and hands each its
  // sub-method.
  int32_t PushMethodToModules();
  // Rebuilds the sub-methods of pProcess from the modules; the acquisition
  // sub-method only with pWithAcquisition.
  int32_t CollectMethodFromModules(const std::shared_ptr<CProcess>& pProcess, bool pWithAcquisition);
  // A new working method from the modules' defaults.
  int32_t ResetMethod();
  // The module id a sub-method entry names ("ZOLKTD" of "ZOLKTD:1.00.00").
  QString SubMethodModuleId(int32_t pEntry) const;
  int32_t LoadMethodModules(const QString& pAcqID, const QString& pCalcID, const QString& pReportID);
  // Reads a result file, adds it to the result list, selects it and makes
  // its method the window's.
  int32_t ImportResultRecord(const QString& pPath);
  // Hands the selected result's data to the modules.
  int32_t PushResultToModules();
  // No result selected and the modules emptied.
  void ClearData();
  void ClearModuleData(bool pClearAcqData);
  // Locates the sub-methods of the working method.
  void FindSubMethods();

  // ---------------------------------------------------------------------
  // The acquisition run (frmMainRun.cpp)
  // ---------------------------------------------------------------------
  // "Start": measures every standard and sample sample preparation hands
  // out into the selected result, or into a new one, then saves it.
  void StartAcquisition();
  // "Stop": the run ends after the standard or sample under way.
  void StopAcquisition();
  // Whether the run continues the selected result (pNewResult false) and
  // whether the method differs from the selected result's (pChanged).
  void CheckResultReuse(bool& pChanged, bool& pNewResult);
  // Equal instrument setups (texts without regard to case) and equal axis
  // tables, column counts included.
  static bool AcqMethodsEqual(const CMethAcquis& pA, const CMethAcquis& pB);
  static void CopyAcqMethodTables(CMethAcquis& pTarget, const CMethAcquis& pSource);
  // No result selected, or one without any stored point or correction.
  bool SelectedResultEmpty() const;
  // A result without any stored point or correction.
  static bool ResultEmpty(const CResults& pResult);
  // The selected result holds more points or corrections than when the run
  // began.
  bool RunAddedData() const;
  // The result this run made leaves the list when it is still empty; the
  // sample list stays, back in its editing view.
  void RemoveUnusedRunResult();
  int32_t InitAcquisition(const std::shared_ptr<CMethAcquis>& pMethod, const std::shared_ptr<CAcqData>& pData);
  int32_t MeasureBaseline(const std::shared_ptr<CMethAcquis>& pMethod, const std::shared_ptr<CAcqData>& pData);
  int32_t MeasureAllItems(const std::shared_ptr<CMethAcquis>& pMethod);
  // The module's ExitMeasurement, once, when InitAcquisition began a
  // measurement; untested.
  void ExitMeasurement();
  // Whether list row pRow is measured again into its own item, which an
  // earlier run started and ended early.
  static bool TakesBackItem(const CAcqData& pData, int32_t pResType, int32_t pRow);
  // Whether the item row pRow takes back holds points, measured with the
  // information the row keeps.
  static bool TakesBackItemWithPoints(const CAcqData& pData, int32_t pResType, int32_t pRow);
  // The item of list row pRow in pData: the row's own when an earlier run
  // ended it early (its points go), else a new one.
  static int32_t ItemOfRow(CAcqData& pData, int32_t pResType, int32_t pRow, const CParamSet& pInfo);
  // The crash copy of the selected result (CCrashCopy), brought up to the
  // points measured so far; always 0.
  int32_t SaveTempResult();
  // The crash copy written anew with the selected result: a run starts.
  void StartTempResult();
  // The selected result as a record file and as text, as the options say,
  // in the result folder, when the run added to it; never raises, and
  // never replaces a file.
  void AutoSaveResult();
  // The result name from the mask's letters B, S, T and A; each part can
  // serve in a file name.
  QString MakeResultName() const;
  // A new result of a method, named, stamped and commented.
  static std::shared_ptr<CResults> NewResultObject(const QString& pName, const std::shared_ptr<CProcess>& pProcess);

  // ---------------------------------------------------------------------
  // Result file commands (frmMainResults.cpp)
  // ---------------------------------------------------------------------
  // "Load Data": a result file into the list, its method the window's.
  void LoadResultFile();
  // "Save Data": the selected result as ".res", ".txt", ".sp" or ".td",
  // chosen by the confirmed path's extension; any other is refused.
  void ExportResult();
  // The selected result as a record of the result table, under a name the
  // user picks.
  void SaveResultToDatabase();

  // ---------------------------------------------------------------------
  // Experiment and sample-information commands (frmMainExperiment.cpp)
  // ---------------------------------------------------------------------
  // Asks, then empties the experiment; the modules follow.
  void ClearExperimentAsk();
  // An experiment file replaces the experiment's results and the first is
  // selected; a failed load leaves the experiment as it was.
  void LoadExperimentFile();
  // Writes the experiment, under the file's name, as an experiment file.
  void SaveExperimentFile();
  // The sample preparation module's lists from and to an exchange text.
  void ImportSampleInfoFile();
  void ExportSampleInfoFile();

  // ---------------------------------------------------------------------
  // Method commands and module selection (frmMainCommands.cpp)
  // ---------------------------------------------------------------------
  void StartNewMethod();
  void LoadMethodFile();
  void SaveMethodFile();
  // Writes the working method, stamped, as the stored method.
  int32_t ExportMethodRecord(const QString& pPath);
  void SelectCalculator();
  void SelectPresentation();

  // ---------------------------------------------------------------------
  // Function keys, options and About (frmMainOptions.cpp)
  // ---------------------------------------------------------------------
  // Options/Shortcut Keys: the function-key dialog; OK stores the keys in
  // the application and the user configuration.
  void EditShortcutKeys();
  // Runs function key pKey (2 to 12) in the ready mode: "Instrument" keys
  // hand each command to the manual control module, "Method" keys run
  // ExecuteMethodCommand. Keys are ignored in every other mode.
  void ExecuteFunctionKey(int32_t pKey);
  // A method command of a function key: "Baseline" measures the baseline
  // of the working method into the selected result (a new one when none
  // is selected, removed again when it stays empty), in the running mode;
  // any other command does nothing. 0 or the error.
  int32_t ExecuteMethodCommand(const QString& pCommand);
  // The key's value: the application configuration's, else the user's.
  QString FunctionKeyValue(int32_t pKey) const;
  // Options/Data Options and Options/Display Options.
  void EditDataOptions();
  void EditDisplayOptions();
  // Help/About.
  void ShowAbout();

  // ---------------------------------------------------------------------
  // The calculator hand-off (frmMainCalculator.cpp)
  // ---------------------------------------------------------------------
  // Actions/Start Quillet Calculator: the calculator program shows its
  // window, started when it does not run. A failure is shown.
  void StartQuilletCalculator();
  // Actions/Send Curves to Quillet Calculator: the curves selected in the
  // module of the acquisition or the calculation tab, as copies named
  // "<result>.<ID>", each after its item's information; other tabs send
  // none. A failure is shown, and one before the sending sends nothing.
  void SendCurvesToCalculator();
  // One hand-off of the first pCurves->Count() pairs of information and
  // curve; raises its failure, else 0.
  static int32_t SendCurvePairs(const std::shared_ptr<CKeyedList>& pInfo, const std::shared_ptr<CKeyedList>& pCurves);

  // ---------------------------------------------------------------------
  // Tab, result and module events (frmMainSync.cpp)
  // ---------------------------------------------------------------------
  int32_t SyncMethodOnTabLeave(const QString& pTabID, const std::shared_ptr<CProcess>& pProcess);
  // Raises its failures.
  int32_t SyncSampleInfoOnTabLeave(const QString& pTabID, const std::shared_ptr<CResults>& pResult);
  void OnTabSelected();
  void OnResultUnselected(int32_t pIndex);
  void OnResultSelected(int32_t pIndex);
  void OnStatusPanelClick();
  void OnMainToolbar(const QString& pButtonID, const QString& pStatus);
  void OnResultsToolbar(const QString& pButtonID, const QString& pStatus);
  // pType "Graph", "Table" or "Report".
  void OnContextToolbar(const QString& pType, const QString& pButtonID, const QString& pStatus);
  void OnModuleEvent(EModule pKind, const QString& pName, Args& pArgs);
  // Sample preparation's "Delete Excluded": the selected result's excluded
  // items leave its raw data. Refused during a run (which measures into
  // that result) and without the right to create methods.
  void DeleteExcludedSamples();
  // The logged-in user may create methods ("CProcess", "Create"), which
  // also governs what they may change of a result's raw data.
  static bool MayCreateMethods();

  // ---------------------------------------------------------------------
  // State, for the parts of the window and for tests
  // ---------------------------------------------------------------------
  std::shared_ptr<CProcess> StoredProcess() const { return mStoredProcess; }
  std::shared_ptr<CProcess> WorkingProcess() const { return mWorkingProcess; }
  int32_t AcqEntry() const { return mAcqEntry; }
  int32_t CalcEntry() const { return mCalcEntry; }
  int32_t PresentEntry() const { return mPresentEntry; }
  // The result selected in the result list, nullptr for none.
  std::shared_ptr<CResults> SelectedResult() const;

  UCNavBar* NavBar() const { return mNavBar; }
  UCResults* ExpData() const { return mExpData; }
  ::TBMain* MainToolbar() const { return mTBMain; }
  TBResults* ResultsToolbar() const { return mTBResults; }
  TBGraphic* GraphToolbar() const { return mTBGraphic; }
  TBTable* TableToolbar() const { return mTBTable; }
  TBReport* ReportToolbar() const { return mTBReport; }
  QWidget* Splitter() const;
  QLabel* StatusPanel(int pPanel) const;  // 1 the user, 2 status and errors
  // "mnuFileTop", "mnuActionsTop", "mnuOptionsTop", "mnuHelpTop"
  QMenu* TopMenu(const QString& pName) const;
  // An entry of a menu control array ("mnuFile", 12 is "Exit").
  QAction* MenuEntry(const QString& pMenu, int pIndex) const;

 protected:
  void closeEvent(class QCloseEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, class QEvent* pEvent) override;

 private:
  // --- frmMain.cpp ---
  void BuildControls();
  void BuildMenus();
  void BuildStatusBar();
  void ConnectControls();
  void ShowContextToolbar(int pWhich, int32_t pMenuCode);
  // The top menus are on in the ready and the error mode while no command
  // waits.
  void UpdateMenus();
  void HandleKey(int pKey);
  // The close request: refused with a beep while a command runs or the
  // window starts; otherwise asks and, on Yes, removes the modules, stores
  // the window position and ends the program.
  bool QueryClose();
  // The crash copy of the account the program runs under, in pStore's
  // temporary folder, unless it is made already.
  void MakeCrashCopy(const class CDBProxy& pStore);
  // A crash copy that could not be written (pNumber, the file and reason
  // in pContext): the event log says why, naming the file.
  void LogCrashCopyFailure(int32_t pNumber, PlatformError::CFileContext& pContext) const;
  // The program ends by the system's signal, which answers the exit
  // question for the user: each result of the list that holds changes no
  // file has (the selected one as shown) is kept as a crash copy, which the
  // event log names, so that the next session can load it.
  void KeepUnsavedResults();
  void Unload();
  // The file pPath (a record's of the store as well) holds pResult as it is
  // now: it was loaded from it or saved to it. NoteExperimentInFile: every
  // result of the list, the experiment file pPath holds them.
  void NoteResultInFile(const std::shared_ptr<CResults>& pResult, const QString& pPath);
  void NoteExperimentInFile(const QString& pPath);
  // Whether pResult is as it was when last loaded or saved, or as its file
  // holds it.
  bool ResultInFile(const std::shared_ptr<CResults>& pResult) const;
  // Runs a user command as its outermost handler: its failure goes to the
  // error panel and nothing unwinds into the event loop.
  void RunCommand(void (frmMain::*pCommand)());
  // A user action begins: a failure it shows names only what it set as
  // the error's context, never what an earlier, passed-over failure left.
  static void BeginAction();
  // --- frmMainCommands.cpp ---
  // A command that went well (pMark taken with CAppServices::PanelMark as
  // it began) closes with pText, unless a warning a module raised
  // meanwhile stands, and RecordWarnings.
  void CloseCommand(const QString& pText, int64_t pMark, const QString& pWhat);
  // Every warning shown since pMark goes to the event log as an error
  // event under pWhat ("Warning loading method from ..."), once, also where
  // commands nest (an experiment loaded selects its first result), unless
  // the module that showed it logged it already.
  void RecordWarnings(int64_t pMark, const QString& pWhat);

  // --- frmMainLoad.cpp ---
  // Tries a method or result file named at start-up; its failure is shown
  // and recorded. True when it was read.
  bool LoadStartFile(const QString& pPath, bool pIsResult);

  // --- frmMainRun.cpp ---
  // The crash copy's pWrite with the selected result; its failure is
  // passed over.
  void WriteCrashCopy(void (CCrashCopy::*pWrite)(const std::shared_ptr<CResults>&, const SafeFile::FWatch&));
  // What a write of pResult into a file (its crash copy, its automatic
  // save, the copy kept at a signal) tells right before the file holds it:
  // sample preparation notes that file in the journal of each record whose
  // item holds points there, so that a crash between the write and
  // TellResultSaved leaves the file to say whether the item is there.
  SafeFile::FWatch SavingWatch(const std::shared_ptr<CResults>& pResult);
  // A file on disk now holds pResult as it is (its crash copy, its
  // automatic save): sample preparation lets go of the records of the
  // sample-information file whose items hold points there. A journal that
  // cannot let go is a failed save: shown and logged once, and in front of
  // the user when the run ends, unless a later file let go after all.
  void TellResultSaved(const std::shared_ptr<CResults>& pResult);
  // The answer of sample preparation's journal to SavingWatch or
  // TellResultSaved, reported as that says.
  void HeldRecordsAnswer(int32_t pError);

  // --- frmMainSync.cpp ---
  // The selected result (nullptr for none) as the window shows it: the
  // names and comments typed into the result list and, while the Samples
  // tab is shown, its rows (a cell still being typed into included) are
  // taken into it first, as leaving the tab takes them. Every save reads
  // the result through it, so that a file holds what the user sees. A run
  // owns the modules and its result: while one measures, the result stays
  // as the run keeps it, and what was typed meanwhile is taken after the
  // run, when the tab is left or by a save while it is shown. Raises the
  // failure of the taking.
  std::shared_ptr<CResults> ResultAsShown();

  // --- frmMainResults.cpp ---
  // The selected result for a save command, named by the mask when it has
  // no name yet; nullptr, with "No result data available" shown, when
  // there is nothing to save.
  std::shared_ptr<CResults> ResultToSave();

  // --- frmMainExperiment.cpp ---
  // The result list's experiment; 91 when it has none.
  std::shared_ptr<class CExperiment> Experiment() const;

  // --- frmMainHosting.cpp ---
  void HookModuleEvents(EModule pKind, CExtender* pExtender);
  std::shared_ptr<class CInstInfo> CurrentInstrument() const;

  // --- state ---
  bool mStartingUp = false;
  bool mUnloaded = false;
  bool mInstTypeIsLA = false;
  bool mSplitDragging = false;
  int32_t mAppState = StateStarting;
  double mSplitRatio = 1.0;
  double mSplitLeft = 11190;
  QString mCommandLine;
  // What the status bar says after a run that ended well: why its end left
  // the instrument as it did, or that the operator declined a further
  // sample; "" otherwise.
  QString mRunEndError;
  // Why the run's automatic save failed; "" when it did not.
  QString mSaveError;
  // The panel count (CAppServices::PanelMark) up to which warnings are
  // recorded in the event log.
  int64_t mWarningsRecorded = 0;
  // When the last sending of curves to the calculator showed its hint that
  // no curve was selected, or its failure (a CAppServices::PanelMark); 0
  // after curves were sent.
  int64_t mCalculatorShown = 0;
  // The method of the measurement the run began, until ExitMeasurement.
  std::shared_ptr<CMethAcquis> mMeasuring;
  std::unique_ptr<CCrashCopy> mCrashCopy;
  // Whether this run's event log names a crash copy that failed already.
  bool mCrashCopyFailureLogged = false;
  // The failure of sample preparation's journal that is shown and logged,
  // until a later file lets go after all; "" while it lets go.
  QString mHeldRecordsError;
  // The result the run under way made (none while it continues one), and
  // the points and corrections its result held when it began, and how
  // often points it held had changed by then.
  std::shared_ptr<CResults> mRunResult;
  int64_t mRunDataBefore = 0;
  uint64_t mRunRewritesBefore = 0;
  // A result the list clears leaves the sample list as it is.
  bool mKeepSampleList = false;
  // Each result as it was when last loaded or saved (NoteResultInFile).
  struct SFiledResult;
  std::vector<SFiledResult> mFiledResults;
  bool mCommandLineSet = false;
  std::shared_ptr<CProcess> mStoredProcess;
  std::shared_ptr<CProcess> mWorkingProcess;
  int32_t mAcqEntry = 1;
  int32_t mCalcEntry = -1;
  int32_t mPresentEntry = -1;
  // The current module id and slot of each kind, by EModule.
  QString mModuleIds[5];
  QPointer<CExtender> mSlots[5];

  // --- controls ---
  ::TBMain* mTBMain = nullptr;
  TBTable* mTBTable = nullptr;
  TBGraphic* mTBGraphic = nullptr;
  TBReport* mTBReport = nullptr;
  TBResults* mTBResults = nullptr;
  QWidget* mImgToolbar = nullptr;
  UCNavBar* mNavBar = nullptr;
  CSplitBar* mImgSplit = nullptr;
  UCResults* mExpData = nullptr;
  QLabel* mPanels[2] = {};
  QMenu* mTopMenus[4] = {};
};
