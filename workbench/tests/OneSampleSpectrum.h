#pragma once
#include <memory>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CSignature.h"
#include "kvbase/CVector.h"

// Data of one sample on a spectrum's axis, as a scan leaves it: what the
// tests of every save kind export.
inline std::shared_ptr<CAcqData> OneSampleSpectrum() {
  auto method = std::make_shared<CMethAcquis>();
  method->SetAxisCount(1);
  method->SetSubAxisCount(1, 1);
  method->SetAxisDef(1, 1, CAppServices::NewParamDef("EmWl", 2, "Em. WL", "nm", 1, "0.0", "", "", true, 0, 0));
  method->SetPointCount(1, 1);
  method->SetPointValue(1, 1, 1, 400.0);
  method->SetResultDefCount(1);
  method->SetResultDef(1, CAppServices::NewResultDef("Int", 2, "Int", "#", "0.000"));
  auto data = std::make_shared<CAcqData>();
  data->SetMethod(*method);
  data->AddStamp(std::make_shared<CSignature>("analyst", "Created", 46000.5));
  CParamSet info;
  info.Add(CAppServices::NewParamDef("SampleID", 4, "", "", 1, "", "", "", true, 0, 0), Variant("S1"));
  data->StoreValues(data->AddSample(info), 1, 3, CVector({1.5}), 0);
  return data;
}
