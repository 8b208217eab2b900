// The time drive's measurement: the run set up, one item measured either by
// the instrument's own time drive or by single reads timed on the
// application clock, its points stored, the run ended.
#include "UCTimeDrive.h"

#include <cmath>

#include "instrument/CZOLKProxy.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/CVector.h"
#include "modules/acquisition/FLUtils.h"

namespace {

// Application clock units (hundredths of a second).
constexpr int32_t kReportPeriod = 30000;  // 300 s between NewDataAvail during an item
constexpr int32_t kCountdownStep = 100;   // 1 s
constexpr double kPollSeconds = 1.0;
constexpr int kItemColumnWidth = 1300;  // twips
constexpr int32_t kFixedWavelengthDrive = 1;

bool StopOrAbortWanted() { return CDataServices::StopRequested() || CAppServices::AbortRequested(); }

}  // namespace

int32_t UCTimeDrive::MeasureInit(CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pAcqData) {
  try {
    BeginMeasurement(pMethod, pAcqData);
    // Single reads are timed here, not by the instrument's time drive.
    if (mSingleRead) return 0;
    const auto param = [&](const char* pKey) {
      return pMethod.ParamValueOf(QLatin1String(pKey), Variant(int32_t(-1))).ToDouble();
    };
    CErrorService::Check(
        InstProxy().SetupTimedrive(kFixedWavelengthDrive, 0.0, param("TDEnd"), param("TDStep"), param("Response")));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCTimeDrive::MeasureExit(CMethAcquis&) {
  // Always 0: the run is over, whatever the instrument says now.
  EndMeasurement();
  return 0;
}

int32_t UCTimeDrive::MeasureItem(CMethAcquis& pMethod, int32_t pResType, int32_t pSampleNo,
                                 const std::shared_ptr<CParamSet>& pSampleInfo) {
  try {
    CZOLKProxy& proxy = InstProxy();
    CAcqData& data = Data();
    if (!pSampleInfo) CErrorService::Check(PlatformError::ObjectRequired);
    const int32_t points = pMethod.PointCount(1);
    CVector time;
    time.Resize(points);
    for (int32_t i = 1; i <= points; ++i) time.SetItem(i, pMethod.PointValue(1, 1, i));
    CVector intensity;
    intensity.Init(points);

    SItemRun run;
    run.Time = &time;
    run.Intensity = &intensity;
    run.ResType = pResType;
    run.SampleNo = pSampleNo;
    run.Views = BeginItem(pResType, pSampleNo, *pSampleInfo, kItemColumnWidth);

    const int32_t result = mSingleRead ? RunSingleReads(run) : RunContinuousDrive(run);
    if (result == 0 && AutoLamp()) proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("Off"));
    // An item that failed or was aborted keeps the points it read, the rest
    // missing, as a stopped one does: the graph and the table show them, so
    // the data hold them too. Its failure is its answer.
    const bool kept = intensity.Count() > 0;
    if (result == 0 || kept) {
      FLUtils::PadMissingPoints(time, intensity);
      StoreNewPoints(run);
    }
    if (result != 0) {
      if (kept) RaiseNewDataAvail();
      return result;
    }
    if (pResType == CAcqData::ResStandard || pResType == CAcqData::ResSample) data.SetMeasured(pResType, pSampleNo, true);
    RaiseNewDataAvail();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCTimeDrive::StoreNewPoints(SItemRun& pRun) {
  CAcqData& data = Data();
  // Points beyond the grid are not the item's; they go when it ends.
  const int32_t last = std::min(pRun.Intensity->Count(), pRun.Time->Count());
  CVector point;
  point.Resize(1);
  for (int32_t i = pRun.Stored + 1; i <= last; ++i) {
    point.SetItem(1, pRun.Intensity->Item(i));
    data.StoreValues(pRun.SampleNo, i, pRun.ResType, point, 0);
  }
  pRun.Stored = std::max(pRun.Stored, last);
}

void UCTimeDrive::ReportWhenDue(SItemRun& pRun) {
  // Every batch goes into the data at once, and the host's crash copy
  // follows it; the recalculation and the report the host makes on
  // NewDataAvail wait for the report time. The item counts as measured
  // only when it ends.
  const int32_t stored = pRun.Stored;
  StoreNewPoints(pRun);
  if (pRun.Stored > stored) RaisePointsStored();
  if (CAppServices::Clock() < pRun.NextReport) return;
  RaiseNewDataAvail();
  pRun.NextReport += kReportPeriod;
}

// The instrument's own time drive, read once a second by the proxy's read
// loop until it reports the end of the data. The toolbar's stop ends it
// well with the points it has, Esc fails it.
int32_t UCTimeDrive::RunContinuousDrive(SItemRun& pRun) {
  CZOLKProxy& proxy = InstProxy();
  CVector& intensity = *pRun.Intensity;
  try {
    intensity.Resize(0);
    const double background = EntryNumber("KVEBG");
    if (AutoLamp()) CErrorService::Check(proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("On")));
    pRun.NextReport = CAppServices::Clock() + kReportPeriod;
    return proxy.RunAcquisition(
        QStringLiteral("Run TD"), QStringLiteral("TD.Intensity"), CZOLKProxy::StopOn::AbortOrGracefulStop,
        [&](const std::vector<double>& pBatch) {
          const int32_t first = intensity.AppendOnGrid(pBatch, pRun.Time->Count());
          for (int32_t i = first; i <= intensity.Count(); ++i) intensity.SetItem(i, intensity.Item(i) - background);
          ShowItemPoints(pRun.Views, *pRun.Time, intensity, first);
          ReportWhenDue(pRun);
        },
        kPollSeconds);
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCTimeDrive::RunSingleReads(SItemRun& pRun) {
  CZOLKProxy& proxy = InstProxy();
  CVector& intensity = *pRun.Intensity;
  int32_t result = 0;
  try {
    // A stop before the first read leaves every point missing, never the
    // values the vector was made with.
    intensity.Resize(0);
    const double background = EntryNumber("KVEBG");
    // Instrument commands carry numbers in the stored form, whatever the
    // user's locale writes.
    CErrorService::Check(proxy.SendProperty(
        QStringLiteral("IntTime"), CConvert::FormatDouble(EntryNumber("KVEIntTime"), QString(), CConvert::kStoredForm)));
    const int32_t start = CAppServices::Clock();
    pRun.NextReport = CAppServices::Clock() + kReportPeriod;
    const CVector& time = *pRun.Time;
    for (int32_t i = 1; i <= time.Count(); ++i) {
      CErrorService::Check(WaitForReadTime(start + static_cast<int32_t>(std::lround(100 * time.Item(i)))));
      // A lamp that does not go on would give a dark reading as a valid one.
      if (AutoLamp()) CErrorService::Check(proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("On")));
      QString answer;
      CErrorService::Check(proxy.ReadProperty(QStringLiteral("Int"), answer));
      // "intensity,temperature,event": only the intensity counts.
      const double value = CConvert::ParseDouble(CStringUtil::GetToken(answer, QStringLiteral(","))) - background;
      if (AutoLamp()) proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("Off"));
      intensity.Resize(i);
      intensity.SetItem(i, value);
      ShowItemPoints(pRun.Views, time, intensity, i);
      ReportWhenDue(pRun);
    }
    if (AutoLamp()) proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("Off"));
    return 0;
  } catch (const KvError& error) {
    result = error.Number();
  }
  // The toolbar's stop ends the item well, as it ends the continuous one;
  // Esc fails it.
  if (CDataServices::StopRequested() && !CAppServices::AbortRequested()) result = 0;
  return result;
}

int32_t UCTimeDrive::WaitForReadTime(int32_t pTarget) {
  for (;;) {
    const int32_t now = CAppServices::Clock();
    if (CAppServices::AbortRequested() || pTarget - now <= kCountdownStep || CDataServices::StopRequested()) break;
    CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Next measurement in ")) +
                             CConvert::FormatLong((pTarget - now) / kCountdownStep) + QStringLiteral(" s"));
    CAppServices::WaitUntil(now + kCountdownStep);
  }
  if (StopOrAbortWanted()) return CAppServices::AbortErrorNumber();
  CAppServices::WaitUntil(pTarget);
  return 0;
}
