/*
 * Shows per-item statistics of acquired data as a results table and as smoothed curves, on two
 * views switched by tabs. The host drives it by name through the members DefineMembers registers.
 * LoadAcqData hands over data and rebuilds the y-step list; LoadMethod, ClearMethod and
 * UpdateMethod move a CMethCalc holding channel, smoothing and y step; ReCalculate runs the
 * calculation. Edits to the three entries are written into mMethod and recalculated at once,
 * unless mShowing says the entries are being filled from the method or data. ShowResults redraws
 * table and graph from mResults and mData, and records in mCurveItems which item each graph curve
 * belongs to.
 */
#include "UCDataCalc.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "CalcStatistics.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CKeyedList.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CRights.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/CVector.h"
#include "kvcontrols/C1Tab.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"
#include "platform/PlatformErrors.h"

namespace {

const QString kModuleTag = QStringLiteral("KVCalc:1.00.00");

// A key missing from the method, or one whose stored value is not numeric, gives pDefault.
int32_t ParamOf(const CMethCalc& pMethod, const char* pKey, int32_t pDefault) {
  const Variant value = pMethod.ParamValueOf(QString::fromLatin1(pKey), Variant(pDefault));
  return value.IsNumeric() ? value.ToLong() : pDefault;
}

}  // namespace

// The results start as Calculate on empty data, which defines the columns but no rows, so the
// table shows its header before any data arrives.
UCDataCalc::UCDataCalc(QWidget* pParent)
    : CAxControl(pParent),
      mViews(new C1Tab(this)),
      mStack(new QStackedWidget(this)),
      mGraph(new KVGraph(mStack)),
      mTable(new KVSpread(mStack)),
      mChannel(new QSpinBox(this)),
      mSmoothing(new QSpinBox(this)),
      mYStepLabel(new QLabel(QStringLiteral("Y Step"), this)),
      mYStep(new QComboBox(this)),
      mMethod(std::make_shared<CMethCalc>()),
      mResults(KVCalc::Calculate(CAcqData(), 1, 1, 1)) {
  setObjectName(QStringLiteral("UCDataCalc"));
  auto* column = new QVBoxLayout(this);
  auto* entries = new QHBoxLayout;
  auto* channelLabel = new QLabel(QStringLiteral("Channel"), this);
  channelLabel->setObjectName(QStringLiteral("LblChannel"));
  auto* smoothingLabel = new QLabel(QStringLiteral("Smoothing (points)"), this);
  smoothingLabel->setObjectName(QStringLiteral("LblSmoothing"));
  mChannel->setObjectName(QStringLiteral("KVEChannel"));
  // Smoothing steps by 2 from 1, so the arrows give odd window sizes. A typed even value is taken
  // by Smooth as the next odd one.
  mChannel->setRange(1, 99);
  mSmoothing->setObjectName(QStringLiteral("KVESmoothing"));
  mSmoothing->setRange(1, 99);
  mSmoothing->setSingleStep(2);
  entries->addWidget(channelLabel);
  entries->addWidget(mChannel);
  entries->addSpacing(16);
  entries->addWidget(smoothingLabel);
  entries->addWidget(mSmoothing);
  mYStepLabel->setObjectName(QStringLiteral("LblYStep"));
  mYStep->setObjectName(QStringLiteral("KVEYStep"));
  mYStep->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  entries->addSpacing(16);
  entries->addWidget(mYStepLabel);
  entries->addWidget(mYStep);
  entries->addStretch(1);
  column->addLayout(entries);
  mViews->setObjectName(QStringLiteral("TabViews"));
  mViews->AddTab(QStringLiteral("Graph"));
  mViews->AddTab(QStringLiteral("Results"));
  column->addWidget(mViews);
  mGraph->setObjectName(QStringLiteral("KVGCalc"));
  mGraph->SetPopupCode(kGraphMenuCode);
  mGraph->SetSelectionMode(KVGraph::Selection::Multiple);
  // The intensity axis grows to the highest point and leaves room above
  // it, so the outer curves never lie on the frame.
  mGraph->SetAutoMax(2, true);
  mTable->setObjectName(QStringLiteral("KVSCalc"));
  mTable->SetPopupCode(kTableMenuCode);
  mStack->addWidget(mGraph);
  mStack->addWidget(mTable);
  column->addWidget(mStack, 1);

  // Tab position 0 or 1 is also the stack index of graph or table. The view events then tell the
  // host which menu applies.
  connect(mViews, &C1Tab::CurrTabChanged, this, [this](int pPos) {
    mStack->setCurrentIndex(pPos);
    RaiseViewEvents();
  });
  // Every entry edit goes through OnParameterEdited, which ignores the signals that arrive while
  // mShowing is set.
  connect(mChannel, &QSpinBox::valueChanged, this, [this] { OnParameterEdited(); });
  connect(mSmoothing, &QSpinBox::valueChanged, this, [this] { OnParameterEdited(); });
  connect(mYStep, &QComboBox::currentIndexChanged, this, [this] { OnParameterEdited(); });
  // The grid and the graph ask their host to answer their set-up and
  // view requests.
  connect(mGraph, &KVGraph::RequestA, mGraph, &KVGraph::AnswerRequestA);
  connect(mGraph, &KVGraph::RequestB, mGraph, &KVGraph::AnswerRequestB);
  // These requests go through ShowView, which switches the tab and, through CurrTabChanged, the
  // stack as well.
  connect(mGraph, &KVGraph::ShowTableRequested, this, [this] { ShowView(2); });
  connect(mTable, &KVSpread::Request, mTable, &KVSpread::AnswerRequest);
  connect(mTable, &KVSpread::ShowGraphRequested, this, [this] { ShowView(1); });

  // The table first gets its columns from the empty results, and the y-step list is hidden while
  // there is no data. The entries then show the method's defaults with mShowing set, so nothing is
  // written back.
  mMethod->SetModuleTag(kModuleTag);
  ShowResults();
  ShowYSteps();
  ShowMethod();
  DefineMembers();
}

