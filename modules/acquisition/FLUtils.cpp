/*
 * Stateless helpers that carry parameter definitions and values between a method, a setup set,
 * instrument info and acquisition data, plus small value mappings. Every loop runs from 1 to the
 * count because the kvbase lists are 1-based. Errors raised by those calls pass on to the caller,
 * and the clipboard status is turned into a raised error.
 */
#include "FLUtils.h"

#include <cstddef>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CVector.h"
#include "platform/Desktop.h"

namespace FLUtils {

QString MethodText(const CMethAcquis& pMethod) {
  QString text;
  for (int32_t i = 1; i <= pMethod.ParamCount(); ++i) {
    const CParamDefRef def = pMethod.ParamDef(i);
    // The value is formatted with the definition's display settings in display form, not as the
    // raw variant text.
    const QString value = CConvert::FormatByDef(pMethod.ParamValue(i), def->DisplayDef(), CConvert::kDisplayForm);
    text += def->Caption() + QLatin1Char('\t') + value + QLatin1Char('\n');
  }
  return text;
}

int32_t CopyMethodToClipboard(const CMethAcquis& pMethod) {
  CErrorService::Check(CDesktop::SetClipboardText(MethodText(pMethod)));
  return 0;
}

void StoreSetupInMethod(CMethAcquis& pMethod, const CParamSet& pSetup) {
  for (int32_t i = 1; i <= pSetup.Count(); ++i) {
    const CParamDefRef item = pSetup.Def(i);
    int32_t index = pMethod.ParamIndex(item->ID());
    // An index of 0 or less means the ID was not found, so the count grows by one and the new last
    // slot receives the item.
    if (index <= 0) {
      index = pMethod.ParamCount() + 1;
      pMethod.SetParamCount(index);
    }
    pMethod.SetParamDef(index, item->Clone());
    pMethod.SetupValues()->Item(index)->SetMethodFlag(false);
    pMethod.SetParamValue(index, pSetup.Value(i));
  }
}

void AttachEmCorrection(CAcqData& pData, const CInstInfo& pInfo) {
  // The count is reset first, so data that already carried a correction lose it when there is no
  // table or the switch is off.
  pData.SetCorrectionCount(0);
  CCurveRef table;
  // The search walks backwards and stops at the first hit. With matching IDs at positions 2 and 5,
  // position 5 is used.
  for (int32_t i = pInfo.CalibCount(); i >= 1 && !table; --i) {
    const CCurveRef calib = pInfo.Calib(i);
    if (calib->ID().compare(QLatin1String("EMCorrID"), Qt::CaseInsensitive) == 0) table = calib;
  }
  const bool on = CConvert::IsSwitchOn(pInfo.Prop(QStringLiteral("EMCorr")).ToString());
  if (!table || !on) return;
  pData.SetCorrectionCount(1);
  // The table's content is copied into the data's own curve rather than the instrument's curve
  // being placed there.
  pData.Correction(1)->CopyFrom(*table);
}

double GainToVoltage(int32_t pGain) {
  switch (pGain) {
    case 1: return 775;
    case 2: return 650;
    case 3: return 900;
    case 4: return -1;
    default: return 0;
  }
}

// These are exact double comparisons: 775.0 gives 1, but 775.5 gives 4. The round trip 4 → -1 → 4
// holds, while an invalid position maps to 0 and comes back as 4.
int32_t VoltageToGain(double pVoltage) {
  if (pVoltage == 775) return 1;
  if (pVoltage == 650) return 2;
  if (pVoltage == 900) return 3;
  return 4;
}

void PadMissingPoints(const CVector& pTime, CVector& pIntensity) { pIntensity.Resize(pTime.Count()); }

QString ScannedKey(int32_t pScanType) { return pScanType == 2 ? QStringLiteral("EmWl") : QStringLiteral("ExWl"); }

std::shared_ptr<CParamDef> WavelengthAxisDef(int32_t pScanType) {
  const QString id = ScannedKey(pScanType);
  // The key serves both as the definition's ID and as the lookup text for its localized caption.
  return CAppServices::NewParamDef(id, CParamDef::TypeNumber, CLocalizer::GetText(id), QStringLiteral("nm"), 1,
                                   QStringLiteral("0.0"), QString(), QString(), true, 0, 0);
}

}  // namespace FLUtils
