// The read module's run: the instrument set up, one reading per item into
// the data and a table row, the run ended.
#include "UCRead.h"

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
#include "kvcontrols/KVSpread.h"

namespace {

constexpr double kFilterSettleSeconds = 1.0;
// The point an item's reading is stored at.
constexpr int32_t kReadPoint = 1;

double ReadDenominatorChecked(double pDenominator) {
  if (pDenominator == 0) CErrorService::Check(PlatformError::DivisionByZero);
  return pDenominator;
}

}  // namespace

double UCRead::Polarization(double pIvv, double pIvh, double pG) {
  return (pIvv - pG * pIvh) / ReadDenominatorChecked(pIvv + pG * pIvh);
}

double UCRead::Anisotropy(double pIvv, double pIvh, double pG) {
  return (pIvv - pG * pIvh) / ReadDenominatorChecked(pIvv + 2 * pG * pIvh);
}

UCRead::SReading UCRead::ReadInt(bool pPolarized, const QString& pEx, const QString& pEm) {
  CZOLKProxy& proxy = InstProxy();
  if (pPolarized) {
    CErrorService::Check(proxy.SendProperty(QStringLiteral("ExFilter"), pEx));
    CErrorService::Check(proxy.SendProperty(QStringLiteral("EmFilter"), pEm));
    if (mFastFilters) CAppServices::Wait(kFilterSettleSeconds);
  }
  QString answer;
  CErrorService::Check(proxy.ReadProperty(QStringLiteral("Int"), answer));
  SReading reading;
  reading.Intensity = CConvert::ParseDouble(CStringUtil::GetToken(answer, QStringLiteral(",")));
  reading.Temp = CConvert::ParseDouble(CStringUtil::GetToken(answer, QStringLiteral(",")));
  reading.Event = answer;
  return reading;
}

void UCRead::ReadIntensity(double pBG, CVector& pValues) {
  const SReading reading = ReadInt(false, QString(), QString());
  pValues.SetItem(1, reading.Intensity - pBG);
  pValues.SetItem(2, reading.Temp);
  pValues.SetItem(3, reading.Event.compare(QLatin1String("1"), Qt::CaseInsensitive) == 0 ? -1 : 0);
}

void UCRead::ReadPolarized(double pBGIvv, double pBGIvh, double pG, CVector& pValues) {
  const SReading vv = ReadInt(true, mExVer, mEmVer);
  const SReading vh = ReadInt(true, mExVer, mEmHor);
  const double ivv = vv.Intensity - pBGIvv;
  const double ivh = vh.Intensity - pBGIvh;
  pValues.SetItem(1, mReadMode == ModeAnisotropy ? Anisotropy(ivv, ivh, pG) : Polarization(ivv, ivh, pG));
  pValues.SetItem(2, ivv);
  pValues.SetItem(3, ivh);
  // The temperature of the vertical-vertical reading.
  pValues.SetItem(4, vv.Temp);
}

int32_t UCRead::MeasureInit(CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pAcqData) {
  try {
    // A polarized mode without the polarizers would read with no filter
    // named and store what that reading makes of P or r.
    if (mReadMode != ModeIntensity && !PolarizersFitted()) {
      CErrorService::SetContext(CStringUtil::ItemAt(mReadMode, CLocalizer::GetText(kReadModes)));
      CErrorService::Check(NoPolarizersError());
    }
    // No scan or time-drive setup: a read takes the status setup only.
    BeginMeasurement(pMethod, pAcqData);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCRead::MeasureExit(CMethAcquis& pMethod) {
  // The method decides whether the lamp goes off; the frame's end also
  // switches it off when the page's flag says so, and unlocks.
  Quietly("end of the run", [&] {
    const bool methodAutoLamp = MethodAutoLamp(pMethod);
    if (methodAutoLamp && !AutoLamp() && Proxy()) Proxy()->SendProperty(QStringLiteral("Lamp"), QStringLiteral("Off"));
  });
  EndMeasurement();
  return 0;
}

int32_t UCRead::MeasureItem(CMethAcquis& pMethod, int32_t pResType, int32_t pSampleNo,
                            const std::shared_ptr<CParamSet>& pSampleInfo) {
  try {
    CZOLKProxy& proxy = InstProxy();
    CAcqData& data = Data();
    if (!pSampleInfo) CErrorService::Check(PlatformError::ObjectRequired);
    // The corrections of the method run, not of the entries.
    const auto param = [&](const char* pKey, int32_t pDefault) {
      return pMethod.ParamValueOf(QLatin1String(pKey), Variant(pDefault)).ToDouble();
    };
    const bool intensity = mReadMode == ModeIntensity;

    const QString name = CurveName(pSampleInfo->ValueOf(CDataServices::SampleIDKey()).ToString());
    CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Measure sample:")) + QLatin1Char(' ') + name);
    proxy.SetSimConc(pResType, *pSampleInfo);

    KVSpread& table = *Spread();
    const int row = table.NrRows() + 1;
    // A lamp that does not go on would give a dark reading as a valid one:
    // the item fails with the instrument's word.
    if (AutoLamp()) CErrorService::Check(proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("On")));
    CVector values;
    values.Init(intensity ? 3 : 4);
    if (intensity)
      ReadIntensity(param("BG", 0), values);
    else
      ReadPolarized(param("BGIvv", 0), param("BGIvh", 0), param("GFactor", 1), values);
    if (AutoLamp()) proxy.SendProperty(QStringLiteral("Lamp"), QStringLiteral("Off"));

    // The reading is kept before it is shown: a store that fails shows no
    // row that no data holds. An item's one reading is its point 1; were it
    // stored at its table row, the curve of item n would run over n points
    // and the items of a result together over n(n + 1) / 2.
    data.StoreValues(pSampleNo, kReadPoint, pResType, values, 0);
    table.SetNrRows(row);
    table.SetCell(1, row, Variant(name));
    const int shown = intensity ? 2 : 4;
    for (int i = 1; i <= shown; ++i) table.SetCell(i + 1, row, Variant(values.Item(i)));
    if (pResType == CAcqData::ResStandard || pResType == CAcqData::ResSample) data.SetMeasured(pResType, pSampleNo, true);
    RaiseNewDataAvail();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}
