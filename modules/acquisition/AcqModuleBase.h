#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include "MethodEntries.h"
#include "kvcontrols/KVEntry.h"
#include "platform/AxControl.h"
#include "platform/ProgIdRegistry.h"

class CAcqData;
class CConfig;
class CCurve;
class CInstInfo;
class CKeyedList;
class CMethAcquis;
class CParamDef;
class CParamSet;
class CRights;
class CSetupDesc;
class CStringList;
class CVector;
class CZOLKProxy;
class KVGraph;
class KVPicButton;
class KVSpread;
class QAction;
class QFrame;
class QMenu;
class QScrollArea;

// What tells one acquisition module from another, as far as the frame is
// concerned.
struct SAcqModuleTraits {
  // The control class: the language section it is localised from.
  QString ClassName;
  // What ClearMethod puts after the localised "New" (" Timedrive").
  QString NewMethodSuffix;
  // Whether SetupModule reads the user setting AutoClearResults; a module
  // that does not never puts the data's name before curve and row names.
  bool ReadsAutoClearResults = true;
  // Whether UpdateConfigDisplay gives the panel its status before its setup
  // description instead of after it.
  bool StatusBeforeInitSetup = false;
  // Whether the switch from graph to table selects the row under the
  // graph's cursor (SyncRowToCursor).
  bool SyncRowOnTableSwitch = true;
  // Whether the module shows its results in a graph as well. Without, the
  // table is the only view: it shows from the start, the views' events name
  // the table first, and graph commands are ignored.
  bool ResultGraph = true;
  // Whether "Copy Method" copies only entries that hold. A module whose
  // method can be written from any entry values copies what the page shows.
  bool CopyMethodValidates = true;
  // Whether the instrument panel takes the control's width, less the
  // details' margins, instead of its design width.
  bool PanelFollowsWidth = false;
  // The control's design size, twips.
  int DesignWidth = 15285;
  int DesignHeight = 10680;
};

// An entry of the setup panel as designed: place and width in twips,
// caption, unit, range, data and control type, output format.
struct SEntryDesign {
  const char* Name;
  int Left;
  int Top;
  int Width;
  const char* Caption;
  const char* Unit = "";
  const char* Range = "";
  int DataType = KVEntry::TypeNumber;
  int CtrlType = KVEntry::CtrlField;
  const char* Format = "";
  int LabelWidth = 1250;
  int Height = 330;
};

// The frame of every acquisition module (time drive, wavelength scan, 3D
// scan, read): the host contract IAcqModule, answered by member name, with
// its events, and the setup page the modules share.
//
// The host contract, in its order: AvailPages, DisplayPage, SetupModule,
// NrUsedInstruments, UsedInstType, SetInstrument, LocalizeControl,
// UpdateConfigDisplay, ClearMethod, LoadMethod, UpdateMethod,
// InitMeasurement, ExitMeasurement, MeasureSample, MeasureSetup,
// CorrectionRequired, MeasureCorrection, ClearAcqData, LoadAcqData,
// GetSelectedCurves, HandleMenuCommand, Terminate, ReleaseExtender.
// Members that answer a number catch every failure and answer its number
// (0 for success); DisplayPage, LocalizeControl, ClearMethod,
// GetSelectedCurves and ReleaseExtender drop their failures; AvailPages,
// ClearAcqData and HandleMenuCommand let them reach the host.
// Events: GraphSelected(pMenuCode), SpreadSelected(pMenuCode),
// NewDataAvail(), and PointsStored() after each batch of points an item
// stored while it runs, which the host's crash copy follows.
//
// The setup page: on top the result area (graph KVGResult or, in its place,
// table KVSResult), below it the setup panel PnlSetup with the module's
// entries, below that, on request, the details panel PnlInst with the
// instrument panel (ZOLKUI.UCZOLK, made by its ProgID). Places are kept in
// twips, as designed.
//
// A module derives from the frame, names its traits, and supplies its
// entries, its method steps, its result views and its measurement through
// the protected hooks. It is made by Make<T>, which starts it up once the
// module's own construction is done.
class CAcqModuleBase : public CAxControl {
  Q_OBJECT
 public:
  ~CAcqModuleBase() override;

