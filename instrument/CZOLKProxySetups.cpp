// Measurement setups of CZOLKProxy (status, scan, time drive) and the
// remembered scan start wavelengths.
#include <cmath>

#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CMathUtil.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CStringUtil.h"
#include "CZOLKProxy.h"
#include "InstCommand.h"

namespace {
// Stored number forms the instrument expects.
const QString kWlFormat = QStringLiteral("0.0");
const QString kIntervalFormat = QStringLiteral("0.00");
const QString kSpeedFormat = QStringLiteral("0");

QString Stored(double pValue, const QString& pFormat) {
  return CConvert::FormatDouble(pValue, pFormat, CConvert::kStoredForm);
}

bool IsID(const QString& pID, const char* pName) {
  return pID.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0;
}
}  // namespace

QString CZOLKProxy::StartWLCommand() const {
  return InstCommand::SetM(QStringLiteral("Wl"), Stored(mExStartWL, kWlFormat), Stored(mEmStartWL, kWlFormat));
}

int32_t CZOLKProxy::SetupStatus(const CParamSet& pStatus, bool pAutoLamp, const CSetupDesc& pSetup) {
  try {
    const double exWl = pStatus.ValueOf(QStringLiteral("ExWl")).ToDouble();
    const double emWl = pStatus.ValueOf(QStringLiteral("EmWl")).ToDouble();
    const QString mirror = pStatus.ValueOf(QStringLiteral("EmMirror")).ToString();
    QString answer;

    // The mirror swings out before and in after the move, so it never sits
    // in the beam while the monochromators travel.
    if (IsID(mirror, "Out")) CErrorService::Check(ExecCommandSynch(QStringLiteral("Set EmMirror=Out"), answer));
    CErrorService::Check(ExecCommandAsynch(
        InstCommand::SetM(QStringLiteral("Wl"), Stored(exWl, kWlFormat), Stored(emWl, kWlFormat)), answer));
    if (IsID(mirror, "In")) CErrorService::Check(ExecCommandSynch(QStringLiteral("Set EmMirror=In"), answer));

    for (int32_t i = 1; i <= pStatus.Count(); ++i) {
      const QString id = pStatus.Def(i)->ID();
      const int32_t index = pSetup.IndexOf(id);
      if (index <= 0) continue;  // a setting this instrument does not have
      if (IsID(id, "ExWl") || IsID(id, "EmWl") || IsID(id, "EmMirror")) continue;
      Variant value = pStatus.Value(i);
      // Under automatic lamp control the lamp only burns while a reading
      // is taken.
      if (pAutoLamp && IsID(id, "Lamp")) value = Variant(QStringLiteral("Off"));
      // Formatted by the instrument's own definition, which knows the data
      // type and format the instrument parses.
      CErrorService::Check(SendPropertyED(*pSetup.Item(index), value));
    }
    CErrorService::Check(ExecCommandSynch(InstCommand::Enable(QStringLiteral("Phos")), answer));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CZOLKProxy::SendGroup(const QList<QPair<QString, QString>>& pProperties, const QString& pGroup) {
  for (const auto& [id, value] : pProperties) {
    const int32_t number = SendProperty(id, value);
    if (number != 0) return number;
  }
  QString answer;
  return ExecCommandSynch(InstCommand::Enable(pGroup), answer);
}

int32_t CZOLKProxy::SetupScan(int32_t pScanType, double pScanStart, double pScanEnd, double pScanStep,
                              double pScanSpeed, double pWLFixed) {
  // A start that cannot be computed must not send the instrument to the
  // wavelengths of an earlier scan.
  int32_t number = SetScanStartWL(pScanType, pScanStart, pWLFixed);
  if (number == 0) number = GotoScanStartWL();
  if (number != 0) return number;
  return SendGroup({{QStringLiteral("Scan.Type"), QString::number(pScanType)},
                    {QStringLiteral("Scan.Start"), Stored(pScanStart, kWlFormat)},
                    {QStringLiteral("Scan.End"), Stored(pScanEnd, kWlFormat)},
                    {QStringLiteral("Scan.Interval"), Stored(pScanStep, kWlFormat)},
                    {QStringLiteral("Scan.Speed"), Stored(pScanSpeed, kSpeedFormat)}},
                   QStringLiteral("Scan"));
}

int32_t CZOLKProxy::SetupTimedrive(int32_t pTDType, double pScanStart, double pScanEnd, double pScanStep,
                                   double pScanResp) {
  return SendGroup({{QStringLiteral("TD.Type"), CStringUtil::ItemAt(pTDType, QStringLiteral("{FixWave;ShortPhos}"))},
                    {QStringLiteral("TD.Start"), Stored(pScanStart, kWlFormat)},
                    {QStringLiteral("TD.End"), Stored(pScanEnd, kWlFormat)},
                    {QStringLiteral("TD.Interval"), Stored(pScanStep, kIntervalFormat)},
                    {QStringLiteral("TD.Resp"), Stored(pScanResp, kWlFormat)}},
                   QStringLiteral("TD"));
}

double CZOLKProxy::ConstEnergyEmWl(double pExWl, double pWaveNumberDiff) {
  return CMathUtil::WLAtEnergyShift(pExWl, pWaveNumberDiff);
}

int32_t CZOLKProxy::SetScanStartWL(int32_t pScType, double pScStart, double pScFixed) {
  double exWl = 0;
  double emWl = 0;
  switch (pScType) {
    case 1: exWl = pScStart; emWl = pScFixed; break;
    case 2: exWl = pScFixed; emWl = pScStart; break;
    case 3: exWl = pScStart; emWl = pScStart + pScFixed; break;
    case 4: exWl = pScStart; emWl = ConstEnergyEmWl(pScStart, pScFixed); break;
    default: return 0;  // not a scan type: the remembered pair stays
  }
  // A constant-energy difference at or beyond the excitation's own
  // wavenumber has no emission wavelength; the pair stays as it was.
  if (!std::isfinite(exWl) || !std::isfinite(emWl)) return PlatformError::Overflow;
  if (exWl <= 0 || emWl <= 0) return PlatformError::InvalidCall;
  mExStartWL = exWl;
  mEmStartWL = emWl;
  mStartRecorded = true;
  return 0;
}

void CZOLKProxy::ForgetScanStart() {
  mExStartWL = 0;
  mEmStartWL = 0;
  mStartRecorded = false;
}

int32_t CZOLKProxy::GotoScanStartWL() {
  if (!mStartRecorded) return PlatformError::InvalidCall;
  QString answer;
  return ExecCommandAsynch(StartWLCommand(), answer);
}

int32_t CZOLKProxy::GotoScanStartWLAsynch() {
  if (!mStartRecorded) return PlatformError::InvalidCall;
  return StartCommandAsynch(StartWLCommand());
}

int32_t CZOLKProxy::WaitScanStartWL() { return WaitCommandAsynch(QString()); }
