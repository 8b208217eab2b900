#pragma once
#include <cstdint>
#include <memory>

#include "modules/acquisition/AcqModuleBase.h"


// The wavelength-scan module: one spectrum per standard and sample, the
// instrument driving one monochromator (or both, in the synchronous scans)
// from Start to End at a set speed and delivering the intensity on a fixed
// 0.5 nm grid, fetched once a second. Methods of type "FLScan", tag
// "ZOLKWLScan:1.00.00".
//
// Scan types, by their position in the Scan type list: 1 Excitation (the
// emission wavelength fixed), 2 Emission (the excitation wavelength fixed),
// 3 SynchWL (both move, emission = excitation + dWL), 4 SynchEnergy (both
// move, dE cm-1 apart in wavenumber). The fixed value shares one place on
// the page: Em. WL, Ex. WL, dWL or dE.
class UCWLScan : public CAcqModuleBase {
  Q_OBJECT
 public:
  static const QString kProgID;
  explicit UCWLScan(QWidget* pParent = nullptr);

  // Registers the module's messages with the error service (once per
  // process) and answers the number of "Scan start wl >= scan end wl".
  static int32_t ScanRangeError();
  // The data interval of every scan, nm.
  static constexpr double kScanStep = 0.5;

  // 1-based position of the Scan type entry's value in its list; 0 when the
  // value is not one of them.
  int32_t ScanTypeIndex() const { return mScanTypeIndex; }
  // The entry that holds the fixed value of a scan-type position; nullptr
  // for a position outside the list.
  KVEntry* FixedEntry(int32_t pScanType) const;

  // The user's gestures that the page's handlers run.
  void ScanTypeChosen();
  void StartChanged();
  void EndChanged();
  void DeltaLChanged();
  void DeltaEChanged();

 protected:
  void CreateEntries() override;
  void InitResultViews() override;
  void BindMethodEntries() override;
  void SetMethodDefaults() override;
  void SetEntryRanges(const CSetupDesc& pDesc) override;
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
  void SyncRowToCursor() override;
  void SetupChanged(const CParamSet& pSetup) override;

 private:
  double EntryNumber(const char* pName) const;
  // Puts the page into line with the scan type: the fixed entry shown and
  // filled from the panel, Start and End given the scanned
  // monochromator's range, Start the panel's scanned wavelength. Raises
  // its failure and leaves the page as far as it got.
  void ApplyScanType();
  // Points of the scan grid from Start to End.
  int32_t ScanGridCount() const;
  void LayScanGrid();
  void ClearResultGraph();
  void RegridTable();

  int32_t mScanTypeIndex = 0;
};