UCDataCalc::~UCDataCalc() = default;

// View 1 is the graph and view 2 the table, one above the stack index.
int32_t UCDataCalc::ShownView() const { return mStack->currentIndex() + 1; }

// Any other view number is ignored.
void UCDataCalc::ShowView(int32_t pView) {
  if (pView < 1 || pView > 2) return;
  mViews->SetCurrTab(pView - 1);
}

// Whichever view is not shown receives menu code 0.
void UCDataCalc::RaiseViewEvents() {
  const bool graph = ShownView() == 1;
  RaiseEvent(QStringLiteral("GraphSelected"), Args{Variant(graph ? kGraphMenuCode : 0)});
  RaiseEvent(QStringLiteral("SpreadSelected"), Args{Variant(graph ? 0 : kTableMenuCode)});
}

// Entries are editable only with the edit right granted in SetupModule and while DisplayPage has
// not locked the page.
void UCDataCalc::UpdateEntries() {
  mChannel->setEnabled(mMayEdit && !mLocked);
  mSmoothing->setEnabled(mMayEdit && !mLocked);
  mYStep->setEnabled(mMayEdit && !mLocked);
}

// mShowing stops the valueChanged signals from setValue writing back into the method or
// recalculating. It is reset to false afterwards, not to its earlier value.
void UCDataCalc::ShowMethod() {
  mShowing = true;
  mChannel->setValue(ParamOf(*mMethod, kChannelKey, 1));
  mSmoothing->setValue(ParamOf(*mMethod, kSmoothingKey, 1));
  SelectYStep();
  mShowing = false;
}

