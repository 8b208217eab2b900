#pragma once
#include <cstdint>
#include <memory>

#include "modules/acquisition/AcqModuleBase.h"

class CParamDef;
class CVector;
class KVButton;

// The time-drive module: the luminescence intensity of every standard and
// sample over a fixed duration at a fixed data interval, either run by the
// instrument itself ("Run TD", the points fetched once a second) or, in
// single-read mode, one "Int" read per time point timed by the module on
// the application clock. Methods of type "FLTD", tag "ZOLKTD:1.00.00".
//
// The method entries: Duration ("TDEnd"), Interval ("TDStep"), Response,
// Int. Time ("IntTime"), BG, Auto Lamp and Single Read ("SingleReadMode");
// the result table holds a Time column and one column per item, the graph
// one curve per item over time.
class UCTimeDrive : public CAcqModuleBase {
  Q_OBJECT
 public:
  static const QString kProgID;
  explicit UCTimeDrive(QWidget* pParent = nullptr);

  // Registers the module's own message with the error service (once per
  // process) and answers its number: "More than 10000 data points
  // required: ...".
  static int32_t TooManyPointsError();
  // The most intervals a time grid may have.
  static constexpr double kMaxIntervals = 10000;

  bool SingleRead() const { return mSingleRead; }
  // Single-read mode on or off: Response or Int. Time shown, the
  // Interval's range and step. The Interval's value stays as it is.
  void SetSingleReadMode(bool pOn);
  // A new time-axis definition ("Time", seconds).
  static std::shared_ptr<CParamDef> TimeAxisDef();
  KVButton* BGReadButton() const { return mBGRead; }

  // The user's gestures that the page's handlers run.
  void DurationChanged();
  void IntervalChanged();
  void ReadBackground();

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

 private:
  // What one item's run works on.
  struct SItemRun {
    const CVector* Time = nullptr;
    CVector* Intensity = nullptr;
    SItemViews Views;
    int32_t ResType = 0;
    int32_t SampleNo = 0;
    // Points already in the acquisition data.
    int32_t Stored = 0;
    // Clock (hundredths of a second) of the next NewDataAvail.
    int32_t NextReport = 0;
  };

  double EntryNumber(const char* pName) const;
  void ResetTimeGrid();
  void ClearResultGraph();
  void RegridTable();
  // Each reads the item into its intensity vector: 0 when it ended well or
  // the toolbar's stop ended it, else the failure; the points read stay in
  // the vector either way.
  int32_t RunContinuousDrive(SItemRun& pRun);
  int32_t RunSingleReads(SItemRun& pRun);
  int32_t WaitForReadTime(int32_t pTarget);
  // The new points of the item into the acquisition data.
  void StoreNewPoints(SItemRun& pRun);
  // After each batch: its points stored (PointsStored); every 300 s of the
  // application clock the host is told of new data as well.
  void ReportWhenDue(SItemRun& pRun);

  bool mSingleRead = false;
  KVButton* mBGRead = nullptr;
};
