#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "modules/acquisition/AcqModuleBase.h"

// The 3D-scan module: excitation-emission maps. The x axis is scanned by
// the instrument at 0.5 nm, the y axis stepped from its start to its end;
// every y step gives one scanned curve, and the curves of a standard or
// sample make its map. Methods of type "Scan3D", tag "ZOLKScan3D:1.00.00".
//
// The method entries: the scan type, start and end of both axes
// ("ScanType1", "WLStart1", "WLEnd1", "ScanType2", "WLStart2", "WLEnd2"),
// the x speed ("WLSpeed1"), the y step ("WLStep2") and Auto Lamp. The
// two scan types are coupled: choosing the x type gives y the other one.
// Start and End of an axis take the range of the monochromator it scans.
// The result table holds one row per x wavelength and one column per y
// step, the graph one curve per y step: both show one map at a time.
class UCScan3D : public CAcqModuleBase {
  Q_OBJECT
 public:
  static const QString kProgID;
  explicit UCScan3D(QWidget* pParent = nullptr);

  enum ScanType : int32_t { Excitation = 1, Emission = 2 };
  // The fixed data interval of the scanned axis, nm.
  static constexpr double kXStep = 0.5;

  // Scan type of axis 1 (x, scanned) or 2 (y, stepped).
  int32_t ScanTypes(int32_t pAxis) const { return mScanTypes.at(pAxis - 1); }
  // An entry of the control arrays KVEScanType, KVEWLStart, KVEWLEnd by
  // axis number.
  KVEntry* ScanTypeEntry(int32_t pAxis) const;
  KVEntry* StartEntry(int32_t pAxis) const;
  KVEntry* EndEntry(int32_t pAxis) const;

  // The points of an axis from start, end and step: |end - start| / step
  // rounded, halves to even, plus one, running from the start towards the
  // end. A step that is not positive fails with 5 (invalid call).
  static std::vector<double> AxisGrid(double pStart, double pEnd, double pStep);
  // The points of axis 1 or 2 as the entries give them.
  std::vector<double> EntryGrid(int32_t pAxis) const;
  // The name of a map curve: the item's ID and the y wavelength, "S1(410)".
  static QString MapCurveName(const QString& pItemID, double pY);

  // The user's gestures on the control arrays.
  void ScanTypeChanged(int32_t pAxis);
  void StartChanged(int32_t pAxis);
  void EndChanged(int32_t pAxis);

  // The result views as the entries lay them out. Entries that do not
  // make a valid method lay out no map: the table keeps its wavelength
  // column alone.
  void LayOutMapTable();
  void ClearResultGraph();
  // Shows the stored map of one item, the table laid out and the graph's x
  // axis named from the data's own axes; 0 or the error number. An index
  // outside the data's items shows nothing.
  int32_t ShowMap(const CAcqData& pData, int32_t pResType, int32_t pIndex);

 protected:
  void CreateEntries() override;
  void InitResultViews() override;
  void BindMethodEntries() override;
  void SetMethodDefaults() override;
  void SetEntryRanges(const CSetupDesc& pDesc) override;
  int32_t ValidateControls() override;
  // Both axes have a "Start" and an "End": those name their axis by the
  // caption the page shows for it ("Scan X-Axis: End").
  QString RefusedEntryName(const KVEntry& pEntry) const override;
  int32_t ControlsToMethod(CMethAcquis& pMethod) override;
  int32_t MethodToControls(const CMethAcquis& pMethod) override;
  void SetOnlineResult(CMethAcquis& pMethod) override;
  void ClearResultViews() override;
  int32_t ShowAcqData() override;
  // Besides a curve named by the item's id, each selected map curve of the
  // item ("S1(410)") is handed out as that y step's curve, under its name.
  void ExportSelectedCurve(const QString& pItemID, int32_t pResType, int32_t pIndex, const CSelectedCurves& pSelected,
                           CKeyedList& pInfo, CKeyedList& pCurve) override;
  int32_t MeasureInit(CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pAcqData) override;
  int32_t MeasureItem(CMethAcquis& pMethod, int32_t pResType, int32_t pSampleNo,
                      const std::shared_ptr<CParamSet>& pSampleInfo) override;
  int32_t MeasureExit(CMethAcquis& pMethod) override;

 private:
  // An entry by name; "KVEWLStart(1)" names an element of a control array.
  KVEntry* EntryOf(const QString& pName) const;
  double EntryNumber(const QString& pName) const;
  // The start entry of an axis takes the panel's current wavelength of the
  // axis's scan type; raises its failure.
  void TakePanelStartWL(int32_t pAxis);
  // Start and End of an axis take the range the setup description gives
  // the monochromator of the axis's scan type; a description without it
  // leaves them as they are.
  void TakeAxisRange(int32_t pAxis);
  // The table: a row per x wavelength in pX and a column per y wavelength
  // in pY.
  void LayOutMap(const std::vector<double>& pX, const std::vector<double>& pY);
  // The graph emptied, its x axis named after pXAxisID and spanning the x
  // entries.
  void ResetGraph(const QString& pXAxisID);
  // Scans the x axis once at the current y position: the points go into
  // pIntensity, table column pColumn and graph curve pCurve as they come,
  // and after each batch pStore is given the points of the x grid it
  // brought, from index pFirst (from 0) up to pEnd (excluded).
  using FStoreBatch = std::function<void(size_t pFirst, size_t pEnd)>;
  int32_t ReadScan(const std::vector<double>& pX, std::vector<double>& pIntensity, int32_t pCurve, int32_t pColumn,
                   const FStoreBatch& pStore);
  // The item pSampleNo of result type pResType counts as measured.
  void MarkMeasured(int32_t pResType, int32_t pSampleNo);

  std::array<int32_t, 2> mScanTypes{Emission, Excitation};
};
