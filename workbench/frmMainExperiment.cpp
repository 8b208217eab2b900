// The experiment commands: clear, load and save the whole experiment as one
// file, and exchange the sample preparation module's standards and samples
// with a sample-information text.
#include "frmMain.h"
#include "WorkbenchText.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CResults.h"
#include "kvbase/CStringList.h"
#include "platform/Hourglass.h"
#include "platform/UserPrompt.h"
#include "services/CDBProxy.h"
#include "services/ImportInfo.h"
#include "services/ModAppFct.h"
#include "workbench/controls/UCResults.h"

using WorkbenchText::Text;

namespace {

void ShowFailure(const KvError& pError) { CAppServices::ShowError(CErrorService::ErrorText(pError.Number())); }

// The exchange text's sections and the module's list each one fills.
struct SInfoSection {
  const char* Header;
  const char* List;
};
constexpr SInfoSection kInfoSections[] = {
    {"[Generic]", "Generic"}, {"[Standards]", "Standard"}, {"[Samples]", "Sample"}};

}  // namespace

std::shared_ptr<CExperiment> frmMain::Experiment() const {
  auto experiment = std::dynamic_pointer_cast<CExperiment>(mExpData->ExperimentRef());
  if (!experiment) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return experiment;
}

void frmMain::ClearExperimentAsk() {
  const QString question =
      CLocalizer::GetText(QStringLiteral("MsgDelExp"), QStringLiteral("Clearing the experiment will result in a loss of unsaved results")) +
      QLatin1Char('\n') +
      CLocalizer::GetText(QStringLiteral("AskDelExp"), QStringLiteral("Do you want to clear the experiment"));
  if (CUserPrompt::MsgBox(question, MsgButtons::OKCancel, MsgIcon::None, QString(), this) != MsgAnswer::OK) return;
  // The list raises ResultCleared, which empties the modules.
  mExpData->ClearExperiment();
}

void frmMain::LoadExperimentFile() {
  QString path;
  if (ModAppFct::Store().DlgImportRecord(Text("Load Experiment"), QString(), ModAppFct::ResultDirectory(),
                                         QStringLiteral("exp"), path) != 0)
    return;
  const CHourglass hourglass;
  const auto experiment = Experiment();
  const int64_t mark = CAppServices::PanelMark();
  try {
    CAppServices::ShowStatus(Text("Loading Experiment ..."));
    // A load that fails leaves the experiment as it was.
    CErrorService::Check(ModAppFct::Store().ImportRecord(path, experiment));
    NoteExperimentInFile(path);
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    ModAppFct::LogError(QStringLiteral("Error loading experiment from ") + path, text);
    mExpData->DisplayTable();
    return;
  }
  // The selected row belonged to the experiment that was replaced: leaving
  // it must not write the modules' state into the loaded result now at that
  // position, so the row is let go without events first.
  mExpData->SetSelected(0);
  mExpData->DisplayTable();
  // Selecting fills the modules; an empty experiment leaves them empty.
  mExpData->SelectResult(experiment->Count() > 0 ? 1 : 0);
  CloseCommand(Text("Experiment loaded successfully"), mark, QStringLiteral("Warning loading experiment from ") + path);
  ModAppFct::LogEvent(QStringLiteral("Loaded result ") + experiment->Name() + QStringLiteral(" <= ") + path);
}

void frmMain::SaveExperimentFile() {
  QString path;
  if (ModAppFct::Store().DlgExportRecord(Text("Save Experiment"), QString(), ModAppFct::ResultDirectory(),
                                         QStringLiteral("exp"), path, QStringLiteral("CExperiment")) != 0)
    return;
  const CHourglass hourglass;
  const auto experiment = Experiment();
  const QString oldName = experiment->Name();
  try {
    CAppServices::ShowStatus(Text("Saving Experiment Data..."));
    ResultAsShown();
    // The file carries the name the experiment takes with this save; a
    // save that fails gives the old one back.
    experiment->SetName(CFileUtil::StripExtension(CFileUtil::StripDirectory(path)));
    CErrorService::Check(ModAppFct::Store().ExportRecord(path, experiment));
    NoteExperimentInFile(path);
    CAppServices::ShowStatus(Text("Experiment saved successfully"));
    ModAppFct::LogEvent(QStringLiteral("Saved experiment ") + experiment->Name() + QStringLiteral(" => ") + path);
  } catch (const KvError& error) {
    experiment->SetName(oldName);
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    ModAppFct::LogError(QStringLiteral("Error saving experiment ") + oldName + QStringLiteral(" => ") + path, text);
  }
}

void frmMain::ImportSampleInfoFile() {
  CDBProxy& store = ModAppFct::Store();
  QString path;
  if (store.DlgImportRecord(Text("Import Sample Info"), QString(), store.Directory(QStringLiteral("Exchange")),
                            QStringLiteral("txt"), path) != 0)
    return;
  try {
    CStringList lines;
    CErrorService::Check(store.ImportAscii(path, lines));
    const ISamplePrepModule samplePrep = SamplePrep();
    // A section the text lacks gives an empty table, which leaves that
    // list of the module as it is. The module judges the rows itself.
    for (const SInfoSection& section : kInfoSections) {
      const auto rows = ImportInfo::GetInfoSection(QString::fromLatin1(section.Header), lines);
      samplePrep.ImportList(QString::fromLatin1(section.List), ImportInfo::LinesToTable(*rows));
    }
  } catch (const KvError& error) {
    ShowFailure(error);
  }
}

void frmMain::ExportSampleInfoFile() {
  CDBProxy& store = ModAppFct::Store();
  QString path;
  if (store.DlgExportRecord(Text("Export Sample Info"), QString(), store.Directory(QStringLiteral("Exchange")),
                            QStringLiteral("txt"), path) != 0)
    return;
  try {
    CStringList lines;
    const ISamplePrepModule samplePrep = SamplePrep();
    for (const SInfoSection& section : kInfoSections) {
      // An empty table for each list: one the module leaves untouched
      // (nothing to give) writes no section, never the previous list's rows.
      const auto table = std::make_shared<CGenericList>();
      CErrorService::Check(samplePrep.ExportList(QString::fromLatin1(section.List), table));
      CErrorService::Check(
          ImportInfo::AddInfoSection(*ImportInfo::TableToLines(*table), QString::fromLatin1(section.Header), lines));
    }
    CErrorService::Check(store.ExportAscii(path, lines));
  } catch (const KvError& error) {
    ShowFailure(error);
  }
}
