#pragma once
#include <functional>
#include <memory>
#include <QDialog>
#include <QLabel>
#include <QStringList>

#include "instrument/CZOLKProxy.h"
#include "kvbase/CConvert.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "panel/CPanelDlg.h"
#include "panel/PanelDialogs.h"
#include "panel/UCZOLK.h"
#include "platform/Desktop.h"
#include "platform/ModalDialog.h"

// The setup description the simulated instrument gives, read through a
// proxy the way a module reads it.
inline std::shared_ptr<CSetupDesc> SimSetupDesc() {
  CZOLKProxy proxy(std::make_unique<CLumServerObject>(std::make_shared<CLumInstrument>()));
  auto desc = std::make_shared<CSetupDesc>();
  if (proxy.GetInstSetupDesc(*desc) != 0) ADD_FAILURE() << "no setup description from the simulator";
  return desc;
}

// A configuration with the two accessory lists.
inline std::shared_ptr<CInstInfo> AccessoryConfig(const QString& pOptical, const QString& pSample) {
  auto info = std::make_shared<CInstInfo>();
  info->SetName(QStringLiteral("Bench QR5"));
  info->SetSerialNo(QStringLiteral("QR5-0042"));
  info->SetValidationDate(45000);
  info->SetProp(QStringLiteral("OpticalAcc"), Variant(pOptical));
  info->SetProp(QStringLiteral("SampleAcc"), Variant(pSample));
  return info;
}

inline QString LabelText(const UCZOLK& pPanel, const char* pName) {
  const QLabel* label = pPanel.findChild<QLabel*>(QLatin1String(pName));
  if (!label) {
    ADD_FAILURE() << "no label " << pName;
    return QString();
  }
  return label->text();
}

// A panel as a measurement module sets it up: configuration, accessories,
// setup description, ready status and the default setup. Its events are
// noted in Events.
struct PanelFixture {
  explicit PanelFixture(const std::shared_ptr<CInstInfo>& pConfig = AccessoryConfig(
                            QStringLiteral("{ExFilterWheel;EmFilterWheel;EmMirror}"), QStringLiteral("{CellHolder}")),
                        const std::shared_ptr<CSetupDesc>& pDesc = SimSetupDesc()) {
    Panel->SetEventSink([this](const QString& pName, Args&) { Events << pName; });
    Panel->InitConfig(*pConfig);
    Panel->DisplayConfig();
    Panel->InitSetup(*pDesc);
    Panel->DisplayStatus(2);
    Panel->Clear();
    Events.clear();
  }
  std::unique_ptr<UCZOLK> Panel = std::make_unique<UCZOLK>();
  QStringList Events;
};

// A panel dialog with pages of a given size whose hooks a test scripts.
// Every hook notes its name in Log.
class CProbeDlg : public CPanelDlg {
 public:
  explicit CProbeDlg(EPanelDlg pKind, int pFrameHeight = 800, int pFrameWidth = 3000) : CPanelDlg(pKind) {
    for (int32_t n = 1; n <= FrameCount(); ++n) SetFrameSize(n, pFrameWidth, pFrameHeight);
  }
  std::function<void()> Prepare;
  std::function<void()> Load;
  std::function<bool()> Validate;
  std::function<void()> Apply;
  std::function<void()> Cancel;
  QStringList Log;

  using CPanelDlg::ApplyPage;
  using CPanelDlg::Config;
  using CPanelDlg::Holder;
  using CPanelDlg::SetBusy;
  using CPanelDlg::SetFrameSize;
  using CPanelDlg::Status;
  bool HasHolder() const {
    try {
      Holder();
      return true;
    } catch (const KvError&) {
      return false;
    }
  }

 protected:
  void PreparePage() override { Run("Prepare", Prepare); }
  void LoadValues() override { Run("Load", Load); }
  bool ValidatePage() override {
    Log << QStringLiteral("Validate");
    return Validate ? Validate() : true;
  }
  void ApplyValues() override { Run("Apply", Apply); }
  void CancelPage() override { Run("Cancel", Cancel); }

 private:
  void Run(const char* pName, const std::function<void()>& pHook) {
    Log << QLatin1String(pName);
    if (pHook) pHook();
  }
};

// Installs probe dialogs of all four kinds as the panel's dialogs and
// answers every modal show with Answer (by default: nothing pressed, the
// dialog keeps its Ok). Restores the makers and the runner on the way out.
class ProbeDialogs {
 public:
  using AnswerFn = std::function<void(CPanelDlg& pDialog)>;

  ProbeDialogs() {
    for (EPanelDlg kind : kKinds) {
      mPrevious.push_back(PanelDialogs::SetFactory(kind, [kind] { return new CProbeDlg(kind); }));
      PanelDialogs::Unload(kind);
    }
    CModalDialog::SetRunner([this](QDialog& pDialog) {
      auto& dialog = static_cast<CPanelDlg&>(pDialog);
      Shown << QStringLiteral("%1 %2").arg(pDialog.objectName()).arg(dialog.Page());
      Owners << pDialog.parentWidget();
      if (Answer) Answer(dialog);
    });
  }
  ~ProbeDialogs() {
    CModalDialog::SetRunner(nullptr);
    for (size_t i = 0; i < std::size(kKinds); ++i) {
      PanelDialogs::Unload(kKinds[i]);
      PanelDialogs::SetFactory(kKinds[i], mPrevious[i]);
    }
  }
  static CProbeDlg& Of(EPanelDlg pKind) { return *static_cast<CProbeDlg*>(PanelDialogs::Dialog(pKind)); }

  AnswerFn Answer;
  // "<dialog name> <page>" of every dialog shown, and its owner.
  QStringList Shown;
  QList<QWidget*> Owners;

 private:
  static constexpr EPanelDlg kKinds[] = {EPanelDlg::LS, EPanelDlg::Acc, EPanelDlg::LSCalib, EPanelDlg::AccCalib};
  std::vector<PanelDialogs::Factory> mPrevious;
};
