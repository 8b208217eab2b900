// The validation run of the main window, its result panel and graph, and
// the log line and record every completed run leaves behind.
#include <initializer_list>

#include <QColor>
#include <QFile>
#include <QLabel>

#include "kvbase/AppClock.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CConvert.h"
#include "services/CDBProxy.h"
#include "kvbase/CDataServices.h"
#include "validation/core/CDataValid.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CSignature.h"
#include "kvbase/CUser.h"
#include "kvbase/CVector.h"
#include "instrument/CZOLKProxy.h"
#include "platform/ModalDialog.h"
#include "platform/SafeFile.h"
#include "kvcontrols/KVGraph.h"
#include "services/ModAppFct.h"
#include "PnlResults.h"
#include "ValidDialogs.h"
#include "ValidStartup.h"
#include "validation/core/ValidEvaluation.h"
#include "ValidTBMain.h"
#include "frmMain.h"

namespace Validation {

namespace {
using Eval = ValidEvaluation;

// Looks the key up through CLocalizer, so every status and log text below is shown in the current
// language.
QString Text(const char* pKey) { return CLocalizer::GetText(QString::fromLatin1(pKey)); }

// False only for the CConvert no-value marker, so an unset parameter or a missing result can be
// told apart from a real zero.
bool HasValue(double pValue) { return !CConvert::IsNoValue(pValue); }


// Green over a scan's limit range, open in Y.
const QColor kLimitBandColour(0, 192, 0);
// Shades X from the set's Min to its Max; the two Y bounds are passed as no-value, which leaves
// the band open in Y.
void MarkLimits(KVGraph& pGraph, const CScanParams& pSet) {
  pGraph.AddBand(pSet.Min, pSet.Max, CConvert::NoValue(), CConvert::NoValue(), kLimitBandColour);
}

// X of a scan: start, start + interval, ... for the set's point count; Y
// sized alike (the read loop empties it again and appends what arrives).
void SizeScanCurve(CCurve& pCurve, const CScanParams& pSet) {
  // The point count comes from ModParams, and the vectors are indexed from 1 to n.
  const int32_t n = ModParams::ScanPointCount(pSet);
  pCurve.X()->Init(n);
  // For example, Start 380 and Interval 0.5 give X(1)=380, X(2)=380.5 and X(3)=381.
  for (int32_t i = 1; i <= n; ++i) pCurve.X()->SetItem(i, pSet.Start + (i - 1) * pSet.Interval);
  pCurve.Y()->Init(n);
}

// Same as SizeScanCurve, but on a time axis that starts at 0: Interval 2 and four points give 0,
// 2, 4 and 6.
void SizeTDCurve(CCurve& pCurve, const CTDParams& pSet) {
  const int32_t n = ModParams::TDPointCount(pSet);
  pCurve.X()->Init(n);
  for (int32_t i = 1; i <= n; ++i) pCurve.X()->SetItem(i, (i - 1) * pSet.Interval);
  pCurve.Y()->Init(n);
}

// A loaded record's curve may not fit its own parameters; a peak beyond
// its X then counts as no peak rather than ending the load.
Eval::ScanOutcome JudgeLoadedScan(const CCurve& pCurve, const CScanParams& pSet) {
  // Any KvError from JudgeScan becomes a default-constructed ScanOutcome, so one odd stored curve
  // cannot stop the rest of a loaded record from being judged.
  try {
    return Eval::JudgeScan(pCurve, pSet);
  } catch (const KvError&) {
    return Eval::ScanOutcome();
  }
}

// Numeric settings go out in the stored form with their own pattern; the
// first that fails ends the sending with its number.
struct NumberSetting {
  // Property name sent to the instrument.
  const char* ID;
  // Number to send, turned into text by Format.
  double Value;
  // CConvert pattern, such as "0.0" for one decimal or "0" for a whole number.
  const char* Format;
};
// Sends the settings in list order. The first non-zero result is returned and the settings after
// it are not sent. It returns 0 when every send succeeds or the list is empty.
int32_t SendNumbers(CZOLKProxy& pProxy, std::initializer_list<NumberSetting> pSettings) {
  for (const NumberSetting& setting : pSettings) {
    const int32_t result = pProxy.SendProperty(
        QString::fromLatin1(setting.ID), CConvert::FormatDouble(setting.Value, QString::fromLatin1(setting.Format)));
    if (result != 0) return result;
  }
  return 0;
}

// A measurement read into its result curve (Y emptied first, each batch
// appended while it falls on the grid of X) and drawn after every batch.
int32_t ReadAcquisition(CZOLKProxy& pProxy, KVGraph* pGraph, const QString& pRun, const QString& pProperty,
                        CZOLKProxy::StopOn pStopOn, const CVector& pX, CVector& pY, int32_t pCurve) {
  // Emptied even though the curve was sized beforehand, so appending starts at point 1 and Y holds
  // only what this run delivered.
  pY.Resize(0);
  // The callback runs once per batch and gets the grid length from X. The graph is drawn only when
  // one is given. The proxy's return value is the run's error number.
  return pProxy.RunAcquisition(pRun, pProperty, pStopOn, [&](const std::vector<double>& pBatch) {
    pY.AppendOnGrid(pBatch, pX.Count());
    if (pGraph) pGraph->SetCurveData(pCurve, pX, pY);
  });
}
}  // namespace

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

void frmMain::RunValidation() {
  // A second call during a run returns at once and leaves the running one untouched.
  if (mRunning) return;
  // Held for the whole call, including the lock release after the catch.
  const CBusyGuard busy;
  try {
    // Abort and stop requests and the error context left from an earlier run are cleared, so a
    // stale request cannot end this run at its first check.
    CAppServices::SetAbortRequested(false);
    CDataServices::SetStopRequested(false);
    CErrorService::SetContext(QString());
    // While this is set, ShowResultCurve ignores clicks on result rows, so the graph being drawn
    // cannot be replaced mid-run.
    mRunning = true;
    EnableMenus(false);
    mTBMain->SetStatusStarted();
    ClearResults();
    // Only ShowVerdict lowers this, so it stays true only if no step reported a failure.
    mPassed = true;
    // The start time, not the save time, becomes the record's valid date in SaveValidationRecord.
    mRunTime = CWallClock::Now();

    // Check raises the error, which the catch below reports, before the null proxy is
    // dereferenced.
    if (!mProxy) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    // The lock is released after the try/catch, on the success path and the error path alike.
    CErrorService::Check(mProxy->SetLock(true));
    // Set by LoadValidationRecord. A loaded record may have replaced mParams, so the instrument is
    // set up again before anything is measured.
    if (mReloadMark) {
      InitInstrument();
      mReloadMark = false;
    }
    // An instrument that does not answer fails the run with the program's
    // own message, not with whatever its first command brings back.
    int32_t status = 0;
    double intensity = 0;
    double temp = 0;
    // A status of 0 is taken to mean the instrument is offline.
    mProxy->GetStatus(status, intensity, temp);
    if (status == 0) CErrorService::Check(CZOLKProxy::InstOfflineError());
    // A validation is stamped on the instrument it names: one that was
    // never identified (a failed start, another instrument plugged in since)
    // cannot be validated.
    if (!mIdentified) CErrorService::Check(ValidStartup::MessageNumber(QStringLiteral("NotIdentified")));
    CAppServices::ShowStatus(Text("Starting Validation .."));
    ModAppFct::LogEvent(Text("Started Validation"));

    // Each step returns an error number, and Check turns a non-zero one into the error that ends
    // the run and skips the remaining steps. The order matters: RamanTD reads the peak that
    // RamanScan stores.
    CErrorService::Check(PrepareInstrument());
    CErrorService::Check(InsertSample(QStringLiteral("Sealed Water Cell")));
    CErrorService::Check(WaitLampWarmUp());
    CErrorService::Check(RamanScan());
    CErrorService::Check(RamanTD());
    CErrorService::Check(ScatterScan(1));
    CErrorService::Check(ScatterScan(2));
    CAppServices::ShowStatus(Text("Finished Validation"));

    // The log line and the record come before the stamp: an instrument
    // marked as validated always has the record of that validation.
    AppendValidationLog(mPassed);
    // SaveValidationRecord returns its error number instead of raising it, so its cause can be put
    // into the context before the program's own message is raised.
    if (const int32_t saveError = SaveValidationRecord(); saveError != 0) {
      // The cause (a refused right, a full disk) goes with the message.
      CErrorService::SetContext(CErrorService::ErrorText(saveError));
      CErrorService::Check(ValidStartup::MessageNumber(QStringLiteral("RecordNotSaved")));
    }
    // Stamped only when every verdict passed and instrument info is loaded.
    if (mPassed && mInstInfo) {
      const QDateTime now = CWallClock::Now();
      // Stored as a date serial, the form that FormatDate reads back for the label.
      mInstInfo->SetValidationDate(Variant::SerialFromDateTime(now));
      if (QLabel* label = InfoLabel(QStringLiteral("LblValidDate")))
        label->setText(CConvert::FormatDate(mInstInfo->ValidationDate(), QStringLiteral("Short Date")));
      // Without a DB proxy, the new date stays in memory only.
      if (const auto& db = ModAppFct::State().DBProxy) db->SaveInstInfo(mInstInfo);
    }

    // The start control follows the identification state, not the outcome of the run.
    SetCanStart(mIdentified);
    EnableMenus(true);
    ModAppFct::LogEvent(mPassed ? Text("Validation succeeded") : Text("Validation failed"));
    mRunning = false;
  } catch (const KvError& e) {
    // Error path: the message is shown, the menus come back, and the run counts as failed. No
    // validation date is stamped.
    const QString text = CErrorService::ErrorText(e.Number());
    CAppServices::ShowError(text);
    SetCanStart(mIdentified);
    EnableMenus(true);
    mRunning = false;
    mPassed = false;
    ModAppFct::LogError(Text("Validation failed"), text);
  }
  // Released after both paths. A failure here is swallowed so that it cannot mask the run's
  // result.
  if (mProxy) {
    try {
      mProxy->SetLock(false);
    } catch (const KvError&) {
      // The run is over either way; a lock the server lost needs no release.
    }
  }
}

int32_t frmMain::PrepareInstrument() {
  try {
    QString answer;
    // Only a lamp that was on already spares the warm-up.
    mLampWasOn = mProxy->ExecCommandSynch(QStringLiteral("Get Lamp"), answer) == 0 && answer == QLatin1String("On");
    // Sent in the order listed, with the lamp switched on among them. The first non-zero result
    // ends the sending, and an error raised inside is returned as its number.
    const std::pair<const char*, const char*> settings[] = {
        {"LumMode", "Fluor"},  {"Lamp", "On"},     {"ExCorr", "On"},
        {"EmCutFilter", "Clear"}, {"ExFilter", "Clear"}, {"EmFilter", "Clear"},
        {"Scan.HighResData", "False"}};
    for (const auto& setting : settings) {
      const int32_t result =
          mProxy->SendProperty(QString::fromLatin1(setting.first), QString::fromLatin1(setting.second));
      if (result != 0) return result;
    }
    return 0;
  } catch (const KvError& e) {
    return e.Number();
  }
}

// A cancelled dialog returns the abort number, which RunValidation's Check turns into the end of
// the run.
int32_t frmMain::InsertSample(const QString& pSampleName) {
  frmAddSample dialog(this);
  dialog.SetSampleID(pSampleName);
  CModalDialog::Run(dialog);
  return dialog.ok ? 0 : CAppServices::AbortErrorNumber();
}

int32_t frmMain::WaitLampWarmUp() {
  // Set by PrepareInstrument. A lamp that was already on skips the wait.
  if (mLampWasOn) return 0;
  // Counts down from 30 to 1 with the "00" pattern, for example "Waiting Lamp initialized 05 s". A
  // stop or abort is checked after each second of waiting.
  for (int32_t n = 30; n >= 1; --n) {
    CAppServices::ShowStatus(Text("Waiting Lamp initialized ") + CConvert::FormatLong(n, QStringLiteral("00")) +
                             QStringLiteral(" s"));
    CAppServices::Wait(1.0);
    if (CDataServices::StopRequested() || CAppServices::AbortRequested()) return CAppServices::AbortErrorNumber();
  }
  return 0;
}

int32_t frmMain::RamanScan() {
  // A scan that delivers nothing must not be judged on an earlier peak.
  mRamanPeakWl = CConvert::NoValue();
  mRamanPeakMax = CConvert::NoValue();
  mRamanPeakHeight = CConvert::NoValue();
  try {
    const CScanParams& set = mParams.RamanScan;
    CAppServices::ShowStatus(Text("Running Raman Scan .."));
    SetResultState(Eval::RamanPeakRow, Eval::Checking);

    // Axis 2 is Y; scans scale it themselves, while RamanTD switches this off to use fixed bounds.
    mKVGResult->SetAutoMax(2, true);
    // Sets the axes and the limit band and makes curve slot 0 the current curve.
    ShowScanGraph(set, 0);
    // The graph's own curve index, which the read loop draws into.
    const int32_t graphCurve = mKVGResult->AddCurve(mCurrentCurve->ID());

    CErrorService::Check(SetupScanMeasurement(set));
    // The shifted excitation is sent after the scan is set up. Its result is not checked.
    if (mProxy->IsInSimulation()) {
      // The simulated water cell answers the Raman band as the scatter of
      // an excitation moved onto it.
      mProxy->SendProperty(QStringLiteral("ExWl"),
                           CConvert::FormatDouble(Eval::RamanShiftedExWl(set.ExWl), QStringLiteral("0.0")));
    }
    SizeScanCurve(*mCurrentCurve, set);
    CErrorService::Check(RunScanMeasurement(*mCurrentCurve->X(), *mCurrentCurve->Y(), graphCurve));

    // An error from judging goes to the catch, which fails the peak row.
    const Eval::ScanOutcome outcome = Eval::JudgeScan(*mCurrentCurve, set);
    // Kept for RamanTD, which uses the peak's wavelength and maximum.
    mRamanPeakWl = outcome.PeakX;
    mRamanPeakMax = outcome.Max;
    mRamanPeakHeight = outcome.Height;
    SetResultText(Eval::RamanPeakRow, Eval::FormatRow(Eval::RamanPeakRow, mRamanPeakWl));
    SetResultText(Eval::RamanHeightRow, Eval::FormatRow(Eval::RamanHeightRow, mRamanPeakHeight));
    // Only the peak row gets a verdict; the height row gets its value text alone.
    ShowVerdict(Eval::RamanPeakRow, outcome.Passed);
    CAppServices::ShowStatus(QString());
    return 0;
  } catch (const KvError& e) {
    // Marks the row failed and, through ShowVerdict, the whole run as failed.
    ShowVerdict(Eval::RamanPeakRow, false);
    return e.Number();
  }
}

int32_t frmMain::RamanTD() {
  try {
    // Not const: the wavelengths actually used are written back into mParams.RamanTD.
    CTDParams& set = mParams.RamanTD;
    CAppServices::ShowStatus(Text("Running Timedrive at Raman Peak .."));
    SetResultState(Eval::SignalToNoiseRow, Eval::Checking);

    const bool exGiven = HasValue(set.ExWl);
    const bool emGiven = HasValue(set.EmWl);
    // An unset excitation falls back to the Raman scan's excitation, and an unset emission to the
    // peak just found. For example, with EmWl unset and the peak at 397.0, the drive runs at
    // 397.0.
    set.ExWlUsed = exGiven ? set.ExWl : mParams.RamanScan.ExWl;
    set.EmWlUsed = emGiven ? set.EmWl : mRamanPeakWl;

    mKVGResult->Clear();
    mKVGResult->ClearBands();
    mKVGResult->SetAutoMax(2, false);
    // Around the peak's own level when the drive sits on the peak just
    // found; a Raman scan without a maximum leaves the drive's own range.
    double yMin = 0;
    double yMax = set.YMax;
    if (HasValue(mRamanPeakMax)) {
      // With a peak maximum of 1000 and neither wavelength given, Y runs from 900 to 1100. If
      // either is given, it runs from 0 to 1100. With no maximum, it runs from 0 to set.YMax.
      yMin = !exGiven && !emGiven ? 0.9 * mRamanPeakMax : 0;
      yMax = 1.1 * mRamanPeakMax;
    }
    CErrorService::Check(SetGraphAxes(0, set.Duration, QStringLiteral("Time"), QStringLiteral("S"), yMin, yMax,
                                      QStringLiteral("Int"), QStringLiteral("#")));
    // Slot 1 is the time-drive curve made by CreateResultCurves.
    mCurrentCurve = mCurves[1];
    const int32_t graphCurve = mKVGResult->AddCurve(mCurrentCurve->ID());

    CErrorService::Check(SetupTimeDriveMeasurement(set));
    if (mProxy->IsInSimulation()) {
      mProxy->SendProperty(QStringLiteral("ExWl"), CConvert::FormatDouble(mRamanPeakWl, QStringLiteral("0.0")));
    }
    SizeTDCurve(*mCurrentCurve, set);
    CErrorService::Check(RunTimeDriveMeasurement(*mCurrentCurve->X(), *mCurrentCurve->Y(), graphCurve));

    // Drift and signal-to-noise are judged against the Raman maximum and MinSN; only the
    // signal-to-noise row carries the verdict.
    const Eval::TDOutcome outcome = Eval::JudgeTD(*mCurrentCurve, mRamanPeakMax, set.MinSN);
    SetResultText(Eval::DriftRow, Eval::FormatRow(Eval::DriftRow, outcome.Drift));
    SetResultText(Eval::SignalToNoiseRow, Eval::FormatRow(Eval::SignalToNoiseRow, outcome.SignalToNoise));
    ShowVerdict(Eval::SignalToNoiseRow, outcome.Passed);
    CAppServices::ShowStatus(QString());
    return 0;
  } catch (const KvError& e) {
    ShowVerdict(Eval::SignalToNoiseRow, false);
    return e.Number();
  }
}

int32_t frmMain::ScatterScan(int32_t pIndex) {
  // Any other index returns InvalidCall without touching a result row.
  if (pIndex != 1 && pIndex != 2) return PlatformError::InvalidCall;
  // Index 1 gives row 5 and index 2 gives row 6.
  const int32_t row = pIndex + 4;
  try {
    // Scatter is zero-based, while pIndex is 1 or 2.
    const CScanParams& set = mParams.Scatter[pIndex - 1];
    CAppServices::ShowStatus(Text("Running Rayleigh Scatter Scan at ") +
                             CConvert::FormatDouble(set.ExWl, QString(), CConvert::kDisplayForm) +
                             QStringLiteral("nm ..."));
    SetResultState(row, Eval::Checking);

    mKVGResult->SetAutoMax(2, true);
    // Curve slots 2 and 3, made as "Rayleigh1" and "Rayleigh2".
    ShowScanGraph(set, pIndex + 1);
    const int32_t graphCurve = mKVGResult->AddCurve(mCurrentCurve->ID());

    CErrorService::Check(SetupScanMeasurement(set));
    SizeScanCurve(*mCurrentCurve, set);
    CErrorService::Check(RunScanMeasurement(*mCurrentCurve->X(), *mCurrentCurve->Y(), graphCurve));

    const Eval::ScanOutcome outcome = Eval::JudgeScan(*mCurrentCurve, set);
    SetResultText(row, Eval::FormatRow(row, outcome.PeakX));
    ShowVerdict(row, outcome.Passed);
    return 0;
  } catch (const KvError& e) {
    ShowVerdict(row, false);
    return e.Number();
  }
}

int32_t frmMain::SetupScanMeasurement(const CScanParams& pSet) {
  const int32_t result = SendNumbers(
      *mProxy, {{"ExSlit", pSet.ExSlit, "0.0"}, {"EmSlit", pSet.EmSlit, "0.0"}, {"Voltage", pSet.Voltage, "0"}});
  if (result != 0) return result;
  // Emission scan at the fixed excitation.
  return mProxy->SetupScan(2, pSet.Start, pSet.End, pSet.Interval, pSet.Speed, pSet.ExWl);
}

int32_t frmMain::RunScanMeasurement(CVector& pX, CVector& pY, int32_t pCurve) {
  // A scan stops only on abort, while a time drive also stops on a stop request.
  return ReadAcquisition(*mProxy, mKVGResult, QStringLiteral("Run Scan"), QStringLiteral("Scan.Intensity"),
                         CZOLKProxy::StopOn::Abort, pX, pY, pCurve);
}

int32_t frmMain::SetupTimeDriveMeasurement(const CTDParams& pSet) {
  // The wavelengths set in RamanTD go first, then the slits and the voltage.
  const int32_t result = SendNumbers(*mProxy, {{"ExWl", pSet.ExWlUsed, "0.0"},
                                               {"EmWl", pSet.EmWlUsed, "0.0"},
                                               {"ExSlit", pSet.ExSlit, "0.0"},
                                               {"EmSlit", pSet.EmSlit, "0.0"},
                                               {"Voltage", pSet.Voltage, "0"}});
  if (result != 0) return result;
  // Fixed wavelengths from 0 to the duration, with the response as the
  // instrument wants it: negative.
  return mProxy->SetupTimedrive(1, 0, pSet.Duration, pSet.Interval, -pSet.Response);
}

int32_t frmMain::RunTimeDriveMeasurement(CVector& pX, CVector& pY, int32_t pCurve) {
  return ReadAcquisition(*mProxy, mKVGResult, QStringLiteral("Run TD"), QStringLiteral("TD.Intensity"),
                         CZOLKProxy::StopOn::AbortOrStopRequest, pX, pY, pCurve);
}

// ---------------------------------------------------------------------------
// Result panel, graph and curves
// ---------------------------------------------------------------------------

void frmMain::ClearResults() { mPnlResults->ClearResults(); }

void frmMain::SetResultText(int32_t pRow, const QString& pText) { mPnlResults->SetResultText(pRow, pText); }

void frmMain::SetResultState(int32_t pRow, int32_t pState) { mPnlResults->SetResultState(pRow, pState); }

void frmMain::ShowLimits() { mPnlResults->ShowLimits(mParams); }

// Redraw is off while the axes change, so the graph is drawn once. It is switched back on in the
// catch as well. Axis 1 is X and axis 2 is Y.
int32_t frmMain::SetGraphAxes(double pXMin, double pXMax, const QString& pXCaption, const QString& pXUnit,
                              double pYMin, double pYMax, const QString& pYCaption, const QString& pYUnit) {
  mKVGResult->SetRedraw(false);
  try {
    mKVGResult->Clear();
    mKVGResult->ClearBands();
    mKVGResult->SetAxisMin(1, pXMin);
    mKVGResult->SetAxisMax(1, pXMax);
    mKVGResult->SetAxisCaption(1, pXCaption);
    mKVGResult->SetAxisUnit(1, pXUnit);
    mKVGResult->SetAxisMin(2, pYMin);
    mKVGResult->SetAxisMax(2, pYMax);
    mKVGResult->SetAxisCaption(2, pYCaption);
    mKVGResult->SetAxisUnit(2, pYUnit);
    mKVGResult->SetRedraw(true);
    return 0;
  } catch (const KvError& e) {
    mKVGResult->SetRedraw(true);
    return e.Number();
  }
}

void frmMain::ShowVerdict(int32_t pRow, bool pPassed) {
  // Only lowers mPassed and never raises it again within a run.
  SetResultState(pRow, pPassed ? Eval::Passed : Eval::Failed);
  if (!pPassed) mPassed = false;
}

void frmMain::ShowScanGraph(const CScanParams& pSet, int32_t pCurve) {
  // Raises the axes error through Check. The current curve changes only after the axes and band
  // are set.
  CErrorService::Check(SetGraphAxes(pSet.Start, pSet.End, QStringLiteral("Wl"), QStringLiteral("nm"), 0, pSet.YMax,
                                    QStringLiteral("Int"), QStringLiteral("#")));
  MarkLimits(*mKVGResult, pSet);
  mCurrentCurve = mCurves[pCurve];
}

void frmMain::ShowResultCurve(int32_t pRow) {
  // Ignored during a run, so result clicks cannot redraw the graph mid-run.
  if (mRunning) return;
  try {
    mKVGResult->Clear();
    mKVGResult->ClearBands();
    // Both Raman rows show slot 0, both time-drive rows slot 1, and the scatter rows slots 2 and
    // 3. Any other row keeps the current curve and redraws it on the cleared graph.
    switch (pRow) {
      case Eval::RamanPeakRow:
      case Eval::RamanHeightRow:
        ShowScanGraph(mParams.RamanScan, 0);
        break;
      case Eval::SignalToNoiseRow:
      case Eval::DriftRow:
        SetGraphAxes(0, mParams.RamanTD.Duration, QStringLiteral("Time"), QStringLiteral("S"), 0,
                     mParams.RamanTD.YMax, QStringLiteral("Int"), QStringLiteral("#"));
        mCurrentCurve = mCurves[1];
        break;
      case Eval::Scatter1Row:
        ShowScanGraph(mParams.Scatter[0], 2);
        break;
      case Eval::Scatter2Row:
        ShowScanGraph(mParams.Scatter[1], 3);
        break;
      default:
        break;
    }
    // Nothing is drawn if no run or row has chosen a curve yet.
    if (!mCurrentCurve) return;
    const int32_t graphCurve = mKVGResult->AddCurve(mCurrentCurve->ID());
    mKVGResult->SetCurveData(graphCurve, *mCurrentCurve->X(), *mCurrentCurve->Y());
  } catch (const KvError&) {
    // Showing a curve is a view only; a curve that cannot be shown leaves
    // the graph as far as it got.
  }
}

void frmMain::CreateResultCurves() {
  // Slot order is fixed: the Raman scan, the time drive, then two scatter scans. Only slot 1 gets
  // a time axis in seconds.
  const char* const ids[4] = {"RamanScan", "RamanTD", "Rayleigh1", "Rayleigh2"};
  for (int32_t i = 0; i < 4; ++i) {
    mCurves[i] = std::make_shared<CCurve>();
    const bool time = i == 1;
    InitResultCurve(*mCurves[i], QString::fromLatin1(ids[i]), time ? QStringLiteral("Time") : QStringLiteral("WL"),
                    time ? QStringLiteral("s") : QStringLiteral("nm"), QStringLiteral("0.0"));
  }
}

void frmMain::ReleaseResultCurves() {
  for (auto& curve : mCurves) curve.reset();
  mCurrentCurve.reset();
}

CCurveRef frmMain::ResultCurve(int32_t pIdx) const {
  // Takes a 1-based index. Anything outside 1 to 4 returns null instead of touching the array.
  if (pIdx < 1 || pIdx > 4) return nullptr;
  return mCurves[pIdx - 1];
}

void frmMain::InitResultCurve(CCurve& pCurve, const QString& pID, const QString& pXCaption, const QString& pXUnit,
                              const QString& pXFormat) {
  pCurve.SetID(pID);
  // An existing definition is reused and a missing one is created as numeric. Caption, unit and
  // format are overwritten either way.
  const auto define = [](CParamDefRef pDef, const QString& pCaption, const QString& pUnit, const QString& pFormat) {
    if (!pDef) {
      pDef = std::make_shared<CParamDef>();
      pDef->SetDataType(CParamDef::TypeNumber);
    }
    pDef->SetCaption(pCaption);
    pDef->SetUnit(pUnit);
    pDef->SetFormat(pFormat);
    return pDef;
  };
  pCurve.SetXDef(define(pCurve.XDef(), pXCaption, pXUnit, pXFormat));
  // Y is intensity on every curve, with four decimals.
  pCurve.SetYDef(define(pCurve.YDef(), QStringLiteral("Int"), QStringLiteral("#"), QStringLiteral("0.0000")));
}

// ---------------------------------------------------------------------------
// Log line and validation record
// ---------------------------------------------------------------------------

void frmMain::AppendValidationLog(bool pPassed) {
  const auto& db = ModAppFct::State().DBProxy;
  // Raises instead of returning, so RunValidation's catch reports it.
  if (!db) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  const QString folder = db->Directory(QStringLiteral("Validation"));
  if (folder.isEmpty()) CErrorService::Check(PlatformError::PathNotFound);
  const QByteArray line = ValidReport::LogLine(ReportView(), pPassed, CWallClock::Now()).toUtf8();
  // Never through a link planted in the store, and in one write, so that
  // another program's line never lands inside this one.
  CErrorService::Check(SafeFile::Append(folder + QStringLiteral("/Validation.txt"), line));
}

int32_t frmMain::SaveValidationRecord() {
  try {
    const auto& state = ModAppFct::State();
    if (!state.DBProxy) CErrorService::Check(PlatformError::ObjectVariableNotSet);
    // A missing label counts as empty text in the name and comment.
    const QLabel* inst = InfoLabel(QStringLiteral("LblInst"));
    const QLabel* serial = InfoLabel(QStringLiteral("LblSerial"));
    const QLabel* comment = InfoLabel(QStringLiteral("LblComment"));

    auto record = std::make_shared<CDataValid>();
    const QString name = ValidReport::RecordName(inst ? inst->text() : QString(), serial ? serial->text() : QString());
    record->SetName(name);
    // Stamped with the current login name, or empty text when no user is set.
    record->SetCreationSignature(CDataServices::NewStamp(
        state.CurrentUser ? state.CurrentUser->LoginName() : QString(), QStringLiteral("Create"), 0));
    record->SetValidDate(Variant::SerialFromDateTime(mRunTime));
    record->SetComment(comment ? comment->text() : QString());
    // Four tests: setups and curves are numbered 1 to 4 and map onto mCurves 0 to 3.
    record->SetNrTests(4);
    record->SetSetup(1, ModParams::FormatScanParams(mParams.RamanScan));
    record->SetSetup(2, ModParams::FormatTDParams(mParams.RamanTD));
    record->SetSetup(3, ModParams::FormatScanParams(mParams.Scatter[0]));
    record->SetSetup(4, ModParams::FormatScanParams(mParams.Scatter[1]));
    for (int32_t i = 1; i <= 4; ++i) record->SetCurve(i, mCurves[i - 1]);

    // The name plus the current time, so repeated saves of one instrument get separate files.
    const QString fileName = ValidReport::RecordFileName(name, CWallClock::Now());
    return state.DBProxy->SaveRecord(fileName, record);
  } catch (const KvError& e) {
    return e.Number();
  }
}

void frmMain::LoadValidationRecord(const QString& pFileName) {
  const auto& db = ModAppFct::State().DBProxy;
  if (!db) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  auto record = std::make_shared<CDataValid>();
  // A missing DB proxy or a failed import raises before anything in the window changes.
  CErrorService::Check(db->ImportRecord(pFileName, record));

  // Everything that can refuse the record comes first, so that a refused
  // record leaves the window as it was.
  CValidParams sets = mParams;
  ModParams::ParseScanParams(sets.RamanScan, record->Setup(1));
  ModParams::ParseTDParams(sets.RamanTD, record->Setup(2));
  ModParams::ParseScanParams(sets.Scatter[0], record->Setup(3));
  ModParams::ParseScanParams(sets.Scatter[1], record->Setup(4));
  std::vector<CCurveRef> curves;
  for (int32_t i = 1; i <= 4; ++i) {
    const CCurveRef source = record->Curve(i);
    // A record with fewer than four curves is refused here, still before any window state changes.
    if (!source) CErrorService::Check(PlatformError::SubscriptOutOfRange);
    // The window's curves keep their identifiers, which name them in the
    // graph, whatever a stored curve was called.
    auto copy = std::make_shared<CCurve>();
    copy->CopyFrom(*source);
    // Each copy keeps the identifier of the window's own curve in that slot.
    copy->SetID(mCurves[i - 1]->ID());
    curves.push_back(copy);
  }

  // Makes the next run set the instrument up again for whatever parameters it finds then.
  mReloadMark = true;
  mRunTime = Variant::DateTimeFromSerial(record->ValidDate());
  mParams = sets;
  // Data is copied into the existing curve objects, so references held elsewhere, such as
  // mCurrentCurve, see the loaded data.
  for (int32_t i = 0; i < 4; ++i) mCurves[i]->CopyFrom(*curves[static_cast<size_t>(i)]);

  QString inst;
  QString serial;
  ValidReport::SplitRecordName(record->Name(), inst, serial);
  const auto setLabel = [this](const char* pName, const QString& pText) {
    if (QLabel* label = InfoLabel(QString::fromLatin1(pName))) label->setText(pText);
  };
  setLabel("LblInst", inst);
  setLabel("LblSerial", serial);
  // The instrument's validation date is cleared, and LblDate shows the record's own date instead.
  setLabel("LblValidDate", QString());
  setLabel("LblDate", CConvert::FormatDate(record->ValidDate(), QStringLiteral("dd.mm.yyyy")));
  setLabel("LblComment", record->Comment());
  ShowLimits();
  EvaluateLoadedCurves();
}

void frmMain::EvaluateLoadedCurves() {
  // Judged against the loaded parameters, not the ones of the last run.
  const Eval::ScanOutcome raman = JudgeLoadedScan(*mCurves[0], mParams.RamanScan);
  SetResultText(Eval::RamanPeakRow, Eval::FormatRow(Eval::RamanPeakRow, raman.PeakX));
  SetResultText(Eval::RamanHeightRow, Eval::FormatRow(Eval::RamanHeightRow, raman.Height));
  // SetResultState rather than ShowVerdict, so a loaded record leaves mPassed untouched.
  SetResultState(Eval::RamanPeakRow, raman.Passed ? Eval::Passed : Eval::Failed);

  // The time drive is judged against the maximum of the loaded Raman curve.
  const Eval::TDOutcome td = Eval::JudgeTD(*mCurves[1], raman.Max, mParams.RamanTD.MinSN);
  SetResultText(Eval::SignalToNoiseRow, Eval::FormatRow(Eval::SignalToNoiseRow, td.SignalToNoise));
  SetResultText(Eval::DriftRow, Eval::FormatRow(Eval::DriftRow, td.Drift));
  SetResultState(Eval::SignalToNoiseRow, td.Passed ? Eval::Passed : Eval::Failed);

  for (int32_t i = 0; i < 2; ++i) {
    // i=0 and 1 give the two scatter rows, curve slots 2 and 3, and Scatter[0] and Scatter[1].
    const int32_t row = Eval::Scatter1Row + i;
    const Eval::ScanOutcome scatter = JudgeLoadedScan(*mCurves[2 + i], mParams.Scatter[i]);
    SetResultText(row, Eval::FormatRow(row, scatter.PeakX));
    SetResultState(row, scatter.Passed ? Eval::Passed : Eval::Failed);
  }
}

}  // namespace Validation