  // Makes a module control and starts it up.
  template <class T>
  static T* Make(QWidget* pParent) {
    T* module = new T(pParent);
    static_cast<CAcqModuleBase*>(module)->StartUp();
    return module;
  }
  template <class T>
  static void Register(CProgIdRegistry& pRegistry, const QString& pProgID) {
    pRegistry.RegisterControl(pProgID, [](QWidget* pParent) -> CAxControl* { return Make<T>(pParent); });
  }

  const SAcqModuleTraits& Traits() const { return mTraits; }

  // --- the host contract ----------------------------------------------------
  std::shared_ptr<CStringList> AvailPages() const;
  void DisplayPage(int32_t pPageID, bool pLocked);
  int32_t SetupModule(const std::shared_ptr<CConfig>& pUserCfg, const std::shared_ptr<CRights>& pRights);
  int32_t NrUsedInstruments() const { return 1; }
  QString UsedInstType(int32_t pIndex) const;
  int32_t SetInstrument(int32_t pIndex, const std::shared_ptr<CInstInfo>& pInstInfo);
  void LocalizeControl();
  int32_t UpdateConfigDisplay();
  void ClearMethod();
  int32_t LoadMethod(const std::shared_ptr<CMethAcquis>& pMethod);
  int32_t UpdateMethod(const std::shared_ptr<CMethAcquis>& pMethod);
  int32_t InitMeasurement(const std::shared_ptr<CMethAcquis>& pMethod, const std::shared_ptr<CAcqData>& pAcqData);
  int32_t ExitMeasurement(const std::shared_ptr<CMethAcquis>& pMethod);
  int32_t MeasureSample(const std::shared_ptr<CMethAcquis>& pMethod, int32_t pResType, int32_t pSampleNo,
                        const std::shared_ptr<CParamSet>& pSampleInfo);
  int32_t MeasureSetup(int32_t pResType, int32_t pSampleNo, const std::shared_ptr<CParamSet>& pSampleInfo,
                       int32_t& pSetupIdx);
  bool CorrectionRequired(const std::shared_ptr<CMethAcquis>& pMethod, const std::shared_ptr<CAcqData>& pData);
  int32_t MeasureCorrection(const std::shared_ptr<CMethAcquis>& pMethod, const std::shared_ptr<CAcqData>& pData);
  void ClearAcqData();
  int32_t LoadAcqData(const std::shared_ptr<CAcqData>& pData);
  void GetSelectedCurves(const std::shared_ptr<CKeyedList>& pInfo, const std::shared_ptr<CKeyedList>& pCurve);
  // What one hand-off of the selected curves reads once for all items: the
  // names selected in the graph, and the curves of every item of a kind,
  // in one walk over the points, once one of them is asked for. Thousands
  // of items with their curves selected would otherwise walk the selection
  // and the points once an item.
  class CSelectedCurves {
   public:
    // Raises 424 without a graph.
    CSelectedCurves(const KVGraph* pGraph, const CAcqData& pData);
    // Whether the selection holds a curve of this name (letter case
    // ignored).
    bool Holds(const QString& pName) const;
    // The curve of item pIndex of the kind, as CAcqData::Curve gives it.
    void Curve(int32_t pResType, int32_t pIndex, CVector& pX, CVector& pY) const;

   private:
    const CAcqData& mData;
    // The names selected, under their case-folded form.
    QHash<QString, QStringList> mNames;
    // Each kind's curves, once read.
    mutable std::vector<CVector> mCurves[2];
    mutable bool mRead[2] = {false, false};
  };
  // Adds the item's information and curve to the lists when its curve is
  // selected in the graph: both or, on a failure, neither, so that the
  // host, which pairs the two lists by position, never pairs the wrong
  // ones. Raises the failure. Not part of the host contract.
  virtual void ExportSelectedCurve(const QString& pItemID, int32_t pResType, int32_t pIndex,
                                   const CSelectedCurves& pSelected, CKeyedList& pInfo, CKeyedList& pCurve);
  void HandleMenuCommand(const QString& pType, QString& pCommand);
  int32_t Terminate();
  void ReleaseExtender();

