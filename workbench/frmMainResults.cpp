// The result file commands: load a result record, and save the selected
// result as a record, a text export or a spectrum or time-drive file.
#include "frmMain.h"
#include "WorkbenchText.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CSpectrumFile.h"
#include "platform/Hourglass.h"
#include "services/CDBProxy.h"
#include "services/ModAppFct.h"
#include "services/ModMain.h"
#include "workbench/ExportAscii.h"
#include "workbench/controls/UCNavBar.h"
#include "workbench/controls/UCResults.h"

using WorkbenchText::Text;
using WorkbenchText::RecordLine;

// The dialog's non-zero answer ends the command before the hourglass or any status text. Each
// Check throws on a non-zero number, so a failing step skips the later ones and lands in the
// handler, which shows and logs the error text.
void frmMain::LoadResultFile() {
  QString path;
  if (ModAppFct::Store().DlgImportRecord(Text("Load Data"), QString(), ModAppFct::ResultDirectory(),
                                    QStringLiteral("res"), path) != 0)
    return;
  const CHourglass hourglass;
  const int64_t mark = CAppServices::PanelMark();
  try {
    CAppServices::ShowStatus(Text("Loading Data ..."));
    // The record is imported first, so the method and result pushed next are the imported ones.
    CErrorService::Check(ImportResultRecord(path));
    CErrorService::Check(PushMethodToModules());
    CErrorService::Check(PushResultToModules());
    mExpData->DisplayTable();
    mNavBar->UpdateCurrTab();
    SetAppState(StateReady);
    CloseCommand(Text("Data loaded successfully"), mark, QStringLiteral("Warning loading result from ") + path);
    // Logged only once every step succeeded, naming the result now selected.
    ModAppFct::LogEvent(QStringLiteral("Loaded result ") + RecordLine(*SelectedResult()) + QStringLiteral(" <= ") +
                        path);
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    ModAppFct::LogError(QStringLiteral("Error loading result from ") + path, text);
  }
}

// Gives back nothing, after showing the System/ErrNoData error, when no result is selected or the
// selected one holds neither records nor corrections. Otherwise it returns the result as shown;
// one without a name is given MakeResultName's, for example "Result" when the mask asks for none
// of B, S, T or A.
std::shared_ptr<CResults> frmMain::ResultToSave() {
  if (SelectedResultEmpty()) {
    CAppServices::ShowError(CErrorService::ErrorText(ModMain::ErrNumber(QStringLiteral("System"), QStringLiteral("ErrNoData"))));
    return nullptr;
  }
  const auto result = ResultAsShown();
  if (result->Name().isEmpty()) result->SetName(MakeResultName());
  return result;
}

void frmMain::ExportResult() {
  const auto result = ResultToSave();
  if (!result) return;
  // The name is replaced before anything is written; the handler puts this one back when the save
  // fails.
  const QString oldName = result->Name();
  // The dialog opens on the result's name and hands back the confirmed path in the same variable.
  QString path = oldName;
  if (ModAppFct::Store().DlgExportRecord(Text("Export Result"),
                                    QStringLiteral("Binary Data;res,Ascii Data;txt,ZQ Spectrum;sp,ZQ Timedrive;td"),
                                    ModAppFct::ResultDirectory(), QStringLiteral("res"), path,
                                    QStringLiteral("CResults")) != 0)
    return;
  const CHourglass hourglass;
  try {
    CollectMethodIntoResult(*result);
    // The confirmed path's extension decides, whatever filter was shown; an
    // extension none of the writers knows is refused before the result is
    // renamed, so nothing claims a save that did not happen.
    const QString extension = CFileUtil::Extension(path).toLower();
    const bool record = extension == QLatin1String("res");
    const bool text = extension == QLatin1String("txt");
    const bool spectrum = extension == QLatin1String("sp") || extension == QLatin1String("td");
    if (!record && !text && !spectrum) CErrorService::Check(PlatformError::BadFileName);
    // The result takes the file's bare name: "/data/Run1.res" makes it "Run1". On success it keeps
    // that name for text and spectrum exports as well.
    result->SetName(CFileUtil::StripExtension(CFileUtil::StripDirectory(path)));
    if (record) {
      // Only a record export gets a fresh identity before writing; the other formats leave the
      // identity as it was.
      result->SetIdentity(CAppServices::NewIdentity());
      CErrorService::Check(ModAppFct::Store().ExportRecord(path, result));
      NoteResultInFile(result, path);
      ModAppFct::LogEvent(QStringLiteral("Saved result ") + RecordLine(*result) + QStringLiteral(" => ") + path);
    } else {
      // Text and spectrum files hold only the first acquisition data, so the event names that data
      // rather than the result.
      const auto data = result->AcqData(1);
      if (text) {
        CErrorService::Check(ExportAscii::ExportDataAscii(path, data));
      } else {
        // This writer reports through its out-parameter instead of a return value; Check turns a
        // non-zero value into the throw the handler catches.
        int32_t error = 0;
        CSpectrumFile::ExportAcqData(path, *data, QStringLiteral("ZQAscii"), error);
        CErrorService::Check(error);
      }
      ModAppFct::LogEvent(QStringLiteral("Exported result ") + data->Name() + QStringLiteral(" => ") + path);
    }
    mExpData->DisplayTable();
    CAppServices::ShowStatus(Text("Result saved successfully"));
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    result->SetName(oldName);
    ModAppFct::LogError(QStringLiteral("Error saving result ") + oldName + QStringLiteral(" => ") + path, text);
  }
}

// Saves into the store by record name instead of by path. The store's path for that name is what
// the result is noted as living in.
void frmMain::SaveResultToDatabase() {
  const auto result = ResultToSave();
  if (!result) return;
  const QString oldName = result->Name();
  QString name = oldName;
  if (ModAppFct::Store().DlgSaveRecord(Text("Save Result"), QStringLiteral("CResults"), name) != 0) return;
  const CHourglass hourglass;
  try {
    // The current method goes into the result before it is renamed and stored, so the record
    // carries the method in use now.
    CollectMethodIntoResult(*result);
    result->SetName(name);
    result->SetIdentity(CAppServices::NewIdentity());
    CErrorService::Check(ModAppFct::Store().SaveRecord(name, result));
    NoteResultInFile(result, ModAppFct::Store().RecordPath(QStringLiteral("CResults"), name));
    mExpData->DisplayTable();
    CAppServices::ShowStatus(Text("Result saved successfully"));
    ModAppFct::LogEvent(QStringLiteral("Saved result ") + RecordLine(*result) + QStringLiteral(" => ") + name);
  } catch (const KvError& error) {
    const QString text = CErrorService::ErrorText(error.Number());
    CAppServices::ShowError(text);
    // Any failure, including a refused dialog name from the store, restores the name the result
    // had before.
    result->SetName(oldName);
    ModAppFct::LogError(QStringLiteral("Error saving result ") + oldName + QStringLiteral(" => ") + name, text);
  }
}
