#pragma once
#include "CMultiPosSampler.h"
#include "platform/PlatformErrors.h"

// The sampler of the four-position cell changer with its stirrer: the four
// cells of a fixed layout shown in the holder view, where the user places
// the blank, the standards and the samples, and a turret that turns the
// cell of each item into the beam. The method holds only the stirrer
// speed ("StirSpeed").
class UCCellChanger4R : public CMultiPosSampler {
  Q_OBJECT
 public:
  static const QString kProgID;
  explicit UCCellChanger4R(QWidget* pParent = nullptr);

  // The layout "4Pos": cells 1 and 2 in the upper row, 3 and 4 in the
  // lower, listed column by column.
  static QString DefaultChangerDefinition();

  int32_t SetupRights(bool pAllowEdit) override;
  int32_t DefaultHeight() const override { return 3200; }
  int32_t ClearMethod() override;
  int32_t DisplayMethod(const CMethAcquis& pMethod) override;
  int32_t UpdateMethod(CMethAcquis& pMethod) override;
  int32_t Initialize() override;
  int32_t Park() override;
  // Turns the cell into the beam: the changer position is the cell's
  // number. An ID the layout does not have is refused ("Subscript out of
  // range", 9) and nothing is sent.
  int32_t PrepareSample(const QString& pPosID) override;
  // The layout is the changer's own: "Invalid procedure call" (5).
  int32_t ImportHolder(const CStringList&, const QString&) override { return PlatformError::InvalidCall; }

  KVEntry& Stirrer() const { return *mStirrer; }

 protected:
  void EnableFields(bool pEnabled) override;

 private:
  KVEntry* mStirrer;
};