  // --- state, for the module and for looking at it -------------------------
  bool MayEditMethods() const { return mMayEditMethods; }
  bool PrefixNames() const { return mPrefixNames; }
  bool GraphShown() const { return mGraphShown; }
  bool DetailsShown() const { return mDetailsShown; }
  // Height kept below the result area for the setup and details panels,
  // twips.
  int32_t SetupAreaHeight() const { return mSetupAreaHeight; }
  bool AutoLamp() const { return mAutoLamp; }
  QString MethodName() const { return mMethodName; }
  std::shared_ptr<CZOLKProxy> Proxy() const { return mProxy; }
  std::shared_ptr<CInstInfo> InstInfo() const { return mInstInfo; }
  std::shared_ptr<CSetupDesc> SetupDesc() const { return mSetupDesc; }
  std::shared_ptr<CParamSet> Identity() const { return mIdentity; }
  std::shared_ptr<CAcqData> AcqData() const { return mAcqData; }
  CMethodEntries& MethodEntries() { return mMethodEntries; }

  QFrame* PgSetup() const { return mPgSetup; }
  QFrame* PnlResult() const { return mPnlResult; }
  QFrame* PnlSetup() const { return mPnlSetup; }
  QFrame* PnlInst() const { return mPnlInst; }
  KVSpread* Spread() const { return mSpread; }
  KVGraph* Graph() const { return mGraph; }
  KVPicButton* ShowDetailsButton() const { return mShowDetails; }
  KVPicButton* HideDetailsButton() const { return mHideDetails; }
  QMenu* PopupMenu() const { return mPopup; }
  QAction* CopyMethodAction() const { return mCopyMethod; }
  // The instrument panel's own members; nullptr when it could not be made.
  CAutoObject* Panel() const;
  CAxControl* PanelControl() const;
  // The panel's setup (its SetupRef); 424 without a panel.
  std::shared_ptr<CParamSet> PanelSetup() const;
  // The panel's setup as a method stores it; refused with
  // NoInstSetupError while the panel has none (the instrument gave no setup
  // description: it could not be made or did not answer), so that no
  // method is written without its wavelengths, slits and gain.
  std::shared_ptr<CParamSet> InstrumentSetup() const;
  static int32_t NoInstSetupError();
  // An entry of the setup panel by its name; nullptr when there is none.
  KVEntry* Entry(const QString& pName) const;
  // A child's place as the frame keeps it, twips.
  QRect TwipsRect(const QWidget* pWidget) const;

  // --- the setup page's actions, as the user's gestures call them ----------
  void ShowDetails();
  void HideDetails();
  void SwitchToTable();
  void SwitchToGraph();
  // The table as text where the user says: 0, also when the user
  // cancelled, or the save's failure.
  int32_t SaveTable();
  void CopyMethod();
  // Lays the page out for the control's present size.
  void LayOut();

 protected:
  CAcqModuleBase(const SAcqModuleTraits& pTraits, QWidget* pParent);

