// The sample preparation module's surface, its children, the method and
// result members, the position synchronisation and the members by name.
#include "UCSamplePrep.h"

#include <algorithm>
#include <functional>
#include <vector>
#include <QHash>
#include <QLabel>
#include <QResizeEvent>

#include "ModMain.h"
#include "SamplePrepFct.h"
#include "UCSampleList.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CRights.h"
#include "kvbase/CStringList.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/KvMemberTable.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"
#include "platform/ProgIdRegistry.h"
#include "platform/UserPrompt.h"
#include "holders/CHolder.h"
#include "holders/HolderDefinitionKeys.h"

namespace {
// The words a method stores, by mode.
const QString kCalibWords = QStringLiteral("{None;Blank;References}");
const QString kStartWords = QStringLiteral("{Keyboard;Trigger;File}");
const QString kCalibKey = QStringLiteral("CalibType");
const QString kStartKey = QStringLiteral("StartOn");
// Design size and places, twips.
constexpr int kDesignWidth = 12720;
constexpr int kDesignHeight = 9570;
constexpr int kButtonMargin = 90;
constexpr int kSplitterMargin = 1000;
// The fixed line runs through the middle of the splitter's band (60 twips
// high), so that it parts the sampler from the list at whatever height the
// sampler asks for: 1030 under a sampler of the default 1000.
constexpr int kFixedSplitterOffset = 30;

int32_t StatusOf(const Variant& pAnswer) { return pAnswer.IsEmpty() ? 0 : pAnswer.ToLong(); }

// A call that must answer 0: anything else ends the member with it.
void Enforce(const Variant& pAnswer) { CErrorService::Check(StatusOf(pAnswer)); }

// The mode a method's word stands for; a word outside the list loads as
// the default.
int32_t ModeOf(const Variant& pWord, const QString& pWords, int32_t pDefault) {
  const int32_t mode = CStringUtil::IndexOfItem(pWord.ToString(), pWords);
  return mode > 0 ? mode : pDefault;
}

Variant ObjArg(const std::shared_ptr<CAutoObject>& pObject) { return KvObjectArg(pObject); }
}  // namespace

const QString UCSamplePrep::kProgID = QStringLiteral("ZOLKSamplePrep.UCSamplePrep");

void UCSamplePrep::Register(CProgIdRegistry& pRegistry) {
  pRegistry.RegisterControl(kProgID, [](QWidget* pParent) -> CAxControl* { return new UCSamplePrep(pParent); });
}

UCSamplePrep::UCSamplePrep(QWidget* pParent)
    : CAxControl(pParent),
      mCalibType(new KVEntry(this)),
      mStartOn(new KVEntry(this)),
      mDelExcluded(new KVButton(this)),
      mImport(new KVButton(this)),
      mExport(new KVButton(this)),
      mLinSplitter(new CSeparatorLine(QStringLiteral("LinSplitter"), 3, ActiveCaptionColour(), this)),
      mImgSplitter(new CSplitterBar(QStringLiteral("ImgSplitter"), this)) {
  setObjectName(QStringLiteral("UCSamplePrep"));
  BuildSurface();
  DefineMembers();
  mCalibMode = 1;
  mCalibType->SetID(kCalibKey);
  mList = AddChild(QStringLiteral("UCList"), ModMain::SampleListProgID());
  mPlaces.Set(mList->Control(), 0, mPlaces.Top(mImgSplitter) + 60, kDesignWidth, kDesignHeight);
  mList->SetVisible(true);
  mSamplesDeleted = false;
  LayOut();
}

UCSamplePrep::~UCSamplePrep() = default;