// Saves and restores mShowing, so it also works when called while mShowing is already set.
// Clearing and refilling the list fires currentIndexChanged, which must not write a y step. With
// maps there is one item per point of axis 2: the value formatted for display, then a space and
// the axis unit. Without maps the label and the list are hidden.
void UCDataCalc::ShowYSteps() {
  const bool showing = mShowing;
  mShowing = true;
  mYStep->clear();
  const bool maps = mData && KVCalc::HoldsMaps(*mData);
  if (maps) {
    const auto axis = mData->AxisDef(2, 1);
    const QString unit = axis ? QLatin1Char(' ') + axis->Unit() : QString();
    for (int32_t i = 1; i <= mData->PointCount(2); ++i)
      mYStep->addItem(CConvert::FormatDouble(mData->AxisValue(2, 1, i), QString(), CConvert::kDisplayForm) + unit);
  }
  mYStepLabel->setVisible(maps);
  mYStep->setVisible(maps);
  SelectYStep();
  mShowing = showing;
}

void UCDataCalc::SelectYStep() {
  // A step the maps do not have shows none; its results are not calculated.
  const int32_t step = ParamOf(*mMethod, kYStepKey, 1);
  mYStep->setCurrentIndex(step >= 1 && step <= mYStep->count() ? step - 1 : -1);
}

// Writes all three entries into the method. The y step is written only when one is selected, so a
// stored step that the list does not offer is kept.
void UCDataCalc::OnParameterEdited() {
  if (mShowing) return;
  mMethod->SetParamValueOf(QString::fromLatin1(kChannelKey), 3, Variant(int32_t(mChannel->value())));
  mMethod->SetParamValueOf(QString::fromLatin1(kSmoothingKey), 3, Variant(int32_t(mSmoothing->value())));
  if (mYStep->currentIndex() >= 0)
    mMethod->SetParamValueOf(QString::fromLatin1(kYStepKey), 3, Variant(int32_t(mYStep->currentIndex() + 1)));
  // A channel the data do not have leaves the results as they were.
  if (Recalculate() == 0) RaiseEvent(QStringLiteral("NewDataAvail"));
}