  // --- hooks of the module ---------------------------------------------------
  // The module's entries on the setup panel (AddEntry), with their roles
  // (SetMirrorEntry, SetGainEntry, SetAutoLampEntry) and handlers.
  virtual void CreateEntries() = 0;
  // The result table's and graph's own set-up (columns, axes).
  virtual void InitResultViews() {}
  // Binds the method entries and adds the result definitions.
  virtual void BindMethodEntries() = 0;
  virtual void SetMethodDefaults() = 0;
  // The entry ranges from the setup description; by default the mirror
  // entries take the ranges of their setup keys that the description has.
  virtual void SetEntryRanges(const CSetupDesc& pDesc);
  // Answers 0 or the error number; they raise nothing.
  virtual int32_t ValidateControls() = 0;
  virtual int32_t ControlsToMethod(CMethAcquis& pMethod) = 0;
  virtual int32_t MethodToControls(const CMethAcquis& pMethod) = 0;
  // Raises its failure.
  virtual void SetOnlineResult(CMethAcquis& pMethod) = 0;
  // Empties the result table and graph; raises its failure.
  virtual void ClearResultViews() = 0;
  // Shows the acquisition data (AcqData()) in the table and graph; 0 or
  // the error number.
  virtual int32_t ShowAcqData() = 0;
  // The X definition of an exported curve: the data's own first axis, the
  // scan that made the curves whatever the page shows now; none for data
  // without an axis.
  virtual std::shared_ptr<CParamDef> ExportXDef() const;
  // The name of an item's curve in the graph.
  virtual QString CurveName(const QString& pItemID) const;
  // An empty exported curve: the id, the module's x axis and the first
  // result channel as y axis; raises 424 without result channels.
  std::shared_ptr<CCurve> NewExportCurve(const QString& pID) const;
  // The measurement; each answers 0 or the error number.
  virtual int32_t MeasureInit(CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pAcqData) = 0;
  virtual int32_t MeasureItem(CMethAcquis& pMethod, int32_t pResType, int32_t pSampleNo,
                              const std::shared_ptr<CParamSet>& pSampleInfo) = 0;
  virtual int32_t MeasureExit(CMethAcquis& pMethod) = 0;
  // The table row under the graph's x cursor.
  virtual void SyncRowToCursor() {}
  // The panel's setup changed: by default the mirror entries that follow
  // the panel take its values, and the Gain entry its voltage.
  virtual void SetupChanged(const CParamSet& pSetup);

