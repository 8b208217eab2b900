// The current instrument and the modules hosted on the window's tabs.
#include "frmMain.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CProcess.h"
#include "kvbase/CRights.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/CUser.h"
#include "platform/UserPrompt.h"
#include "services/CDBProxy.h"
#include "services/ModAppFct.h"
#include "services/ModInst.h"
#include "services/ModMain.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

namespace {

// What each kind of module is: its tab, its type in the module list, the
// page it is shown with, and which ids leave the kind without a module.
struct SModuleKind {
  const char* Tab;
  const char* TypeKey;
  int32_t Page;
  bool EmptyKeepsModule;  // the acquisition kind keeps its module for ""
  bool NoneRemoves;       // "None" means no module (else it is looked up)
  bool HidesTab;          // the tab shows only while a module is there
};

const SModuleKind& KindOf(frmMain::EModule pKind) {
  static const SModuleKind kinds[] = {
      {"TabSamples", "Control", -1, false, true, false},  // SamplePrep
      {"TabSetup", "ModAcq", 1, true, false, false},      // Acq
      {"TabCalc", "ModCalc", 1, false, false, true},      // Calc
      {"TabReport", "ModPresent", -1, false, true, true},  // Report
      {"TabManual", "Control", -1, false, true, false},   // Manual
  };
  return kinds[static_cast<int>(pKind)];
}

int KindIndex(frmMain::EModule pKind) { return static_cast<int>(pKind); }

// Copies of what the modules receive at their set-up: the process's own
// objects stay the process's.
std::shared_ptr<CConfig> UserConfig() {
  const auto& config = ModAppFct::State().UserConfig;
  return config ? config : std::make_shared<CConfig>();
}

std::shared_ptr<CRights> UserRights() {
  const auto& user = ModAppFct::State().CurrentUser;
  return user ? user->Rights() : std::make_shared<CRights>();
}

}  // namespace

QString frmMain::TabOf(EModule pKind) { return QString::fromLatin1(KindOf(pKind).Tab); }

CExtender* frmMain::Slot(EModule pKind) const { return mSlots[KindIndex(pKind)].data(); }

QString frmMain::ModuleId(EModule pKind) const { return mModuleIds[KindIndex(pKind)]; }

std::shared_ptr<CInstInfo> frmMain::CurrentInstrument() const { return ModInst::InstrumentRef(1); }

// ---------------------------------------------------------------------------
// The instrument
// ---------------------------------------------------------------------------