void UCSamplePrep::BuildSurface() {
  SetBackColour(this, kSamplePrepBackColour);
  setFont(DesignFont(9));
  const QFont bold = DesignFont(9, true);
  struct SEntry {
    KVEntry* Entry;
    const char* Name;
    const char* Caption;
    const char* Items;
    int Top;
  };
  for (const SEntry& e : {SEntry{mCalibType, "KVECalibType", "Calibration", "{None;Blank;References}", 90},
                          SEntry{mStartOn, "KVEStartOn", "Start on", "{Keyboard Start;Remote Start;Sample Info File}", 540}}) {
    e.Entry->setObjectName(QString::fromLatin1(e.Name));
    e.Entry->SetCaption(QString::fromLatin1(e.Caption));
    if (auto* label = e.Entry->findChild<QLabel*>()) label->setFont(bold);
    e.Entry->SetLabelWidth(1100);
    e.Entry->SetDataType(KVEntry::TypeText);
    e.Entry->SetCtrlType(KVEntry::CtrlChoiceList);
    e.Entry->SetRange(QString::fromLatin1(e.Items));
    e.Entry->SetValidate(true);
    // Wider than the design's 2685 twips: its list field held "Sample Info
    // File" only in the design's narrower font.
    mPlaces.Set(e.Entry, 90, e.Top, 3045, 345);
  }
  connect(mCalibType, &KVEntry::ItemChosen, this, &UCSamplePrep::CalibEntryChanged);
  connect(mStartOn, &KVEntry::ItemChosen, this, &UCSamplePrep::StartEntryChanged);
  struct SButton {
    KVButton* Button;
    const char* Name;
    const char* Caption;
    int Left;
    int Top;
    const char* Event;
  };
  for (const SButton& b :
       {SButton{mDelExcluded, "KVBDelExcluded", "Delete Excluded", 8670, 90, "DeleteExcludedSamples"},
        SButton{mImport, "KVBImport", "Load Sample Info", 10500, 90, "ImportSampleInfo"},
        SButton{mExport, "KVBExport", "Save Sample Info", 10500, 480, "ExportSampleInfo"}}) {
    b.Button->setObjectName(QString::fromLatin1(b.Name));
    b.Button->SetCaption(QString::fromLatin1(b.Caption));
    mPlaces.Set(b.Button, b.Left, b.Top, 1815, 375);
    const QString event = QString::fromLatin1(b.Event);
    connect(b.Button, &KVButton::Clicked, this, [this, event] { RaiseButtonEvent(event); });
  }
  mDelExcluded->setToolTip(QStringLiteral("Deletes excluded samples from raw data"));
  mDelExcluded->hide();
  mLinSplitter->PlaceAt(mPlaces, 0, 12300, 5760);
  mPlaces.Set(mImgSplitter, -60, 5640, 12375, 60);
  connect(mImgSplitter, &CSplitterBar::Moved, this, &UCSamplePrep::DragSplitter);
  resize(CTwips::ToPixelsX(kDesignWidth), CTwips::ToPixelsY(kDesignHeight));
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

CExtender* UCSamplePrep::AddChild(const QString& pName, const QString& pProgID) {
  CAxControl* control = CProgIdRegistry::Instance().CreateControl(pProgID, this);
  auto* extender = new CExtender(pName, control, this);
  const bool isList = pName == QStringLiteral("UCList");
  extender->SetEventHandler([this, isList](CExtender&, const QString& pEvent, Args& pArgs) {
    if (isList)
      OnListEvent(pEvent, pArgs);
    else
      OnSamplerEvent(pEvent);
  });
  return extender;
}

void UCSamplePrep::RemoveChild(QPointer<CExtender>& pChild) {
  if (!pChild) return;
  CExtender* child = pChild.data();
  pChild.clear();
  child->Release();
  child->deleteLater();
}

UCSampleList* UCSamplePrep::List() const {
  return mList ? dynamic_cast<UCSampleList*>(mList->Control()) : nullptr;
}

CAxControl* UCSamplePrep::Sampler() const { return mSampler ? mSampler->Control() : nullptr; }

CAutoObject& UCSamplePrep::ListObject() const {
  if (!mList || !mList->Object()) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return *mList->Object();
}

CAutoObject& UCSamplePrep::SamplerObject() const {
  if (!mSampler || !mSampler->Object()) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return *mSampler->Object();
}

Variant UCSamplePrep::ListCall(const QString& pMember, Args&& pArgs) const { return ListObject().Call(pMember, pArgs); }

Variant UCSamplePrep::SamplerCall(const QString& pMember, Args&& pArgs) const {
  return SamplerObject().Call(pMember, pArgs);
}

Variant UCSamplePrep::SamplerGet(const QString& pMember, Args&& pArgs) const {
  return SamplerObject().Get(pMember, std::move(pArgs));
}

bool UCSamplePrep::SamplerPrompts() const { return SamplerGet(QStringLiteral("PromptForSampleInfo")).ToBool(); }

void UCSamplePrep::OnListEvent(const QString& pName, Args& pArgs) {
  if (pName.compare(QStringLiteral("SpreadSelected"), Qt::CaseInsensitive) != 0) return;
  RaiseEvent(QStringLiteral("SpreadSelected"), Args{pArgs.empty() ? Variant(int32_t(0)) : pArgs[0]});
}

void UCSamplePrep::OnSamplerEvent(const QString& pName) {
  try {
    if (pName.compare(QStringLiteral("BlankChanged"), Qt::CaseInsensitive) == 0) {
      ListCall(QStringLiteral("SetBlankPosition"), Args{SamplerGet(QStringLiteral("BlankPosID"))});
    } else if (pName.compare(QStringLiteral("StdsChanged"), Qt::CaseInsensitive) == 0) {
      auto ids = std::make_shared<CStringList>();
      SamplerCall(QStringLiteral("GetStdPositions"), Args{ObjArg(ids)});
      ListCall(QStringLiteral("SetStdPositions"), Args{ObjArg(ids)});
    } else if (pName.compare(QStringLiteral("SamplesChanged"), Qt::CaseInsensitive) == 0) {
      auto ids = std::make_shared<CStringList>();
      SamplerCall(QStringLiteral("GetSamplePositions"), Args{ObjArg(ids)});
      ListCall(QStringLiteral("SetSamplePositions"), Args{ObjArg(ids)});
    }
  } catch (const KvError& error) {
    CUserPrompt::MsgBox(QString::number(error.Number()) + QStringLiteral(": ") + CErrorService::ErrorText(error.Number()),
                        MsgButtons::OKOnly, MsgIcon::None, QString(), this);
  }
}

void UCSamplePrep::RaiseButtonEvent(const QString& pName) {
  // The buttons start commands on the list and the result: none while the
  // page is locked (a run measures into that result) or another command
  // waits, and deleting raw data only with the right to create methods.
  // The host checks again when it runs the command.
  const bool deletes = pName == QStringLiteral("DeleteExcludedSamples");
  if (mLocked || (deletes && !mMayCreate) || CBusyGuard::RefuseCommand()) return;
  try {
    RaiseEvent(pName);
  } catch (const KvError&) {
    // The host's failure is its own.
  }
  if (deletes) mSamplesDeleted = true;
}

// ---------------------------------------------------------------------------
// Set-up and display
// ---------------------------------------------------------------------------

int32_t UCSamplePrep::SetupModule(const CRights* pRights) {
  try {
    mMayCreate = pRights && pRights->HasRight(QStringLiteral("CProcess"), QStringLiteral("Create"));
    mCalibType->setVisible(mMayCreate);
    mStartOn->setVisible(mMayCreate);
    mDelExcluded->setVisible(mMayCreate && mResultView);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCSamplePrep::DisplayPage(int32_t, bool pLocked) {
  mLocked = pLocked;
  mCalibType->SetLocked(pLocked);
  mStartOn->SetLocked(pLocked);
  for (KVButton* button : {mDelExcluded, mImport, mExport}) button->setEnabled(!pLocked);
  ListCall(QStringLiteral("Display"), Args{Variant(pLocked)});
  SamplerCall(QStringLiteral("Display"), Args{Variant(pLocked)});
}

int32_t UCSamplePrep::SetInstrument(int32_t pIndex, std::shared_ptr<CInstInfo> pInstInfo) {
  if (pIndex != 1) return 0;
  try {
    mInstInfo = std::move(pInstInfo);
    ModMain::CreateInstrumentProxy();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCSamplePrep::LocalizeControl() {
  bool found = false;
  SamplePrepFct::Trapped([&] { found = CLocalizer::LocalizeControl(this, QStringLiteral("UCSamplePrep")); });
  if (!found) return;
  SamplePrepFct::Trapped([&] { ListCall(QStringLiteral("LocalizeControl")); });
}

int32_t UCSamplePrep::UpdateConfigDisplay() {
  SamplePrepFct::Trapped([&] {
    if (!mSampler) return;
    SamplePrepFct::Trapped([&] { SamplerCall(QStringLiteral("Terminate")); });
    SamplePrepFct::Trapped([&] { SamplerCall(QStringLiteral("ReleaseExtender")); });
    RemoveChild(mSampler);
  });
  QString sampleAcc;
  SamplePrepFct::Trapped([&] {
    if (mInstInfo) sampleAcc = mInstInfo->Prop(QStringLiteral("SampleAcc")).ToString();
    mSampler = AddChild(QStringLiteral("UCSampler"), ModMain::SamplerProgID(sampleAcc));
    mPlaces.Set(mSampler->Control(), 90, 60, CTwipsPlaces::WidthOf(mSampler->Control()),
                CTwipsPlaces::HeightOf(mSampler->Control()));
  });
  SamplePrepFct::Trapped([&] { SamplerCall(QStringLiteral("LocalizeControl")); });
  SamplePrepFct::Trapped([&] { SamplerCall(QStringLiteral("SetupRights"), Args{Variant(mMayCreate)}); });
  // Only the cell holder takes the accessory text.
  SamplePrepFct::Trapped([&] { SamplerCall(QStringLiteral("SetConfig"), Args{Variant(sampleAcc)}); });
  SamplePrepFct::Trapped([&] { ListCall(QStringLiteral("SetupRights"), Args{Variant(mMayCreate)}); });
  SamplePrepFct::Trapped([&] { mPlaces.SetTop(mImgSplitter, SamplerGet(QStringLiteral("DefaultHeight")).ToLong()); });
  SamplePrepFct::Trapped([&] {
    mLinSplitter->PlaceAt(mPlaces, 0, CTwipsPlaces::WidthOf(this), mPlaces.Top(mImgSplitter) + kFixedSplitterOffset);
  });
  SamplePrepFct::Trapped([&] {
    const bool multi = SamplerGet(QStringLiteral("HasMultiPos")).ToBool();
    mImgSplitter->setVisible(multi);
    mLinSplitter->setVisible(!multi);
  });
  SamplePrepFct::Trapped([&] { ClearMethod(); });
  SamplePrepFct::Trapped([&] {
    if (mSampler) mSampler->SetVisible(true);
  });
  // The sampler's area starts at the control's left edge and leaves the
  // room of the two entries free; made last, it would cover them.
  for (QWidget* own : std::initializer_list<QWidget*>{mCalibType, mStartOn, mDelExcluded, mImport, mExport})
    own->raise();
  LayOut();
  return 0;
}

int32_t UCSamplePrep::HandleMenuCommand(const QString& pType, const QString& pCommand) {
  const Variant answer = ListCall(QStringLiteral("HandleMenuCommand"), Args{Variant(pType), Variant(pCommand)});
  return answer.IsEmpty() ? 0 : answer.ToLong();
}

// The sampler ends first: it sends its commands through the proxy. A
// record of the file that no item was measured with goes back to the file,
// and a measured one leaves the journal: nothing keeps either once the
// module has gone.
int32_t UCSamplePrep::Terminate() {
  ReturnKeptRecords();
  if (mSampler) SamplePrepFct::Trapped([&] { SamplerCall(QStringLiteral("Terminate")); });
  ModMain::ReleaseInstrumentProxy();
  return 0;
}

void UCSamplePrep::ReleaseExtender() {
  for (QObject* child : children()) {
    auto* control = dynamic_cast<CAxControl*>(child);
    if (!control) continue;
    SamplePrepFct::Trapped([&] { control->Call(QStringLiteral("ReleaseExtender")); });
  }
  RemoveChild(mList);
  RemoveChild(mSampler);
}

void UCSamplePrep::SetCalibMode(int32_t pMode) {
  mCalibType->SetValue(Variant(CStringUtil::ItemAt(pMode, mCalibType->Range())));
  ListCall(QStringLiteral("SetCalibMode"), Args{Variant(pMode)});
  SamplerCall(QStringLiteral("SetCalibMode"), Args{Variant(pMode)});
  if (pMode == 2) ListCall(QStringLiteral("SetBlankPosition"), Args{SamplerGet(QStringLiteral("BlankPosID"))});
}

void UCSamplePrep::CalibEntryChanged() {
  try {
    const int32_t mode = CStringUtil::IndexOfItem(mCalibType->ValueText(), mCalibType->Range());
    mCalibMode = mode;
    SetCalibMode(mode);
  } catch (const KvError&) {
    // The entry shows the choice; the list and the sampler follow at the
    // next method load.
  }
}

void UCSamplePrep::StartEntryChanged() {
  mStartMode = CStringUtil::IndexOfItem(mStartOn->ValueText(), mStartOn->Range());
}

// ---------------------------------------------------------------------------
// Views and layout
// ---------------------------------------------------------------------------

void UCSamplePrep::SetEditView(bool pEdit) {
  mResultView = !pEdit;
  mImport->setVisible(pEdit);
  mExport->setVisible(pEdit);
  // Deleting raw data stays with the users who may create methods.
  mDelExcluded->setVisible(!pEdit && mMayCreate);
}

void UCSamplePrep::resizeEvent(QResizeEvent* pEvent) {
  CAxControl::resizeEvent(pEvent);
  LayOut();
}

void UCSamplePrep::LayOut() {
  const int width = CTwipsPlaces::WidthOf(this);
  const int height = CTwipsPlaces::HeightOf(this);
  SamplePrepFct::Trapped([&] {
    mPlaces.SetWidth(mImgSplitter, width);
    mLinSplitter->PlaceAt(mPlaces, 0, width, mLinSplitter->Y());
  });
  SamplePrepFct::Trapped([&] {
    mPlaces.SetLeft(mDelExcluded, width - mPlaces.Width(mDelExcluded) - kButtonMargin);
    mPlaces.SetLeft(mImport, width - mPlaces.Width(mImport) - kButtonMargin);
    mPlaces.SetLeft(mExport, width - mPlaces.Width(mImport) - kButtonMargin);
  });
  SamplePrepFct::Trapped([&] {
    if (!Sampler()) return;
    QWidget* sampler = Sampler();
    mPlaces.SetWidth(sampler, std::max(0, mPlaces.Left(mImport) - mPlaces.Left(sampler) - kButtonMargin));
    mPlaces.SetHeight(sampler, std::max(0, mPlaces.Top(mImgSplitter) - 90));
  });
  SamplePrepFct::Trapped([&] {
    if (!mList || !mList->Control()) return;
    const int top = mPlaces.Top(mImgSplitter) + 60;
    mPlaces.Set(mList->Control(), 0, top, width, std::max(0, height - top));
  });
}

void UCSamplePrep::DragSplitter(int pOffsetTwips) {
  SamplePrepFct::Trapped([&] {
    const int height = CTwipsPlaces::HeightOf(this);
    const int top = std::max(kSplitterMargin, mPlaces.Top(mImgSplitter) + pOffsetTwips);
    mPlaces.SetTop(mImgSplitter, std::min(height - kSplitterMargin, top));
    LayOut();
  });
}

// ---------------------------------------------------------------------------
// Method and result
// ---------------------------------------------------------------------------

int32_t UCSamplePrep::ClearMethod() {
  mCalibMode = 1;
  mCalibType->SetValue(Variant(CStringUtil::ItemAt(1, mCalibType->Range())));
  mStartOn->SetValue(Variant(CStringUtil::ItemAt(1, mStartOn->Range())));
  SetEditView(true);
  ListCall(QStringLiteral("SetCalibMode"), Args{Variant(int32_t(1))});
  ListCall(QStringLiteral("ClearMethod"));
  SamplerCall(QStringLiteral("SetCalibMode"), Args{Variant(int32_t(1))});
  SamplerCall(QStringLiteral("ClearMethod"));
  ReturnRecordsNoRowShows();
  return 0;
}

int32_t UCSamplePrep::LoadMethod(const std::shared_ptr<CMethAcquis>& pMethod) {
  try {
    if (!pMethod) CErrorService::Check(PlatformError::ObjectRequired);
    mCalibMode = ModeOf(pMethod->ParamValueOf(kCalibKey, Variant(QStringLiteral("Blank"))), kCalibWords, 2);
    mCalibType->SetValue(Variant(CStringUtil::ItemAt(mCalibMode, mCalibType->Range())));
    mStartMode = ModeOf(pMethod->ParamValueOf(kStartKey, Variant(QStringLiteral("Keyboard"))), kStartWords, 1);
    mStartOn->SetValue(Variant(CStringUtil::ItemAt(mStartMode, mStartOn->Range())));
    SetEditView(true);
    const Variant method = ObjArg(pMethod);
    Enforce(ListCall(QStringLiteral("SetCalibMode"), Args{Variant(mCalibMode)}));
    Enforce(ListCall(QStringLiteral("DisplayMethod"), Args{method}));
    Enforce(SamplerCall(QStringLiteral("SetCalibMode"), Args{Variant(mCalibMode)}));
    Enforce(SamplerCall(QStringLiteral("DisplayMethod"), Args{method}));
    SyncPositions();
    ReturnRecordsNoRowShows();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCSamplePrep::UpdateMethod(const std::shared_ptr<CMethAcquis>& pMethod) {
  try {
    if (!pMethod) CErrorService::Check(PlatformError::ObjectRequired);
    mCalibMode = CStringUtil::IndexOfItem(mCalibType->ValueText(), mCalibType->Range());
    pMethod->SetParamValueOf(kCalibKey, 4, Variant(CStringUtil::ItemAt(mCalibMode, kCalibWords)));
    mStartMode = CStringUtil::IndexOfItem(mStartOn->ValueText(), mStartOn->Range());
    pMethod->SetParamValueOf(kStartKey, 4, Variant(CStringUtil::ItemAt(mStartMode, kStartWords)));
    Enforce(ListCall(QStringLiteral("UpdateMethod"), Args{ObjArg(pMethod)}));
    Enforce(SamplerCall(QStringLiteral("UpdateMethod"), Args{ObjArg(pMethod)}));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCSamplePrep::RemoveSamples() {
  SetEditView(true);
  ListCall(QStringLiteral("RemoveSamples"));
  SamplerCall(QStringLiteral("RemoveSamples"));
  SyncPositions();
  ReturnRecordsNoRowShows();
}

int32_t UCSamplePrep::LoadSampleInfo(const std::shared_ptr<CAcqData>& pData) {
  SetEditView(false);
  SamplerCall(QStringLiteral("RemoveSamples"));
  ListCall(QStringLiteral("DisplayResult"), Args{ObjArg(pData)});
  SyncPositions();
  ReturnRecordsNoRowShows();
  return 0;
}

int32_t UCSamplePrep::UpdateResultSampleInfo(const std::shared_ptr<CAcqData>& pData, bool& pHasChanged) {
  Args args{ObjArg(pData), Variant(pHasChanged)};
  ListObject().Call(QStringLiteral("UpdateResult"), args);
  pHasChanged = args[1].ToBool();
  if (mSamplesDeleted) {
    pHasChanged = true;
    mSamplesDeleted = false;
  }
  return 0;
}

int32_t UCSamplePrep::ResetSampleInfo(const std::shared_ptr<CMethAcquis>& pMethod) {
  try {
    Enforce(ListCall(QStringLiteral("DisplayMethod"), Args{ObjArg(pMethod)}));
    Enforce(SamplerCall(QStringLiteral("DisplayMethod"), Args{ObjArg(pMethod)}));
    ReturnRecordsNoRowShows();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

namespace {
const char* const kGetPositions[] = {"GetStdPositions", "GetSamplePositions"};
const char* const kSetPositions[] = {"SetStdPositions", "SetSamplePositions"};
const char* const kUpdatePositions[] = {"UpdateStdPositions", "UpdateSamplePositions"};

bool SamePosition(const QString& pA, const QString& pB) { return pA.compare(pB, Qt::CaseInsensitive) == 0; }

// For each row, the row before it that asks for the same position (0 when
// none, and for a row without a position); indexed by row, from 1.
std::vector<int32_t> EarlierRows(const CStringList& pPositions) {
  const std::vector<QString>& positions = pPositions.Items();
  std::vector<int32_t> earlier(positions.size() + 1, 0);
  using CPositionRef = SamplePrepFct::CPositionRef;
  CFirstTurns first(pPositions.Count());
  for (int32_t r = 1; r <= pPositions.Count(); ++r) {
    const QString& position = positions[static_cast<size_t>(r) - 1];
    if (position.isEmpty()) continue;
    // A position met for the first time takes the row (rows count from 1).
    // An earlier row's is looked at again only when its hash matches.
    const CPositionRef ref(position);
    earlier[static_cast<size_t>(r)] = first.Meet(qHash(ref), r, [&](int32_t pEarlier) {
      return CPositionRef(positions[static_cast<size_t>(pEarlier) - 1]) == ref;
    });
  }
  return earlier;
}

// The positions the sampler holds (in the order of its holder), one per
// row: a row keeps the position it asked for (pAsked, by row, unless it
// repeats an earlier row's: pEarlier) when the sampler holds it, and the
// rows it could not place take the positions the sampler chose for them,
// in turn.
CStringList PositionsByRow(const CStringList& pAsked, const std::vector<int32_t>& pEarlier, const CStringList& pHeld) {
  using CPositionRef = SamplePrepFct::CPositionRef;
  const std::vector<QString>& held = pHeld.Items();
  // The held positions by position, in the holder's order: the first of
  // each (its head), after each the next of the same position, and for
  // each head the first of its position not taken yet.
  const auto same = [&held](const CPositionRef& pRef) {
    return [&held, &pRef](int32_t pHeldAt) { return CPositionRef(held[static_cast<size_t>(pHeldAt) - 1]) == pRef; };
  };
  CFirstTurns heads(pHeld.Count());
  std::vector<int32_t> next(held.size() + 1, 0);
  std::vector<int32_t> last(held.size() + 1, 0);
  std::vector<int32_t> free(held.size() + 1, 0);
  for (int32_t h = 1; h <= pHeld.Count(); ++h) {
    const CPositionRef ref(held[static_cast<size_t>(h) - 1]);
    const int32_t head = heads.Meet(qHash(ref), h, same(ref));
    if (head == 0) {
      free[static_cast<size_t>(h)] = last[static_cast<size_t>(h)] = h;
      continue;
    }
    next[static_cast<size_t>(last[static_cast<size_t>(head)])] = h;
    last[static_cast<size_t>(head)] = h;
  }
  std::vector<bool> taken(held.size() + 1, false);
  CStringList rows;
  rows.SetCount(pAsked.Count());
  for (int32_t r = 1; r <= rows.Count(); ++r) {
    const QString& wanted = pAsked.Items()[static_cast<size_t>(r) - 1];
    if (wanted.isEmpty() || pEarlier[static_cast<size_t>(r)] != 0) continue;
    const CPositionRef ref(wanted);
    const int32_t head = heads.Find(qHash(ref), same(ref));
    if (head == 0 || free[static_cast<size_t>(head)] == 0) continue;
    const int32_t h = free[static_cast<size_t>(head)];
    free[static_cast<size_t>(head)] = next[static_cast<size_t>(h)];
    taken[static_cast<size_t>(h)] = true;
    rows.SetItem(r, held[static_cast<size_t>(h) - 1]);
  }
  int32_t spare = 1;
  for (int32_t r = 1; r <= rows.Count(); ++r) {
    if (!rows.Items()[static_cast<size_t>(r) - 1].isEmpty()) continue;
    while (spare <= pHeld.Count() && taken[static_cast<size_t>(spare)]) ++spare;
    if (spare > pHeld.Count()) break;
    rows.SetItem(r, pHeld.Item(spare++));
  }
  return rows;
}

// A message of thousands of lines helps no one: the first findings, and
// how many more there are.
constexpr int32_t kFindingsShown = 20;

QString FindingsText(const CStringList& pFindings, int32_t pNotListed) {
  QStringList lines;
  for (int32_t i = 1; i <= std::min(pFindings.Count(), kFindingsShown); ++i) lines << pFindings.Item(i);
  const int32_t more = std::max(0, pFindings.Count() - kFindingsShown) + pNotListed;
  if (more > 0) lines << CLocalizer::GetText(QStringLiteral("... and %1 more.")).arg(more);
  return lines.join(QLatin1Char('\n'));
}
}  // namespace

struct UCSamplePrep::SPlacement {
  EKind Kind = EKind::Samples;
  // The positions the rows asked for, and for each row the row before it
  // that asked for the same one (see EarlierRows).
  std::shared_ptr<CStringList> Asked;
  std::vector<int32_t> Earlier;
  // The positions the rows hold after the synchronisation.
  std::shared_ptr<CStringList> Placed;
};

bool UCSamplePrep::SyncsKind(EKind pKind) const { return pKind == EKind::Samples || mCalibMode == 3; }

std::shared_ptr<CStringList> UCSamplePrep::ListPositions(EKind pKind, const std::shared_ptr<CBoolList>& pMeasured) const {
  auto ids = std::make_shared<CStringList>();
  const auto measured = pMeasured ? pMeasured : std::make_shared<CBoolList>();
  ListCall(QString::fromLatin1(kGetPositions[static_cast<int>(pKind)]), Args{ObjArg(ids), ObjArg(measured)});
  return ids;
}

void UCSamplePrep::SyncPositions(SPlacement* pPlacement) {
  try {
    if (mCalibMode == 2) {
      Args blank{Variant(QString())};
      ListObject().Call(QStringLiteral("GetBlankPosition"), blank);
      Args set{blank[0], Variant(false)};
      SamplerObject().Call(QStringLiteral("SetBlankPosition"), set);
      if (set[1].ToBool()) ListCall(QStringLiteral("SetBlankPosition"), Args{SamplerGet(QStringLiteral("BlankPosID"))});
    }
    for (EKind kind : {EKind::Standards, EKind::Samples}) {
      if (!SyncsKind(kind)) continue;
      const int k = static_cast<int>(kind);
      auto measured = std::make_shared<CBoolList>();
      const std::shared_ptr<CStringList> asked = ListPositions(kind, measured);
      // A position asked for twice goes to its first row; the sampler
      // places the others.
      std::vector<int32_t> earlier = EarlierRows(*asked);
      const bool repeated = std::any_of(earlier.cbegin(), earlier.cend(), [](int32_t pRow) { return pRow != 0; });
      // The sampler only reads them: the rows' own list unless a row
      // repeats a position, which then takes the place the sampler chose.
      std::shared_ptr<CStringList> ids = asked;
      if (repeated) {
        ids = std::make_shared<CStringList>(*asked);
        for (int32_t r = 1; r <= ids->Count(); ++r)
          if (earlier[static_cast<size_t>(r)] != 0) ids->SetItem(r, QString());
      }
      SPlacement* placement = pPlacement && pPlacement->Kind == kind ? pPlacement : nullptr;
      if (placement) {
        placement->Asked = asked;
        placement->Earlier = earlier;
      }
      Args set{ObjArg(ids), ObjArg(measured), Variant(false)};
      SamplerObject().Call(QString::fromLatin1(kSetPositions[k]), set);
      if (!set[2].ToBool() && !repeated) {
        if (placement) placement->Placed = asked;
        continue;
      }
      ids = std::make_shared<CStringList>();
      SamplerCall(QString::fromLatin1(kGetPositions[k]), Args{ObjArg(ids)});
      // The cell holder numbers its items in row order itself.
      if (SamplerGet(QStringLiteral("HasMultiPos")).ToBool()) *ids = PositionsByRow(*asked, earlier, *ids);
      // The list hands back what its rows then hold, so that the findings
      // need not read them again.
      auto held = std::make_shared<CStringList>();
      ListCall(QString::fromLatin1(kUpdatePositions[k]), Args{ObjArg(ids), ObjArg(held)});
      if (placement) placement->Placed = held->Count() == asked->Count() ? held : ListPositions(kind);
    }
  } catch (const KvError&) {
    // Positions stay as they are; the next synchronisation tries again.
  }
}

void UCSamplePrep::TellHolderDiffersFromConfig() {
  if (!mInstInfo) return;
  // What the sampler would store is what it uses: the method's holder, or
  // its built-in one when the method brings none.
  auto used = std::make_shared<CMethAcquis>();
  try {
    if (StatusOf(SamplerCall(QStringLiteral("UpdateMethod"), Args{ObjArg(used)})) != 0) return;
  } catch (const KvError&) {
    return;
  }
  struct SKind {
    QString Key;
    const char* Text;
  };
  for (const SKind& kind : {SKind{HolderDefinitionKey::Tray(), "The run uses the method's tray, not the calibrated one:"},
                            SKind{HolderDefinitionKey::Plate(), "The run uses the method's plate, not the calibrated one:"}}) {
    const int32_t index = used->AccIndex(kind.Key);
    const QString configured = mInstInfo->Prop(kind.Key).ToString();
    if (index < 1 || configured.isEmpty()) continue;
    // Compared as holders, so that two texts of the same places count as
    // the same holder.
    CHolder method;
    CHolder calibrated;
    try {
      method.Define(used->AccValue(index).ToString());
      calibrated.Define(configured);
    } catch (const KvError&) {
      continue;
    }
    if (method.Definition() == calibrated.Definition()) continue;
    // Told before the first move: a text in the status bar would give way
    // to the run's own at once.
    CUserPrompt::MsgBox(CLocalizer::GetText(QString::fromLatin1(kind.Text)) + QLatin1Char(' ') + method.Name() +
                            QStringLiteral(" / ") + calibrated.Name(),
                        MsgButtons::OKOnly, MsgIcon::Information, QString(), this);
  }
}

Variant UCSamplePrep::ImportList(EKind pKind, const Variant& pList) {
  const bool standards = pKind == EKind::Standards;
  auto findings = std::make_shared<CStringList>();
  const Variant answer = ListCall(standards ? QStringLiteral("ImportStandardList") : QStringLiteral("ImportSampleList"),
                                  Args{pList, ObjArg(findings)});
  SPlacement placement;
  placement.Kind = pKind;
  // Positions the synchronisation leaves alone are read before it (the
  // blank it sets is a standard's) and after it.
  if (!SyncsKind(pKind)) placement.Asked = ListPositions(pKind);
  // The sampler still holds the items of the list the text replaced.
  SamplerCall(QStringLiteral("RemoveSamples"));
  SyncPositions(&placement);
  ReturnRecordsNoRowShows();
  // A synchronisation that failed before it read them left them alone.
  if (!placement.Asked) placement.Asked = ListPositions(pKind);
  if (!placement.Placed) placement.Placed = ListPositions(pKind);
  if (placement.Earlier.empty()) placement.Earlier = EarlierRows(*placement.Asked);
  const CStringList& asked = *placement.Asked;
  const CStringList& placed = *placement.Placed;
  // Findings beyond those the message names are only counted.
  int32_t notListed = 0;
  // Where the sampler places the rows, a row without a position is one it
  // had no free position left for: the run would refuse it.
  const bool placesRows = SyncsKind(pKind) && SamplerGet(QStringLiteral("HasMultiPos")).ToBool();
  for (int32_t r = 1; r <= std::min(asked.Count(), placed.Count()); ++r) {
    const QString& wanted = asked.Items()[static_cast<size_t>(r) - 1];
    const QString& got = placed.Items()[static_cast<size_t>(r) - 1];
    const bool unplaced = placesRows && got.isEmpty();
    if (!unplaced && (wanted.isEmpty() || SamePosition(wanted, got))) continue;
    if (findings->Count() >= kFindingsShown) {
      ++notListed;
      continue;
    }
    const QString row = QString::number(r);
    const int32_t earlier = placement.Earlier[static_cast<size_t>(r)];
    if (!unplaced) {
      findings->Add(earlier > 0 ? CLocalizer::GetText(QStringLiteral("Row %1: the position \"%2\" is taken by row %3; "
                                                                    "the item goes to \"%4\"."))
                                      .arg(row, wanted, QString::number(earlier), got)
                                : CLocalizer::GetText(QStringLiteral("Row %1: the position \"%2\" is not on the "
                                                                    "sampler; the item goes to \"%3\"."))
                                      .arg(row, wanted, got));
    } else if (wanted.isEmpty()) {
      findings->Add(CLocalizer::GetText(QStringLiteral("Row %1: the sampler has no free position left for the item."))
                        .arg(row));
    } else {
      findings->Add(earlier > 0 ? CLocalizer::GetText(QStringLiteral("Row %1: the position \"%2\" is taken by row %3, "
                                                                    "and the sampler has no free position left for "
                                                                    "the item."))
                                      .arg(row, wanted, QString::number(earlier))
                                : CLocalizer::GetText(QStringLiteral("Row %1: the position \"%2\" is not on the "
                                                                    "sampler, which has no free position left for "
                                                                    "the item."))
                                      .arg(row, wanted));
    }
  }
  if (findings->Count() > 0 || notListed > 0) {
    const QString table = CLocalizer::GetText(standards ? QStringLiteral("Standard Info") : QStringLiteral("Sample Info"));
    CUserPrompt::MsgBox(table + QStringLiteral(":\n") + FindingsText(*findings, notListed),
                        MsgButtons::OKOnly, MsgIcon::Exclamation, CLocalizer::GetText(QStringLiteral("Load Sample Info")),
                        this);
  }
  return answer;
}

// ---------------------------------------------------------------------------
// Members by name
// ---------------------------------------------------------------------------

void UCSamplePrep::DefineMembers() {
  auto status = [](int32_t pStatus) { return Variant(pStatus); };
  auto none = [](auto&& pDo) {
    return [pDo](Args& a) {
      pDo(a);
      return Variant();
    };
  };
  // Handed to the list as they are, by-reference arguments included.
  auto list = [this](const char* pMember) {
    return [this, pMember](Args& a) { return ListObject().Call(QString::fromLatin1(pMember), a); };
  };
  DefineMethod("SetupModule", [=, this](Args& a) {
    std::shared_ptr<CRights> rights;
    if (a.size() > 1 && a[1].IsObject()) rights = a[1].ToObjectAs<CRights>();
    return status(SetupModule(rights.get()));
  });
  DefineMethod("SetConfigDir", none([](Args& a) { ModMain::SetConfigDir(KvTextArg(a, 0)); }));
  // Sample preparation starts on the store: what programs that ended still
  // held of its sample-information file goes back. What could not, or what
  // was set aside beside the file, the user learns as of any failure the
  // module meets on its way.
  DefineMethod("SetExchangeDir", none([](Args& a) {
                 ModMain::SetExchangeDir(KvTextArg(a, 0));
                 const int32_t error = SampleInfoFile::GiveBackAbandoned(SampleInfoFile::Path(ModMain::ExchangeDir()));
                 if (error != 0) SamplePrepFct::ReportFailure(CErrorService::ErrorText(error));
               }));
  DefineMethod("DisplayPage", none([this](Args& a) { DisplayPage(KvLongArg(a, 0), ArgAt(a, 1).ToBool()); }));
  DefineProperty("NrUsedInstruments", [](Args&) { return Variant(int32_t(1)); });
  DefineProperty("UsedInstType", [](Args&) { return Variant(ModMain::InstrumentTypeKey()); });
  DefineMethod("SetInstrument", [=, this](Args& a) {
    RequireArgs(a, 2);
    return status(SetInstrument(KvLongArg(a, 0), a[1].IsObject() ? a[1].ToObjectAs<CInstInfo>() : nullptr));
  });
  DefineMethod("LocalizeControl", none([this](Args&) { LocalizeControl(); }));
  DefineMethod("UpdateConfigDisplay", [=, this](Args&) { return status(UpdateConfigDisplay()); });
  DefineMethod("HandleMenuCommand", [=, this](Args& a) { return status(HandleMenuCommand(KvTextArg(a, 0), KvTextArg(a, 1))); });
  DefineMethod("Terminate", [=, this](Args&) { return status(Terminate()); });
  DefineMethod("ReleaseExtender", none([this](Args&) { ReleaseExtender(); }));
  DefineMethod("SetSamplerConfig", none([this](Args& a) {
                 RequireArgs(a, 3);
                 Enforce(SamplerCall(QStringLiteral("ImportHolder"), Args{a[2], a[1]}));
                 SamplerCall(QStringLiteral("DisplayHolder"));
               }));
  DefineMethod("SetCalibMode", none([this](Args& a) { SetCalibMode(KvLongArg(a, 0)); }));
  DefineMethod("Validate", [this](Args&) {
    return ListCall(QStringLiteral("Validate"), Args{Variant(!SamplerPrompts())});
  });
  DefineMethod("ClearMethod", [=, this](Args&) { return status(ClearMethod()); });
  DefineMethod("LoadMethod", [=, this](Args& a) {
    return AnswerStatus([&] { return status(LoadMethod(ArgAt(a, 0).ToObjectAs<CMethAcquis>())); });
  });
  DefineMethod("UpdateMethod", [=, this](Args& a) {
    return AnswerStatus([&] { return status(UpdateMethod(ArgAt(a, 0).ToObjectAs<CMethAcquis>())); });
  });
  DefineMethod("RemoveSamples", none([this](Args&) { RemoveSamples(); }));
  DefineMethod("LoadSampleInfo",
               [=, this](Args& a) { return status(LoadSampleInfo(ArgAt(a, 0).ToObjectAs<CAcqData>())); });
  DefineMethod("UpdateResultSampleInfo", [=, this](Args& a) {
    RequireArgs(a, 2);
    bool changed = a[1].IsEmpty() ? false : a[1].ToBool();
    const int32_t answer = UpdateResultSampleInfo(a[0].ToObjectAs<CAcqData>(), changed);
    a[1] = Variant(changed);
    return status(answer);
  });
  DefineMethod("ResetSampleInfo", [=, this](Args& a) {
    return AnswerStatus([&] { return status(ResetSampleInfo(ArgAt(a, 0).ToObjectAs<CMethAcquis>())); });
  });
  DefineMethod("SetDefaultBatchName", list("SetDefaultBatchName"));
  DefineMethod("ImportGenericList", list("ImportGenericList"));
  DefineMethod("ExportGenericList", list("ExportGenericList"));
  DefineProperty("NrStds", [this](Args&) { return ListCall(QStringLiteral("NrStds")); });
  DefineMethod("SelectNextStd", [=, this](Args&) { return status(SelectNextStd()); });
  // The second argument, True, when given: the row's item is measured
  // again (PerformStdPrep, PerformSamplePrep).
  const auto takenBack = [](const Args& a) {
    const Variant flag = KvOptionalArg(a, 1);
    return !flag.IsEmpty() && flag.ToBool();
  };
  DefineMethod("PerformStdPrep", [=, this](Args& a) {
    return AnswerStatus([&] { return status(PerformStdPrep(KvLongArg(a, 0), takenBack(a))); });
  });
  DefineProperty("StdID", [this](Args& a) { return ListCall(QStringLiteral("StdID"), Args{ArgAt(a, 0)}); });
  DefineProperty("StdInfo", [this](Args& a) { return ListCall(QStringLiteral("StdInfo"), Args{ArgAt(a, 0)}); });
  DefineProperty("StdMeasured", nullptr, [this](Args& a, const Variant& v) {
    if (v.ToBool()) RecordMeasured(EKind::Standards, ArgAt(a, 0).ToLong());
    ListObject().Let(QStringLiteral("StdMeasured"), v, Args{ArgAt(a, 0)});
    SamplerObject().Let(QStringLiteral("StdMeasured"), v, Args{ListCall(QStringLiteral("StdPosID"), Args{ArgAt(a, 0)})});
  });
  DefineMethod("ImportStandardList", [this](Args& a) { return ImportList(EKind::Standards, ArgAt(a, 0)); });
  DefineMethod("ExportStandardList", list("ExportStandardList"));
  DefineProperty("NrSamples", [this](Args&) { return ListCall(QStringLiteral("NrSamples")); });
  DefineMethod("SelectNextSample", [=, this](Args&) { return status(SelectNextSample()); });
  DefineMethod("PerformCorrectionPrep", [=, this](Args&) { return status(PerformCorrectionPrep()); });
  DefineMethod("PerformSamplePrep", [=, this](Args& a) {
    RequireArgs(a, 1);
    int32_t number = 0;
    int32_t answer = 0;
    try {
      number = a[0].ToLong();
      answer = PerformSamplePrep(number, takenBack(a));
    } catch (const KvError& error) {
      answer = error.Number();
    }
    a[0] = Variant(number);
    return status(answer);
  });
  DefineProperty("BatchName", [this](Args&) { return ListCall(QStringLiteral("BatchName")); });
  DefineProperty("SampleID", [this](Args& a) { return ListCall(QStringLiteral("SampleID"), Args{ArgAt(a, 0)}); });
  // The run's item takes the row's information as the result keeps it.
  DefineProperty("SampleInfo", [this](Args& a) { return ListCall(QStringLiteral("SampleItemInfo"), Args{ArgAt(a, 0)}); });
  DefineProperty("SampleMeasured", nullptr, [this](Args& a, const Variant& v) {
    if (v.ToBool()) RecordMeasured(EKind::Samples, ArgAt(a, 0).ToLong());
    ListObject().Let(QStringLiteral("SampleMeasured"), v, Args{ArgAt(a, 0)});
    SamplerObject().Let(QStringLiteral("SampleMeasured"), v,
                        Args{ListCall(QStringLiteral("SamplePosID"), Args{ArgAt(a, 0)})});
  });
  DefineMethod("ImportSampleList", [this](Args& a) { return ImportList(EKind::Samples, ArgAt(a, 0)); });
  DefineMethod("ExportSampleList", list("ExportSampleList"));
  DefineMethod("InitalizeSampler", [=, this](Args&) { return status(InitalizeSampler()); });
  DefineMethod("ParkSampler", [this](Args&) { return SamplerCall(QStringLiteral("Park")); });
  DefineMethod("PrepareSample", [=, this](Args& a) { return status(PrepareSample(KvTextArg(a, 0))); });
  DefineMethod("ReleaseSample", [=, this](Args&) { return status(ReleaseSample()); });
  DefineMethod("LeaveResultView", none([this](Args&) { LeaveResultView(); }));
  // The host's word that a file on disk holds the run's data now.
  DefineMethod("ResultSaved", [=, this](Args& a) {
    const auto data = ArgAt(a, 0).ToObjectAs<CAcqData>();
    return status(data ? ResultSaved(*data) : PlatformError::ObjectRequired);
  });
  // The host's word that it is about to write a file that will hold the
  // run's data: the file as a published write describes it.
  DefineMethod("ResultSaving", [=, this](Args& a) {
    const auto data = ArgAt(a, 0).ToObjectAs<CAcqData>();
    SafeFile::SPublished into;
    if (!data || !SafeFile::SPublished::FromText(KvTextArg(a, 1).toUtf8(), into))
      return status(PlatformError::ObjectRequired);
    return status(ResultSaving(*data, into));
  });
}