  // --- for the module ----------------------------------------------------------
  // A new entry on the setup panel, caption left-aligned and bold,
  // validated.
  KVEntry* AddEntry(const SEntryDesign& pDesign);
  // A child placed in twips (as designed) under pParent.
  void Place(QWidget* pWidget, int pLeft, int pTop, int pWidth, int pHeight);
  // An entry that mirrors a setup key of the panel: a change of the entry
  // shows its value in the panel; with pFollowsPanel the entry takes the
  // panel's value when the panel's setup changes.
  void SetMirrorEntry(const QString& pSetupKey, KVEntry* pEntry, bool pFollowsPanel = true);
  void SetGainEntry(KVEntry* pEntry);
  void SetAutoLampEntry(KVEntry* pEntry);
  // A change of pEntry above the value of pLimit sets it to pLimit's value
  // (an integration time that may not exceed the interval).
  void CapEntryAt(KVEntry* pEntry, KVEntry* pLimit);
  KVEntry* GainEntry() const { return mGainEntry; }
  KVEntry* AutoLampEntry() const { return mAutoLampEntry; }
  // Asks the bound method entries and then pEntries whether their values
  // hold, every one, so that each entry that does not shows its mark;
  // raises "Invalid entry detected" naming the first refused entry
  // (RefuseEntry). 424 for an entry that is not there.
  void CheckEntries(const std::vector<KVEntry*>& pEntries);
  // Marks pEntry as refused and raises pError with pName (by default the
  // entry's caption) as the error's context, so the status text says which
  // entry to mend.
  static void RefuseEntry(KVEntry& pEntry, int32_t pError, const QString& pName = QString());
  // How the status text names a refused entry: its caption, unless the
  // page shows that caption more than once.
  virtual QString RefusedEntryName(const KVEntry& pEntry) const;
  // The number pEntry holds. One that holds none (left empty, or text) is
  // refused by its name, "Invalid entry detected (End)", so the user knows
  // which entry to mend; 424 for no entry.
  double EntryNumberOf(KVEntry* pEntry) const;
  // The page's reaction to the user's edit of an entry: a failure shows
  // its text. Once a later edit goes through and the entry the text named
  // holds a number, the text is taken away again: it would stand over an
  // entry already mended.
  void ReactToEdit(const std::function<void()>& pReaction);
  // The flag auto lamp from the Auto Lamp entry: its first item.
  void TakeAutoLampFromEntry();
  // The flag auto lamp from the method's own switch (MethodAutoLamp), and
  // the Auto Lamp entry showing it: what the page and the method written
  // from it say is what the run does.
  void TakeAutoLampFromMethod(const CMethAcquis& pMethod);
  // The method's own automatic lamp switch: "On" in any letter case; a
  // method without the key runs without it.
  static bool MethodAutoLamp(const CMethAcquis& pMethod);
  // The proxy; 424 (object required) before SetInstrument.
  CZOLKProxy& InstProxy() const;
  // The acquisition data; 424 without.
  CAcqData& Data() const;
  // Takes the data a run fills without showing them.
  void KeepAcqData(const std::shared_ptr<CAcqData>& pData) { mAcqData = pData; }
  // The start every module's run shares: the instrument locked, pData kept,
  // the identity and the emission correction in the data, the status text,
  // the method's instrument setup sent (the lamp off with auto lamp).
  // Raises the first failure; the instrument then stays locked until
  // EndMeasurement.
  void BeginMeasurement(const CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pData);
  // The end of every run, whatever happened: the lamp off with auto lamp,
  // pBeforeUnlock (a module's own last step, its failure dropped), the
  // instrument unlocked. Fails never.
  void EndMeasurement(const std::function<void()>& pBeforeUnlock = {});
  // A read outside a run (a background, a G factor): the panel's setup
  // sent with the lamp as the panel says, then pReads; with auto lamp the
  // lamp goes off again whatever happened, since the setup may have
  // switched it on. A failure is shown, naming the step that failed, not
  // the lamp. Not while another command waits.
  void ReadOutsideRun(const std::function<void()>& pReads);
  // A member of the instrument panel by name; 424 without a panel.
  Variant PanelCall(const QString& pMember, Args&& pArgs = {}) const;
  void RaiseNewDataAvail();
  // A batch of the running item's points stands in the acquisition data.
  void RaisePointsStored();
  // An item's intensity column in the result table: "IntR" or "IntS" and
  // the item's number, captioned pCaption, pWidth twips wide.
  static std::shared_ptr<CParamDef> ItemColumnDef(int32_t pResType, int32_t pItemNo, const QString& pCaption);
  int AddItemColumn(int32_t pResType, int32_t pItemNo, const QString& pCaption, int pWidth);
  // What every item of a one-axis measurement starts with: its name shown
  // ("Measure sample: <name>"), its concentration handed to the simulated
  // instrument, and its column of pColumnWidth twips and its curve made.
  struct SItemViews {
    QString Name;
    int Column = 0;
    int32_t Curve = 0;
  };
  SItemViews BeginItem(int32_t pResType, int32_t pItemNo, const CParamSet& pSampleInfo, int pColumnWidth);
  // The item's values as they come: those from pFrom on into its column,
  // and its whole curve over pGrid.
  void ShowItemPoints(const SItemViews& pViews, const CVector& pGrid, const CVector& pValues, int32_t pFrom);
  // Shows the acquisition data of a module that measures along one axis:
  // the views emptied (ClearResultViews), the table's column 1 the data's
  // own grid, then per standard and per sample a curve and a column
  // ("IntR" or "IntS" and the item's number) of pColumnWidth twips. 0 or
  // the error number; what was shown before a failure stays, and the graph
  // draws again.
  int32_t ShowOneAxisData(int pColumnWidth);
  // The method's one online result: a graph titled by the localised
  // pTitleKey of the results of kind pKind ("Any", "Sample") over the
  // method's first axis and first result, with the result graph's axes.
  void SetOnlineGraph(CMethAcquis& pMethod, const QString& pTitleKey, const QString& pKind) const;
  // The graph's y axis in the method's display parameters ("YAxisMin",
  // "YAxisMax", "YAutoMax") and back; a key the method lacks leaves the
  // axis as it is.
  void StoreGraphYAxis(CMethAcquis& pMethod) const;
  void TakeGraphYAxis(const CMethAcquis& pMethod);
  // What every module's method ends with: its type, the instrument's
  // identity as its one setup list, the module's method name and its tag.
  void StampMethod(CMethAcquis& pMethod, const QString& pType, const QString& pModuleTag) const;
  // Runs pBody and drops its failure (the log of tavrix.ui says which):
  // members and handlers that end silently.
  static void Quietly(const char* pWhat, const std::function<void()>& pBody);

