#pragma once
#include "CMultiPosSampler.h"

class KVButton;
class QFrame;

// The sampler of the tray autosampler: a needle on an X/Y arm and a pump.
// For each item the needle goes over the item's place, down, and pumps the
// sample into the cell; afterwards it pumps the sample back, rinses at the
// rinse station (the place whose ID is "rinse") and dries. The tray is the
// built-in "TrayG63" or a tray description file ("tdf") loaded by the user;
// its definition travels with the method as "ASTrayDef", beside the pump
// speed and the five times.
class UCAutosampler : public CMultiPosSampler {
  Q_OBJECT
 public:
  // The host asks for "ZOLKSamplePrep.UCAutoSampler"; ProgIDs match without
  // regard to case.
  static const QString kProgID;
  explicit UCAutosampler(QWidget* pParent = nullptr);

  // The built-in tray: an unnamed frame holding the rinse place, then 62
  // sample places in nine columns.
  static QString DefaultTrayDefinition();
  static QString TrayPositionLine(const QString& pID, double pX, double pY, double pRadius, bool pAllowSample);

  int32_t SetupRights(bool pAllowEdit) override;
  int32_t DefaultHeight() const override { return 4000; }
  int32_t ClearMethod() override;
  int32_t DisplayMethod(const CMethAcquis& pMethod) override;
  int32_t UpdateMethod(CMethAcquis& pMethod) override;
  int32_t Initialize() override;
  int32_t Park() override;
  int32_t PrepareSample(const QString& pPosID) override;
  int32_t ReleaseSample() override;
  // The lines of a tray description file.
  int32_t ImportHolder(const CStringList& pInfo, const QString& pName) override;

  KVEntry& TrayID() const { return *mTrayID; }
  KVButton& LoadTray() const { return *mLoadTray; }
  KVEntry& PumpSpeed() const { return *mPumpSpeed; }
  KVEntry& PumpTime() const { return *mPumpTime; }
  KVEntry& DelayTime() const { return *mDelayTime; }
  KVEntry& PurgeTime() const { return *mPurgeTime; }
  KVEntry& RinseTime() const { return *mRinseTime; }
  KVEntry& DryTime() const { return *mDryTime; }

 protected:
  void EnableFields(bool pEnabled) override;

 private:
  // Needle over place pPlace, down, and the sample pumped in.
  void TakeSample(int32_t pPlace, double pSpeed, double pPumpTime, double pDelayTime);
  // The sample pumped back, the needle rinsed and dried; the error number.
  int32_t ReturnAndRinse(double pSpeed, double pReturnTime, double pRinseTime, double pDryTime);
  // Needle up, over place pPlace and down; a place the tray lacks is
  // refused ("Subscript out of range", 9) before anything is sent.
  void MoveNeedleTo(int32_t pPlace);
  static void Pump(double pSpeed, double pSeconds, const char* pWay);

  KVEntry* mTrayID;
  KVButton* mLoadTray;
  QFrame* mTraySetup;
  KVEntry* mPumpSpeed;
  KVEntry* mPumpTime;
  KVEntry* mDelayTime;
  KVEntry* mPurgeTime;
  KVEntry* mRinseTime;
  KVEntry* mDryTime;
};
