#pragma once
#include <cstdint>
#include <QString>

class CBoolList;
class CMethAcquis;
class CStringList;

// The contract through which sample preparation drives whichever sample
// accessory the instrument has: it creates one sampler control by its ProgID
// and calls these members by name only. Action members answer a status
// number, 0 for success.
//
// Positions are IDs: the IDs of the holder's positions for a sampler with a
// position map, numbers ("1" up) for the cell holder, standards first.
// Events, without arguments: BlankChanged, StdsChanged, SamplesChanged;
// after each the module reads the positions back.
//
// Members only the cell holder offers (SetConfig, AddSample and
// RemoveNewSample) are not part of the interface: asked of another sampler
// by name they fail with "member not found". Whether a sampler offers
// AddSample is what AllowsNewSamples tells.
class ISamplerControl {
 public:
  virtual ~ISamplerControl() = default;

  // Set-up and display.
  virtual void LocalizeControl() = 0;
  virtual int32_t SetupRights(bool pAllowEdit) = 0;
  virtual void Display(bool pLocked) = 0;
  // Twips the module reserves for the sampler.
  virtual int32_t DefaultHeight() const = 0;
  // 1 none, 2 blank, 3 references.
  virtual void SetCalibMode(int32_t pMode) = 0;
  virtual bool HasMultiPos() const = 0;
  virtual bool PromptForSampleInfo() const = 0;
  // Whether the sampler can take a sample beyond the list (AddSample).
  virtual bool AllowsNewSamples() const = 0;

  // Method.
  virtual int32_t ClearMethod() = 0;
  virtual int32_t DisplayMethod(const CMethAcquis& pMethod) = 0;
  virtual int32_t UpdateMethod(CMethAcquis& pMethod) = 0;
  virtual int32_t RemoveSamples() = 0;

  // Run.
  virtual int32_t Initialize() = 0;
  virtual int32_t Park() = 0;
  virtual int32_t PrepareSample(const QString& pPosID) = 0;
  virtual int32_t ReleaseSample() = 0;
  virtual void SetSampleMeasured(const QString& pPosID, bool pMeasured) = 0;
  virtual void SetStdMeasured(const QString& pPosID, bool pMeasured) = 0;
  // Where the correction measurement is made; "" for a sampler with
  // nothing to position.
  virtual QString BaseCorrPosID() const = 0;

  // Positions; pNewPosAssigned comes back true when an item had to go to
  // another position than the one asked for.
  virtual void SetBlankPosition(const QString& pPos, bool& pNewPosAssigned) = 0;
  // "~" when there is no blank position.
  virtual QString BlankPosID() const = 0;
  virtual void GetStdPositions(CStringList& pPos) const = 0;
  virtual void SetStdPositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) = 0;
  virtual void GetSamplePositions(CStringList& pPos) const = 0;
  virtual void SetSamplePositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) = 0;

  // The holder: a description's lines (a plate or tray description file)
  // under the name pName, the error number; a sampler whose layout is fixed
  // refuses it with "Invalid procedure call" (5). Then the drawing of the
  // holder and of its contents.
  virtual int32_t ImportHolder(const CStringList& pInfo, const QString& pName) = 0;
  virtual void DisplayHolder() = 0;
  virtual void DisplayContents() = 0;

  // Before the host lets go of the sampler. A sampler runs nothing between
  // calls, and the instrument proxy it uses is sample preparation's to
  // release: 0.
  virtual int32_t Terminate() = 0;
  // Releases the child controls' extenders; the sampler raises no event
  // afterwards.
  virtual void ReleaseChildExtenders() = 0;
};