  void resizeEvent(QResizeEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  struct SMirror {
    QString SetupKey;
    QPointer<KVEntry> Entry;
    bool FollowsPanel = true;
  };

  void StartUp();
  void CreateSurface();
  void CreatePanel();
  void DefineContract();
  void BuildIdentity();
  // Sets a place's parts; a negative width or height is refused (false)
  // and the child keeps its size.
  bool SetTwipsTop(QWidget* pWidget, int pTop);
  bool SetTwipsWidth(QWidget* pWidget, int pWidth);
  bool SetTwipsHeight(QWidget* pWidget, int pHeight);
  void ApplyPlace(QWidget* pWidget);
  // The width in twips the page's shown entries, buttons and details need:
  // the right edge of the farthest with the entries' left margin beyond it.
  int ContentWidthTwips() const;
  void RaiseViewEvents();
  void OnMirrorChanged(const SMirror& pMirror);
  void OnGainChosen();
  void OnAutoLampChosen();
  void OnPanelEvent(const QString& pName);

  SAcqModuleTraits mTraits;
  std::shared_ptr<CZOLKProxy> mProxy;
  std::shared_ptr<CInstInfo> mInstInfo;
  std::shared_ptr<CSetupDesc> mSetupDesc;
  std::shared_ptr<CParamSet> mIdentity;
  std::shared_ptr<CAcqData> mAcqData;
  QString mMethodName;
  bool mMayEditMethods = false;
  bool mPrefixNames = false;
  bool mGraphShown = true;
  bool mDetailsShown = false;
  bool mAutoLamp = true;
  int32_t mSetupAreaHeight = 0;
  // Set while LayOut places the page: the places it changes itself do not
  // ask for another.
  bool mLayingOut = false;
  // Set once ReleaseExtender ran: the children's notices no longer reach
  // the module.
  bool mReleased = false;
  // The failure an edit showed last (its CAppServices::PanelMark, 0 for
  // none) and the entry it named (none for a failure that names no entry),
  // until it is mended.
  int64_t mEditFailureShown = 0;
  QPointer<KVEntry> mEditFailureEntry;
  // The entry EntryNumberOf refused last.
  mutable QPointer<KVEntry> mRefusedEntry;
  CMethodEntries mMethodEntries;

  // Holds the page: a control narrower than the page's entries and details
  // scrolls it sideways instead of cutting them off.
  QScrollArea* mPageScroll = nullptr;
  QFrame* mPgSetup = nullptr;
  QFrame* mPnlResult = nullptr;
  QFrame* mPnlSetup = nullptr;
  QFrame* mPnlInst = nullptr;
  KVSpread* mSpread = nullptr;
  KVGraph* mGraph = nullptr;
  KVPicButton* mShowDetails = nullptr;
  KVPicButton* mHideDetails = nullptr;
  QMenu* mPopup = nullptr;
  QAction* mCopyMethod = nullptr;
  QPointer<CExtender> mPanel;
  std::vector<SMirror> mMirrors;
  QPointer<KVEntry> mGainEntry;
  QPointer<KVEntry> mAutoLampEntry;
  QHash<const QWidget*, QRect> mPlaces;
};
