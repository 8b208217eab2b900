#pragma once
#include <memory>
#include <QString>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CSignature.h"
#include "kvbase/CVector.h"
#include "kvcontrols/KVSpread.h"
#include "platform/AxControl.h"
#include "platform/ProgIdRegistry.h"

// What the tests of every save kind save through.

// Data of one sample on a spectrum's axis, as a scan leaves it.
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

// The report control on the result folder pResults (null when its library
// did not load), and a grid of one cell to save as a table.
struct SSaveKinds {
  explicit SSaveKinds(const QString& pResults)
      : Report(CProgIdRegistry::Instance().CreateControl("KVPresent.UCReport", nullptr)) {
    if (Report) Report->Call("SetResultDir", {Variant(pResults)});
    Table.AddColumn(CAppServices::NewParamDef("Time", 2, "Time", "s", 1, "0.0", "", "", true, 0, 0), 1300);
    Table.SetNrRows(1);
    Table.SetCell(1, 1, Variant(2.5));
  }
  // The report's menu command pCommand ("Print", "Export").
  int32_t ReportCommand(const char* pCommand) {
    Args args{Variant("Report"), Variant(pCommand)};
    return int32_t(Report->Call("HandleMenuCommand", args).ToLong());
  }

  std::unique_ptr<CAxControl> Report;
  KVSpread Table;
};
