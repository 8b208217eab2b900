// The wavelength scan's measurement: the run set up with the scan, one scan
// per item read as the instrument delivers it, its points stored, the
// monochromators sent back to the start, the run ended.
#include "UCWLScan.h"

#include "instrument/CZOLKProxy.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CVector.h"
#include "modules/acquisition/FLUtils.h"

namespace {

constexpr int kScanColumnWidth = 1300;  // twips
constexpr double kScanPollSeconds = 1.0;

}  // namespace

int32_t UCWLScan::MeasureInit(CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pAcqData) {
  try {
    // The run's way back is to its own start, once the scan is set up.
    InstProxy().ForgetScanStart();
    BeginMeasurement(pMethod, pAcqData);
    // A method written without these keys scans 400 to 600 nm at
    // 1200 nm/min with the fixed value 400.
    const auto param = [&](const char* pKey, double pDefault) {
      return pMethod.ParamValueOf(QLatin1String(pKey), Variant(pDefault)).ToDouble();
    };
    // The scan type is the page's, which LoadMethod set, not the method's
    // text.
    CErrorService::Check(InstProxy().SetupScan(mScanTypeIndex, param("WLStart", 400), param("WLEnd", 600), kScanStep,
                                               param("WLSpeed", 1200), param("WLFixed", 400)));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCWLScan::MeasureExit(CMethAcquis&) {
  // Always 0: the lamp off, both monochromators back at the start of the
  // run's scan when it got as far as setting one up, the instrument
  // unlocked, whatever fails on the way.
  EndMeasurement([this] {
    CZOLKProxy& proxy = InstProxy();
    if (proxy.ScanStartRecorded()) proxy.GotoScanStartWL();
  });
  return 0;
}

int32_t UCWLScan::MeasureItem(CMethAcquis& pMethod, int32_t pResType, int32_t pSampleNo,
                              const std::shared_ptr<CParamSet>& pSampleInfo) {
  try {
    CZOLKProxy& proxy = InstProxy();
    CAcqData& data = Data();
    if (!pSampleInfo) CErrorService::Check(PlatformError::ObjectRequired);
    const int32_t points = pMethod.PointCount(1);
    CVector wavelength;
    wavelength.Resize(points);
    for (int32_t i = 1; i <= wavelength.Count(); ++i) wavelength.SetItem(i, pMethod.PointValue(1, 1, i));
    CVector intensity;
    intensity.Init(points);

    const SItemViews views = BeginItem(pResType, pSampleNo, *pSampleInfo, kScanColumnWidth);

    if (AutoLamp()) CErrorService::Check(proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("On")));
    // The scan always runs to its end: the toolbar's stop is looked at
    // between items, only the abort stops the instrument. Each batch goes
    // into the data as it comes, and the host's crash copy follows it; an
    // aborted or failed scan keeps the points it read, the rest missing, as
    // the graph and the table show them; its failure is its answer.
    intensity.Resize(0);
    CVector point;
    point.Resize(1);
    const int32_t scanned = proxy.RunAcquisition(
        QStringLiteral("Run Scan"), QStringLiteral("Scan.Intensity"), CZOLKProxy::StopOn::Abort,
        [&](const std::vector<double>& pBatch) {
          const int32_t first = intensity.AppendOnGrid(pBatch, points);
          ShowItemPoints(views, wavelength, intensity, first);
          for (int32_t i = first; i <= intensity.Count(); ++i) {
            point.SetItem(1, intensity.Item(i));
            data.StoreValues(pSampleNo, i, pResType, point, 0);
          }
          if (first <= intensity.Count()) RaisePointsStored();
        },
        kScanPollSeconds);
    if (scanned == 0 && AutoLamp()) proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("Off"));

    if (scanned != 0) {
      if (intensity.Count() > 0) RaiseNewDataAvail();
      return scanned;
    }
    if (pResType == CAcqData::ResStandard || pResType == CAcqData::ResSample) data.SetMeasured(pResType, pSampleNo, true);
    CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Going to start wavelength..")));
    // The move back runs while the host handles the new data.
    proxy.GotoScanStartWLAsynch();
    RaiseNewDataAvail();
    proxy.WaitScanStartWL();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}
