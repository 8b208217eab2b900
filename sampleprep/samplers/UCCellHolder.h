#pragma once
#include "CSamplerControl.h"
#include "platform/PlatformErrors.h"

class QFrame;

// The sampler of the single cell holder. With one cell there is no position
// map: the user enters how many standards and samples the run has, each
// item is put in by hand (sample preparation prompts for every one), and
// items are numbered standards first ("1" up), then samples. The numbers
// of measured standards and samples are lower bounds of the counts.
//
// Which of the holder's accessories are fitted (stirrer, Peltier
// temperature control, sipper pump) comes from SetConfig; the fields of an
// accessory that is not fitted are neither shown, nor stored in the method,
// nor sent.
class UCCellHolder : public CSamplerControl {
  Q_OBJECT
 public:
  static const QString kProgID;
  // The band around the set point in which the cell counts as at its
  // temperature, degrees C.
  static constexpr double kTempTolerance = 0.05;

  explicit UCCellHolder(QWidget* pParent = nullptr);

  // Only the cell holder offers these by name.
  int32_t SetConfig(const QString& pFittedAcc);
  // One more sample beyond the list; its position.
  QString AddSample();
  // Takes back the sample AddSample added; the number of samples.
  int32_t RemoveNewSample();

  int32_t SetupRights(bool pAllowEdit) override;
  void Display(bool pLocked) override;
  // Twips: two rows, or three when the sipper's row cannot share the
  // second one with the stirrer or the temperature.
  int32_t DefaultHeight() const override;
  void SetCalibMode(int32_t pMode) override;
  bool HasMultiPos() const override { return false; }
  bool PromptForSampleInfo() const override { return true; }
  // Each sample is put in by hand, as many as the operator brings.
  bool AllowsNewSamples() const override { return true; }
  int32_t ClearMethod() override;
  int32_t DisplayMethod(const CMethAcquis& pMethod) override;
  int32_t UpdateMethod(CMethAcquis& pMethod) override;
  int32_t RemoveSamples() override;
  // Stirrer speed, then the temperature with the wait until the cell has
  // reached it; a failure is raised.
  int32_t Initialize() override;
  int32_t Park() override { return 0; }
  int32_t PrepareSample(const QString& pPosID) override;
  int32_t ReleaseSample() override;
  void SetSampleMeasured(const QString& pPosID, bool pMeasured) override;
  void SetStdMeasured(const QString& pPosID, bool pMeasured) override;
  void SetBlankPosition(const QString& pPos, bool& pNewPosAssigned) override;
  QString BlankPosID() const override { return QStringLiteral("1"); }
  // The one cell has no place to go to, no map to define or draw.
  QString BaseCorrPosID() const override { return QString(); }
  int32_t ImportHolder(const CStringList&, const QString&) override { return PlatformError::InvalidCall; }
  void DisplayHolder() override {}
  void DisplayContents() override {}
  void GetStdPositions(CStringList& pPos) const override;
  void SetStdPositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) override;
  void GetSamplePositions(CStringList& pPos) const override;
  void SetSamplePositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) override;

  // Sends the set point (nothing for the no-value marker) and, with pWait,
  // reads the cell's temperature every 0.5 s until it is within the
  // tolerance; the stop request ends the wait with "GraceStop", the abort
  // flag with "Stop", both naming the set point the Peltier stays at as
  // their context. The error number.
  int32_t SetCellTemperature(double pSetPoint, bool pWait);

  int32_t NrStds() const;
  int32_t NrSamples() const;
  int32_t MeasuredStds() const { return mMeasuredStds; }
  int32_t MeasuredSamples() const { return mMeasuredSamples; }

  KVEntry& NrStdsField() const { return *mNrStds; }
  KVEntry& NrSamplesField() const { return *mNrSamples; }
  KVEntry& Stirrer() const { return *mStirrer; }
  KVEntry& SetTemp() const { return *mSetTemp; }
  KVEntry& SipPumpTime() const { return *mSipPumpTime; }
  KVEntry& SipDelayTime() const { return *mSipDelayTime; }
  KVEntry& SipPurgeTime() const { return *mSipPurgeTime; }
  KVEntry& SipPurgeBack() const { return *mSipPurgeBack; }
  QFrame& Sipper() const { return *mSipper; }

 protected:
  void resizeEvent(QResizeEvent* pEvent) override;

 private:
  void ApplyVisibility();
  // The rows' fields at their design places where the control is wide
  // enough, else closed up towards their row's start so that they stay
  // whole inside it.
  void ArrangeRows();
  bool SipperShareRow() const;
  void SetCount(KVEntry& pField, int32_t pCount);
  // A count the user typed: a whole number from the measured items up.
  void CountEdited(KVEntry& pField, int32_t pMeasured, const char* pEvent);
  void RunSipperPump(double pPumpTime, double pDelayTime);
  int32_t RunSipperPurge(double pPurgeTime, bool pBack);

  bool mPeltierFitted = false;
  bool mStirrerFitted = false;
  bool mSipperFitted = false;
  bool mEditAllowed = false;
  int32_t mCalibMode = 0;
  int32_t mMeasuredStds = 0;
  int32_t mMeasuredSamples = 0;
  int32_t mAddedSamplePos = 0;
  // The counts last shown, to put back a count the user typed wrong.
  int32_t mShownStds = 0;
  int32_t mShownSamples = 0;

  KVEntry* mNrStds;
  KVEntry* mNrSamples;
  KVEntry* mStirrer;
  KVEntry* mSetTemp;
  QFrame* mSipper;
  KVEntry* mSipPumpTime;
  KVEntry* mSipDelayTime;
  KVEntry* mSipPurgeTime;
  KVEntry* mSipPurgeBack;
};
