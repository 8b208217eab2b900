#pragma once
#include <memory>

#include "modules/acquisition/AcqModuleBase.h"

class CParamDef;

// A small acquisition module on the frame, for tests and for looking at the
// frame in the workbench: it reads the intensity "Reads" times, "Interval"
// seconds apart, for every standard and sample, and shows each item as a
// table column and a graph curve over the read times.
//
// Entries: Reads and Interval (method entries "Reads" and "ReadStep"),
// Auto Lamp (method entry "AutoLamp"), Gain, and the mirrors of the setup
// keys ExWl, EmWl, ExSlit, EmSlit and IntTime; the integration time may not
// exceed the interval. Methods are of type "AcqTest" with the tag
// "ZOLKAcqTest:1.00.00".
class UCAcqTest : public CAcqModuleBase {
  Q_OBJECT
 public:
  static const QString kProgID;
  explicit UCAcqTest(QWidget* pParent = nullptr);

  // The read times of the entries (0, Interval, ...), seconds.
  std::shared_ptr<CParamDef> TimeAxisDef() const;

 protected:
  void CreateEntries() override;
  void InitResultViews() override;
  void BindMethodEntries() override;
  void SetMethodDefaults() override;
  int32_t ValidateControls() override;
  int32_t ControlsToMethod(CMethAcquis& pMethod) override;
  int32_t MethodToControls(const CMethAcquis& pMethod) override;
  void SetOnlineResult(CMethAcquis& pMethod) override;
  void ClearResultViews() override;
  int32_t ShowAcqData() override;
  int32_t MeasureInit(CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pAcqData) override;
  int32_t MeasureItem(CMethAcquis& pMethod, int32_t pResType, int32_t pSampleNo,
                      const std::shared_ptr<CParamSet>& pSampleInfo) override;
  int32_t MeasureExit(CMethAcquis& pMethod) override;

 private:
  // The time column of the table for the method's read times.
  void ResetTimeColumn(const CMethAcquis& pMethod);
  // One item as a column and a curve.
  void ShowItem(int32_t pResType, int32_t pIndex);
};
