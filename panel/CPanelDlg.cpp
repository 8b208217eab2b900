#include "CPanelDlg.h"

#include <algorithm>
#include <QGroupBox>
#include <QProxyStyle>
#include <QPushButton>

#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "panel/PanelInst.h"
#include "panel/PanelLook.h"
#include "panel/UCZOLK.h"
#include "platform/Desktop.h"
#include "holders/CHolder.h"

namespace {

// The buttons' design size, in twips.
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;
// What the window's border and caption take of its outer size, in twips:
// the arrangement sizes the outer window, Qt the inside.
constexpr int kNonClientWidth = 90;
constexpr int kNonClientHeight = 405;

// Gives the page frames their blue caption. A style sheet would do the
// same, but below a style sheet the dialog's font no longer passes down to
// the controls of the page; a style set on the frame stays with the frame.
class CFrameCaptionStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint pHint, const QStyleOption* pOption, const QWidget* pWidget,
                QStyleHintReturn* pReturn) const override {
    if (pHint == SH_GroupBox_TextLabelColor) return static_cast<int>(QColor(0, 0, 255).rgba());
    return QProxyStyle::styleHint(pHint, pOption, pWidget, pReturn);
  }
};

QRect DialogTwipRect(int pLeft, int pTop, int pWidth, int pHeight) {
  return QRect(CTwips::ToPixelsX(pLeft), CTwips::ToPixelsY(pTop), CTwips::ToPixelsX(pWidth),
               CTwips::ToPixelsY(pHeight));
}

}  // namespace

struct CPanelDlg::SKindTraits {
  const char* Name;
  const char* Caption;
  // Component keys by page, from page 1.
  std::vector<const char*> Pages;
  int32_t Frames;
  int OKTopOffset;
  int WidthExtra;
  bool HasCancel;
  bool SkipFailingSteps;
};

const CPanelDlg::SKindTraits& CPanelDlg::TraitsOf(EPanelDlg pKind) {
  static const SKindTraits kLS{"DlgLS", "Set Instrument Parameters",
                               {"Lamp", "ExWl", "EmWl", "Voltage", "ExFilter", "EmFilter", "ExFFA", "EmFFA"},
                               8, 75, 240, true, false};
  static const SKindTraits kAcc{"DlgAcc", "Set Instrument Parameters",
                                {"BioKin", "CellChanger4", "Sipper", "Peltier", "AS", "WPR"},
                                6, 90, 300, false, false};
  static const SKindTraits kLSCalib{"DlgLSCalib", "Calibrate",
                                    {"Lamp", "Voltage", "ExFilter", "EmFilter", "ExFFA", "EmFFA"},
                                    3, 75, 300, true, true};
  static const SKindTraits kAccCalib{"DlgAccCalib", "Calibrate", {"Peltier", "AS", "WPR", "Sipper"}, 4, 75, 300, true,
                                     true};
  switch (pKind) {
    case EPanelDlg::LS: return kLS;
    case EPanelDlg::Acc: return kAcc;
    case EPanelDlg::LSCalib: return kLSCalib;
    case EPanelDlg::AccCalib: break;
  }
  return kAccCalib;
}