int32_t frmMain::SelectInstrument(const QString& pInstID) {
  try {
    ModInst::AddInstrument(pInstID);
    const auto instrument = CurrentInstrument();
    if (!instrument) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    ModInst::LoadRecord(instrument);
    CErrorService::SetContext(QString());
    // The manual module by the type known so far, sample preparation by
    // the type the connected instrument reports.
    CErrorService::Check(LoadManualModule(instrument->InstType() + QStringLiteral("Manual")));
    CErrorService::Check(ConnectManualModule());
    CErrorService::Check(LoadSamplePrepModule(instrument->InstType() + QStringLiteral("Sampler")));
    mNavBar->UpdateCurrTab();
    mInstTypeIsLA = instrument->InstType().contains(QLatin1String("LA"), Qt::CaseInsensitive);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t frmMain::ConnectManualModule() {
  try {
    mNavBar->SelectTab(QStringLiteral("TabManual"));
    const IManualModule manual = Manual();
    manual.SetInstrument(1, CurrentInstrument());
    manual.ConnectInstrument();
    manual.UpdateConfigDisplay();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t frmMain::ReleaseInstrumentModules() {
  UnloadSamplePrepModule();
  UnloadManualModule();
  ModInst::ClearInstruments();
  return 0;
}

void frmMain::OnInstConfigChanged() {
  const int64_t mark = CAppServices::PanelMark();
  try {
    if (!DataAcq().Loaded()) return;
    DataAcq().UpdateConfigDisplay();
    SamplePrep().UpdateConfigDisplay();
    // Sample preparation rebuilt its sampler and cleared its method: both
    // modules show the working method again.
    if (mAcqEntry > 0 && mWorkingProcess->EntryCount() >= mAcqEntry) {
      const auto method = std::dynamic_pointer_cast<CMethAcquis>(mWorkingProcess->Entry(mAcqEntry)->Method());
      if (method) {
        SamplePrep().LoadMethod(method);
        DataAcq().LoadMethod(method);
      }
    }
    // An error shown before the change is old news, but for a command's
    // failure or warning the user has yet to see: the status read finds the
    // instrument back with another configuration on its own, and a run
    // that failed on the way must still say what failed. A warning a
    // module raised during the change (a read mode the instrument can no
    // longer read, the method now measures otherwise) stays in front of
    // the user too and is recorded, as a method's load does with its
    // warnings.
    CAppServices::ClearBackgroundError();
    RecordWarnings(mark, QStringLiteral("Warning changing instrument configuration"));
    const auto instrument = CurrentInstrument();
    ModAppFct::LogEvent(QStringLiteral("Changed instrument configuration: ") +
                        (instrument ? instrument->RecordID()->IDText() : QString()));
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

void frmMain::SaveInstrumentConfig() {
  try {
    const auto instrument = CurrentInstrument();
    if (!instrument) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    const QString id = instrument->RecordID()->IDText();
    if (!ModInst::KnownSerial(instrument->SerialNo())) {
      CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Instrument offline: Configuration was not saved")));
      return;
    }
    const auto& store = ModAppFct::State().DBProxy;
    if (!store) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    CErrorService::Check(store->SaveInstInfo(instrument));
    // The next start uses this instrument.
    CErrorService::Check(ModAppFct::SetSystemSetting(QStringLiteral("InstID"), id));
    CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Config has been saved successfully")));
    ModAppFct::LogEvent(QStringLiteral("Saved instrument configuration: ") + id);
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    ModAppFct::LogError(QStringLiteral("Error saving instrument configuration"), text);
  }
}

// ---------------------------------------------------------------------------
// Loading and unloading modules
// ---------------------------------------------------------------------------

int32_t frmMain::LoadModule(EModule pKind, const QString& pID) {
  const SModuleKind& kind = KindOf(pKind);
  QString& current = mModuleIds[KindIndex(pKind)];
  try {
    if (SameId(pID, current)) return 0;
    if (pID.isEmpty() && kind.EmptyKeepsModule) return 0;
    if (!current.isEmpty()) UnloadModule(pKind);
    if (pID.isEmpty() || (kind.NoneRemoves && SameId(pID, QStringLiteral("None")))) {
      LeaveHiddenTab(pKind);
      return 0;
    }

    const auto& modules = ModAppFct::State().ModuleInfo;
    const int32_t row = modules ? modules->ModuleIndex(pID, QString::fromLatin1(kind.TypeKey)) : -1;
    if (row < 1) {
      CErrorService::SetContext(pID);
      CErrorService::Check(ModMain::ErrNumber(QStringLiteral("DataAcq"), QStringLiteral("InvApp")));
    }
    CExtender* extender = mNavBar->AddModule(TabOf(pKind), modules->ModuleProgID(row), kind.Page);
    // The navigation bar has shown why the control could not be made.
    if (!extender) CErrorService::Check(PlatformError::CannotCreateObject);
    mSlots[KindIndex(pKind)] = extender;
    HookModuleEvents(pKind, extender);

    const IModuleControl module(extender);
    module.SetupModule(*UserConfig(), *UserRights());
    switch (pKind) {
      case EModule::SamplePrep:
        SamplePrep().SetConfigDir(ModAppFct::Store().Directory(QStringLiteral("Config")));
        SamplePrep().SetExchangeDir(ModAppFct::Store().Directory(QStringLiteral("Exchange")));
        SamplePrep().SetInstrument(1, CurrentInstrument());
        LoadModuleResource(row);
        module.LocalizeControl();
        SamplePrep().UpdateConfigDisplay();
        break;
      case EModule::Acq:
        DataAcq().SetInstrument(1, CurrentInstrument());
        LoadModuleResource(row);
        module.LocalizeControl();
        DataAcq().UpdateConfigDisplay();
        break;
      case EModule::Calc:
        LoadModuleResource(row);
        module.LocalizeControl();
        break;
      case EModule::Report: {
        Report().SetTempDir(ModAppFct::Store().Directory(QStringLiteral("Temporary")));
        Report().SetResultDir(ModAppFct::ResultDirectory());
        LoadModuleResource(row);
        module.LocalizeControl();
        const auto& user = ModAppFct::State().CurrentUser;
        Report().SetUser(user ? *user : CUser());
        break;
      }
      case EModule::Manual:
        Manual().SetConfigDir(ModAppFct::Store().Directory(QStringLiteral("Config")));
        LoadModuleResource(row);
        module.LocalizeControl();
        break;
    }
    // Recorded only now: a module whose set-up failed is not the kind's
    // module, and asking for the same id again tries again.
    current = pID;
    if (kind.HidesTab) mNavBar->SetTabVisible(TabOf(pKind), true);
    return 0;
  } catch (const KvError& error) {
    const int32_t number = error.Number();
    // A half-made control goes again, so the slot never holds a module
    // that did not take its set-up.
    if (mSlots[KindIndex(pKind)]) UnloadModule(pKind);
    current.clear();
    LeaveHiddenTab(pKind);
    if (pKind == EModule::Acq) {
      CUserPrompt::MsgBox(QStringLiteral("Invalid Module(") + pID + QLatin1Char(')'), MsgButtons::OKOnly,
                          MsgIcon::None, QString(), this);
    } else if (pKind == EModule::SamplePrep) {
      CUserPrompt::MsgBox(CErrorService::ErrorText(number), MsgButtons::OKOnly, MsgIcon::None, QString(), this);
    }
    return number;
  }
}

void frmMain::UnloadModule(EModule pKind) {
  const QString tab = TabOf(pKind);
  if (CExtender* extender = mSlots[KindIndex(pKind)].data()) extender->SetEventHandler(nullptr);
  mNavBar->RemoveModule(tab);
  if (KindOf(pKind).HidesTab) mNavBar->SetTabVisible(tab, false);
  mSlots[KindIndex(pKind)].clear();
  mModuleIds[KindIndex(pKind)].clear();
}

void frmMain::LeaveHiddenTab(EModule pKind) {
  // A tab hidden while it is shown would leave the bar on an empty page
  // that no toolbar command reaches, while the strip marks another tab.
  if (!KindOf(pKind).HidesTab || mSlots[KindIndex(pKind)] || !SameId(mNavBar->SelectedTab(), TabOf(pKind))) return;
  ShowTab(QStringLiteral("TabSetup"));
}

void frmMain::HookModuleEvents(EModule pKind, CExtender* pExtender) {
  pExtender->SetEventHandler(
      [this, pKind](CExtender&, const QString& pName, Args& pArgs) { OnModuleEvent(pKind, pName, pArgs); });
}

int32_t frmMain::LoadModuleResource(int32_t pRow) {
  try {
    const auto& modules = ModAppFct::State().ModuleInfo;
    if (pRow < 1 || !modules || modules->ModuleResource(pRow).isEmpty()) return 0;
    // A resource stays loaded for the life of the process; its class's
    // section tells that it is there.
    const QString className = CStringUtil::ClassPart(modules->ModuleProgID(pRow), QStringLiteral("."));
    if (CLocalizer::LangTable().IndexOf(className) > 0) return 0;
    bool ok = false;
    const int32_t product = modules->ModuleProduct(pRow).toInt(&ok);
    if (!ok) CErrorService::Check(PlatformError::TypeMismatch);
    const QString name = modules->ProductName(product).remove(QLatin1Char(' '));
    CErrorService::Check(ModMain::AddModuleResource(name));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

QString frmMain::DefaultModuleId(const QString& pTypeKey) {
  const auto& modules = ModAppFct::State().ModuleInfo;
  if (!modules) return QString();
  for (int32_t row = 1; row <= modules->ModuleCount(); ++row) {
    if (SameId(modules->ModuleType(row), pTypeKey)) return modules->ModuleID(row);
  }
  return QString();
}
