// The 3D scan's measurement: the instrument set up for the x scan, one map
// measured by stepping y through the method's points and scanning x at
// each, the instrument brought back to the start at the end of the run.
#include "UCScan3D.h"

#include <algorithm>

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
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVSpread.h"

namespace {

QString Scan3DStartStatus() { return CLocalizer::GetText(QStringLiteral("Going to start wavelength..")); }

}  // namespace

int32_t UCScan3D::MeasureInit(CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pAcqData) {
  try {
    // The run's way back is to its own start, once the scan is set up.
    InstProxy().ForgetScanStart();
    BeginMeasurement(pMethod, pAcqData);
    const auto param = [&](const char* pKey) {
      return pMethod.ParamValueOf(QLatin1String(pKey), Variant(int32_t(-1))).ToDouble();
    };
    // The first y point of the method, where the first scan of every item
    // is taken.
    const double firstY = pMethod.PointValue(2, 1, 1);
    CErrorService::Check(
        InstProxy().SetupScan(ScanTypes(1), param("WLStart1"), param("WLEnd1"), kXStep, param("WLSpeed1"), firstY));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCScan3D::MeasureExit(CMethAcquis&) {
  // Always 0: the run is over, whatever the instrument says now.
  Quietly("back to the start", [this] {
    CZOLKProxy& proxy = InstProxy();
    // A run whose set-up failed before its scan start stays where it is.
    if (!proxy.ScanStartRecorded()) return;
    CAppServices::ShowStatus(Scan3DStartStatus());
    proxy.GotoScanStartWL();
  });
  EndMeasurement();
  return 0;
}

int32_t UCScan3D::MeasureItem(CMethAcquis& pMethod, int32_t pResType, int32_t pSampleNo,
                              const std::shared_ptr<CParamSet>& pSampleInfo) {
  try {
    CZOLKProxy& proxy = InstProxy();
    CAcqData& data = Data();
    if (!pSampleInfo) CErrorService::Check(PlatformError::ObjectRequired);
    const int32_t xCount = pMethod.PointCount(1);
    std::vector<double> x(xCount);
    for (int32_t k = 1; k <= xCount; ++k) x[k - 1] = pMethod.PointValue(1, 1, k);
    const double xStart = pMethod.PointValue(1, 1, 1);

    LayOutMapTable();
    ClearResultGraph();
    const QString id = pSampleInfo->ValueOf(CDataServices::SampleIDKey()).ToString();
    const QString measuring = CLocalizer::GetText(QStringLiteral("Measure sample:")) +
                              QLatin1Char(' ') + id;
    CAppServices::ShowStatus(measuring);
    proxy.SetSimConc(pResType, *pSampleInfo);

    const int32_t yCount = pMethod.PointCount(2);
    std::vector<double> intensity;
    CVector value;
    value.Resize(1);
    for (int32_t i = 1; i <= yCount; ++i) {
      const double y = pMethod.PointValue(2, 1, i);
      const int32_t curve = Graph()->AddCurve(MapCurveName(id, y));
      if (AutoLamp()) CErrorService::Check(proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("On")));
      CAppServices::ShowStatus(measuring + QStringLiteral(" @ ") +
                               CConvert::FormatDouble(y, QString(), CConvert::kDisplayForm) + QStringLiteral(" nm"));
      // Each batch goes into the data as it comes, and the host's crash
      // copy follows it. An aborted or failed scan so keeps the points it
      // read, the rest missing, as the graph and the table show them.
      const int32_t scanned = ReadScan(x, intensity, curve, i + 1, [&](size_t pFirst, size_t pEnd) {
        for (size_t j = pFirst; j < pEnd; ++j) {
          value.SetItem(1, intensity[j]);
          data.StoreMapValues(pSampleNo, static_cast<int32_t>(j) + 1, i, pResType, value);
        }
        RaisePointsStored();
      });
      if (scanned == 0 && AutoLamp()) proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("Off"));
      const int32_t delivered = std::min<int32_t>(static_cast<int32_t>(intensity.size()), xCount);
      if (scanned != 0) {
        if (delivered > 0) RaiseNewDataAvail();
        return scanned;
      }
      // A map counts as measured once its last step is in, or when Stop
      // ends it after a step, as the other modules' items count only once
      // they ended: never while it is under way, so that a copy of the
      // data written meanwhile (the crash copy) holds it as not measured
      // and the next Start measures it again. A map that fails or is
      // aborted keeps its steps without counting as measured.
      const bool last = i == yCount;
      if (last) MarkMeasured(pResType, pSampleNo);

      // The next y, or back to the first after the last: the move runs
      // while the host takes the new data.
      const double nextY = i < yCount ? pMethod.PointValue(2, 1, i + 1) : pMethod.PointValue(2, 1, 1);
      CAppServices::ShowStatus(Scan3DStartStatus());
      proxy.SetScanStartWL(ScanTypes(1), xStart, nextY);
      proxy.GotoScanStartWLAsynch();
      RaiseNewDataAvail();
      proxy.WaitScanStartWL();
      if (CDataServices::StopRequested()) {
        if (!last) {
          MarkMeasured(pResType, pSampleNo);
          RaiseNewDataAvail();
        }
        CErrorService::Check(CDataServices::StopErrorNumber(), QStringLiteral("*"));
      }
    }
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCScan3D::MarkMeasured(int32_t pResType, int32_t pSampleNo) {
  if (pResType == CAcqData::ResStandard || pResType == CAcqData::ResSample) Data().SetMeasured(pResType, pSampleNo, true);
}

int32_t UCScan3D::ReadScan(const std::vector<double>& pX, std::vector<double>& pIntensity, int32_t pCurve,
                           int32_t pColumn, const FStoreBatch& pStore) {
  pIntensity.clear();
  KVGraph& graph = *Graph();
  KVSpread& table = *Spread();
  // The proxy's read loop: "Run Scan", then "Scan.Intensity" once a second
  // until the end of the data. An abort stops the instrument and fails the
  // scan, so that a stopped curve never counts as complete.
  return InstProxy().RunAcquisition(
      QStringLiteral("Run Scan"), QStringLiteral("Scan.Intensity"), CZOLKProxy::StopOn::Abort,
      [&](const std::vector<double>& pBatch) {
        for (double v : pBatch) {
          pIntensity.push_back(v);
          const int row = static_cast<int>(pIntensity.size());
          if (row <= table.NrRows()) table.SetCell(pColumn, row, Variant(v));
        }
        const size_t shown = std::min(pX.size(), pIntensity.size());
        graph.SetCurveData(pCurve, std::vector<double>(pX.begin(), pX.begin() + shown),
                           std::vector<double>(pIntensity.begin(), pIntensity.begin() + shown));
        // Points beyond the method's x grid have no wavelength in the data.
        const size_t before = std::min(pX.size(), pIntensity.size() - pBatch.size());
        if (shown > before) pStore(before, shown);
      });
}