CPanelDlg::CPanelDlg(EPanelDlg pKind, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), mKind(pKind) {
  const SKindTraits& traits = TraitsOf(mKind);
  setObjectName(QLatin1String(traits.Name));
  setWindowTitle(QLatin1String(traits.Caption));
  setFont(PanelLook::Font());
  PanelLook::FillBackground(this);

  for (int32_t n = 1; n <= traits.Frames; ++n) {
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Dlg"));
    frame->setProperty(CLocalizer::kIndexProperty, QString::number(n));
    PanelLook::FillBackground(frame);
    auto* captionStyle = new CFrameCaptionStyle;
    captionStyle->setParent(frame);
    frame->setStyle(captionStyle);
    frame->hide();
    mFrames.push_back(frame);
    mFrameTwips.push_back(QSize(0, 0));
  }

  mOKButton = new QPushButton(this);
  mOKButton->setObjectName(QStringLiteral("OKButton"));
  mOKButton->resize(DialogTwipRect(0, 0, kButtonWidth, kButtonHeight).size());
  if (traits.HasCancel) {
    mOKButton->setText(QStringLiteral("OK"));
    mOKButton->setDefault(true);
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelButton->setObjectName(QStringLiteral("CancelButton"));
    mCancelButton->setAutoDefault(false);
    mCancelButton->resize(mOKButton->size());
    connect(mCancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
  } else {
    // The accessory dialog's one button closes it; Enter does not.
    mOKButton->setText(QStringLiteral("Exit"));
    mOKButton->setAutoDefault(false);
  }
  connect(mOKButton, &QPushButton::clicked, this, [this] { OKClick(); });
}

CPanelDlg::~CPanelDlg() = default;

int32_t CPanelDlg::ComponentPage(EPanelDlg pKind, const QString& pComponent) {
  const auto& pages = TraitsOf(pKind).Pages;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pComponent == QLatin1String(pages[i])) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

int32_t CPanelDlg::FrameOfPage(int32_t pPage) const {
  // The configuration dialog shows its four filter pages in one frame.
  if (mKind == EPanelDlg::LSCalib && pPage > 3) return 3;
  return pPage;
}

QGroupBox* CPanelDlg::Dlg(int32_t pFrame) const {
  if (pFrame < 1 || pFrame > FrameCount()) throw KvError(PlatformError::SubscriptOutOfRange);
  return mFrames[static_cast<size_t>(pFrame - 1)];
}

void CPanelDlg::SetFrameSize(int32_t pFrame, int pWidthTwips, int pHeightTwips) {
  Dlg(pFrame)->resize(DialogTwipRect(0, 0, pWidthTwips, pHeightTwips).size());
  mFrameTwips[static_cast<size_t>(pFrame - 1)] = QSize(pWidthTwips, pHeightTwips);
}

int32_t CPanelDlg::Setup(UCZOLK* pParent, const QString& pComponent, std::shared_ptr<CRecord> pEdited) {
  mPage = ComponentPage(mKind, pComponent);
  if (mPage == 0) return -1;
  try {
    // The setup dialog edits a setup, the others a configuration.
    const bool fits = mKind == EPanelDlg::LS ? static_cast<bool>(std::dynamic_pointer_cast<CParamSet>(pEdited))
                                             : static_cast<bool>(std::dynamic_pointer_cast<CInstInfo>(pEdited));
    if (!fits) throw KvError(PlatformError::TypeMismatch);
    mParent = pParent;
    mEdited = std::move(pEdited);
    if (mKind == EPanelDlg::Acc || mKind == EPanelDlg::AccCalib) {
      // No positions until a stored definition or a loaded file gives
      // the holder some: a made-up one would be offered as a place.
      mHolder = std::make_shared<CHolder>();
      mHolder->SetNrPos(0);
    }
    PreparePage();
    ArrangePage();
    LoadValues();
  } catch (const KvError&) {
    return -1;
  }
  return 0;
}

void CPanelDlg::Release() {
  mParent.clear();
  mEdited.reset();
  mHolder.reset();
}

template <class F> void CPanelDlg::ArrangeStep(F&& pStep) {
  try {
    pStep();
  } catch (const KvError&) {
    if (!TraitsOf(mKind).SkipFailingSteps) throw;
  }
}

void CPanelDlg::ArrangePage() {
  const SKindTraits& traits = TraitsOf(mKind);
  const int32_t frameIndex = FrameOfPage(mPage);
  QSize frameTwips;
  QPoint frameAt(45, -30);
  QRect okTwips(0, 0, kButtonWidth, kButtonHeight);
  ArrangeStep([&] {
    for (QGroupBox* frame : mFrames) frame->hide();
  });
  ArrangeStep([&] {
    QGroupBox* frame = Dlg(frameIndex);
    frameTwips = mFrameTwips[static_cast<size_t>(frameIndex - 1)];
    frame->setGeometry(DialogTwipRect(frameAt.x(), frameAt.y(), frameTwips.width(), frameTwips.height()));
    frame->show();
  });
  ArrangeStep([&] {
    okTwips.moveTo(frameTwips.width() + 100, frameAt.y() + traits.OKTopOffset);
    mOKButton->setGeometry(DialogTwipRect(okTwips.left(), okTwips.top(), okTwips.width(), okTwips.height()));
  });
  if (mCancelButton) {
    ArrangeStep([&] {
      mCancelButton->setGeometry(DialogTwipRect(frameTwips.width() + 100, okTwips.bottom() + 1 + 45,
                                                okTwips.width(), okTwips.height()));
    });
  }
  ArrangeStep([&] { mWindowHeight = std::max(frameTwips.height() + 530, 1350); });
  ArrangeStep([&] { mWindowWidth = okTwips.width() + frameTwips.width() + traits.WidthExtra; });
  const QSize client = DialogTwipRect(0, 0, mWindowWidth - kNonClientWidth, mWindowHeight - kNonClientHeight).size();
  // A narrow page leaves the title bar too little room for the caption.
  setFixedSize(std::max(client.width(), TitleBarWidth(windowTitle())), client.height());
}

void CPanelDlg::SetBusy(bool pEnable) {
  if (pEnable) {
    mBusyGuard.reset();
    mHourglass.reset();
  } else {
    mHourglass.emplace();
    mBusyGuard.emplace();
  }
  mBusy = !pEnable;
  if (mKind == EPanelDlg::Acc) {
    // The accessory dialog's actions sit on its page.
    if (mPage > 0) Dlg(FrameOfPage(mPage))->setEnabled(pEnable);
  }
  mOKButton->setEnabled(pEnable);
  if (mCancelButton) mCancelButton->setEnabled(pEnable);
  CAppServices::Wait(0.01);
}

int32_t CPanelDlg::ApplyPage() {
  CAppServices::SetAbortRequested(false);
  try {
    ApplyValues();
  } catch (const KvError& e) {
    return e.Number();
  }
  return 0;
}

void CPanelDlg::RunInstAction(const std::function<void(CPanelInst&)>& pWork) {
  if (mBusy) return;
  CAppServices::SetAbortRequested(false);
  // The context of a failure passed over earlier must not name this one's,
  // nor its text stand beside this one's result.
  CErrorService::SetContext(QString());
  CAppServices::ShowError(QString());
  SetBusy(false);
  try {
    CPanelInst inst(Panel());
    pWork(inst);
  } catch (const KvError& e) {
    CAppServices::ShowError(CErrorService::ErrorText(e.Number()));
  }
  SetBusy(true);
}

void CPanelDlg::OKClick() {
  if (mBusy) return;
  if (mKind == EPanelDlg::Acc) {
    // Exit: the accessory dialog's actions took effect when they ran.
    mOk = true;
    done(QDialog::Accepted);
    return;
  }
  // Only the setup dialog checks its entries.
  if (mKind == EPanelDlg::LS && !ValidatePage()) return;
  // The context of a failure passed over earlier must not name this one's.
  CErrorService::SetContext(QString());
  try {
    SetBusy(false);
    CErrorService::Check(ApplyPage(), QStringLiteral("*"));
    SetBusy(true);
  } catch (const KvError& e) {
    // The dialog stays open for another try or Cancel; what was applied
    // before the failure stays applied.
    CAppServices::ShowError(CErrorService::ErrorText(e.Number()));
    SetBusy(true);
    return;
  }
  mOk = true;
  done(QDialog::Accepted);
}

void CPanelDlg::CancelClick() {
  if (mBusy) return;
  if (mKind == EPanelDlg::Acc) {
    OKClick();
    return;
  }
  if (mKind == EPanelDlg::AccCalib) {
    try {
      CancelPage();
    } catch (const KvError& e) {
      CAppServices::ShowError(CErrorService::ErrorText(e.Number()));
    }
  }
  mOk = mKind == EPanelDlg::AccCalib;
  done(QDialog::Rejected);
}

void CPanelDlg::reject() {
  // Esc and the window's close: Cancel, or Exit in the accessory dialog;
  // refused while an instrument action runs.
  CancelClick();
}

CParamSet& CPanelDlg::Status() const {
  auto setup = std::dynamic_pointer_cast<CParamSet>(mEdited);
  if (!setup) throw KvError(PlatformError::ObjectVariableNotSet);
  return *setup;
}

CInstInfo& CPanelDlg::Config() const {
  auto config = std::dynamic_pointer_cast<CInstInfo>(mEdited);
  if (!config) throw KvError(PlatformError::ObjectVariableNotSet);
  return *config;
}

CHolder& CPanelDlg::Holder() const {
  if (!mHolder) throw KvError(PlatformError::ObjectVariableNotSet);
  return *mHolder;
}

bool CPanelDlg::DirectAccess() const { return mParent && mParent->InstAccessEnabled(); }