// Without data, an empty CAcqData is calculated, giving columns but no rows. An error thrown by
// Calculate or ShowResults is returned as its number instead of propagating, and a failing
// Calculate leaves mResults as it was.
int32_t UCDataCalc::Recalculate() {
  try {
    const CAcqData empty;
    mResults = KVCalc::Calculate(mData ? *mData : empty, ParamOf(*mMethod, kChannelKey, 1),
                                 ParamOf(*mMethod, kSmoothingKey, 1), ParamOf(*mMethod, kYStepKey, 1));
    ShowResults();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

// The graph gets one curve per results row, in row order, so curve n belongs to mCurveItems[n −
// 1]. Each curve is drawn with the same smoothing the statistics used.
void UCDataCalc::ShowResults() {
  mTable->Clear();
  for (int32_t col = 1; col <= mResults->ColCount(); ++col) mTable->AddColumn(mResults->ColDef(col), 0);
  mTable->SetNrRows(mResults->RowCount());
  for (int32_t row = 1; row <= mResults->RowCount(); ++row)
    for (int32_t col = 1; col <= mResults->ColCount(); ++col) mTable->SetCell(col, row, mResults->Value(col, row));
  // Each column as wide as its caption or its widest value: a caption such
  // as "Position of Maximum" is not cut to what a default width holds.
  mTable->AnswerRequest();

  mGraph->SetRedraw(false);
  mGraph->Clear();
  mCurveItems.clear();
  const int32_t channel = ParamOf(*mMethod, kChannelKey, 1);
  const int32_t smoothing = ParamOf(*mMethod, kSmoothingKey, 1);
  const int32_t yStep = ParamOf(*mMethod, kYStepKey, 1);
  // Each kind's curves are read once, in one walk over the points.
  struct SKindCurves {
    bool Read = false;
    CVector X;
    std::vector<CVector> Y;
  } kinds[2];
  CVector x;
  for (int32_t row = 1; mData && row <= mResults->RowCount(); ++row) {
    const bool standard = mResults->Value(KVCalc::ColType, row).ToString() == QLatin1String("Standard");
    const int32_t resType = standard ? CAcqData::ResStandard : CAcqData::ResSample;
    const int32_t item = mResults->Value(KVCalc::ColItem, row).ToLong();
    SKindCurves& curves = kinds[standard ? 0 : 1];
    if (!curves.Read) KVCalc::ItemCurves(*mData, resType, channel, yStep, curves.X, curves.Y);
    curves.Read = true;
    // The item number read back from the table must lie within the kind's curves.
    KvCheckIndex(item, static_cast<int32_t>(curves.Y.size()));
    const CVector& y = curves.Y[static_cast<size_t>(item - 1)];
    // Curves of one length share their X.
    if (x.Count() != y.Count()) KVCalc::ItemCurveX(curves.X, y, x);
    const int curve = mGraph->AddCurve(mResults->Value(KVCalc::ColSampleID, row).ToString());
    mGraph->SetCurveData(curve, x.Values(), KVCalc::Smooth(y.Values(), smoothing));
    mCurveItems.emplace_back(resType, item);
  }
  // The x axis spans the data shown; the intensity axis runs from 0 to its
  // automatic maximum. Readings less a background larger than they were lie
  // below 0: the axis then starts below the lowest point, with the room
  // the automatic maximum leaves above the highest, so that no curve is
  // drawn outside the frame.
  QString scaleX = QStringLiteral("AutoScaleX");
  mGraph->DoCommand(scaleX);
  double lowest = 0;
  double highest = 0;
  double bottom = 0;
  // For example, lowest −10 and highest 90 give span 100 and bottom −10 − 100 · kAutoMaxHeadroom.
  // When all points are equal and negative, say −5, the span is 5. With no extent, or nothing
  // below 0, the axis starts at 0.
  if (mGraph->Data().DataExtent(2, lowest, highest) && lowest < 0) {
    const double span = highest > lowest ? highest - lowest : -lowest;
    bottom = lowest - span * KVGraphData::kAutoMaxHeadroom;
  }
  mGraph->SetAxisMin(2, bottom);
  mGraph->SetRedraw(true);
}

// Registers the members the host calls by name; each handler answers with a Variant.
void UCDataCalc::DefineMembers() {
  DefineMethod(QStringLiteral("SetupModule"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      const auto rights = ArgAt(pArgs, 1).ToObjectAs<CRights>();
      // The edit right needs a rights object granting Create on CProcess; without one the entries
      // stay disabled.
      mMayEdit = rights && rights->HasRight(QStringLiteral("CProcess"), QStringLiteral("Create"));
      UpdateEntries();
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("LocalizeControl"), [this](Args&) {
    CLocalizer::LocalizeControl(this, QStringLiteral("UCDataCalc"));
    return Variant();
  });
  DefineMethod(QStringLiteral("DisplayPage"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      // Argument 1 is the lock flag. The view events are raised again so the host's menus match
      // the view shown.
      mLocked = ArgAt(pArgs, 1).ToBool();
      UpdateEntries();
      RaiseViewEvents();
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("HandleMenuCommand"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      const QString type = ArgAt(pArgs, 0).ToString();
      QString command = ArgAt(pArgs, 1).ToString();
      // The target is matched case-insensitively, and any other type runs no command.
      if (type.compare(QLatin1String("Graph"), Qt::CaseInsensitive) == 0) mGraph->DoCommand(command);
      if (type.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0) mTable->DoCommand(command);
      return Variant();
    });
  });
  DefineMethod(QStringLiteral("Terminate"), [](Args&) { return Variant(int32_t(0)); });
  DefineMethod(QStringLiteral("ReleaseExtender"), [](Args&) { return Variant(); });

  // Creates a fresh method with the module tag and a localized name. The entries show its
  // defaults, and the results are not recalculated.
  DefineMethod(QStringLiteral("ClearMethod"), [this](Args&) {
    mMethod = std::make_shared<CMethCalc>();
    mMethod->SetModuleTag(kModuleTag);
    mMethod->SetName(CLocalizer::GetText(QStringLiteral("New Calculation"), QString()));
    ShowMethod();
    return Variant(int32_t(0));
  });
  // Anything other than a CMethCalc is reported as a type mismatch.
  DefineMethod(QStringLiteral("LoadMethod"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      const auto method = ArgAt(pArgs, 0).ToObjectAs<CMethCalc>();
      if (!method) CErrorService::Check(PlatformError::TypeMismatch);
      // A copy: the module's edits reach the caller's method only when
      // asked for them (UpdateMethod).
      mMethod = std::static_pointer_cast<CMethCalc>(method->CloneRecord());
      // Only the entries change here; the results wait for ReCalculate.
      ShowMethod();
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("UpdateMethod"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      const auto method = ArgAt(pArgs, 0).ToObjectAs<CMethCalc>();
      if (!method) CErrorService::Check(PlatformError::TypeMismatch);
      // The caller's method is overwritten from mMethod.
      method->CopyFrom(*mMethod);
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("SetupFromAcquisMethod"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      // The x axis is the acquisition's scan axis.
      const auto method = ArgAt(pArgs, 0).ToObjectAs<CMethAcquis>();
      // Only the graph's x caption and unit are taken, and only when the method has a first axis
      // with at least one sub-axis. Any other argument still answers 0.
      if (method && method->AxisCount() >= 1 && method->SubAxisCount(1) >= 1) {
        const auto axis = method->AxisDef(1, 1);
        if (axis) {
          mGraph->SetAxisCaption(1, axis->Caption());
          mGraph->SetAxisUnit(1, axis->Unit());
        }
      }
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("LoadAcqData"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      // The data are stored and the y-step list rebuilt, but no results are calculated until
      // ReCalculate.
      mData = ArgAt(pArgs, 0).ToObjectAs<CAcqData>();
      if (!mData) CErrorService::Check(PlatformError::TypeMismatch);
      ShowYSteps();
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("ReCalculate"), [this](Args&) { return Variant(Recalculate()); });
  // Returns a reference to the current result set, which the next successful calculation replaces.
  DefineProperty(QStringLiteral("DataRef"), [this](Args&) { return Variant(Variant::ObjectRef(mResults)); });
  // Dropping the data hides the y-step list. Recalculating on empty data then leaves only the
  // column headers and an empty graph.
  DefineMethod(QStringLiteral("ClearResults"), [this](Args&) {
    mData.reset();
    ShowYSteps();
    Recalculate();
    return Variant();
  });
  // For each selected curve, adds under its item number the item's info and a new curve carrying
  // the graph's X and smoothed Y as drawn. mCurveItems gives the kind and item of curve i + 1.
  DefineMethod(QStringLiteral("GetSelectedCurves"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      const auto infos = ArgAt(pArgs, 0).ToObjectAs<CKeyedList>();
      const auto curves = ArgAt(pArgs, 1).ToObjectAs<CKeyedList>();
      // Missing lists or no data add nothing.
      if (!infos || !curves || !mData) return Variant();
      for (size_t i = 0; i < mCurveItems.size(); ++i) {
        const int curve = static_cast<int>(i) + 1;
        if (!mGraph->Data().IsSelected(curve)) continue;
        const auto [resType, item] = mCurveItems[i];
        const QString key = QString::number(item);
        auto picked = std::make_shared<CCurve>();
        picked->SetID(mGraph->CurveID(curve));
        picked->X()->SetValues(mGraph->Data().Curve(curve).X);
        picked->Y()->SetValues(mGraph->Data().Curve(curve).Y);
        // Info and curve under the same key, so their entries pair up.
        infos->Add(key, Variant(Variant::ObjectRef(mData->ItemInfo(resType, item))));
        curves->Add(key, Variant(Variant::ObjectRef(picked)));
      }
      return Variant();
    });
  });
}
