#pragma once
#include "CMultiPosSampler.h"

class KVButton;

// The sampler of the well-plate reader: the plate shown in the holder view,
// where the user places the blank, the standards and the samples on wells,
// and a stage that brings each well into the beam. The plate is the
// built-in 96-well plate or a plate description file ("wpc") loaded by the
// user; its definition travels with the method as "WPRPlateDef".
class UCPlateReader : public CMultiPosSampler {
  Q_OBJECT
 public:
  static const QString kProgID;
  explicit UCPlateReader(QWidget* pParent = nullptr);

  // The built-in plate "ZQ96": 12 columns of 8 wells, listed column by
  // column.
  static QString DefaultPlateDefinition();

  int32_t SetupRights(bool pAllowEdit) override;
  int32_t DefaultHeight() const override { return 4000; }
  int32_t ClearMethod() override;
  // A plate definition in the method that does not read leaves the plate
  // as it was and answers its error.
  int32_t DisplayMethod(const CMethAcquis& pMethod) override;
  int32_t UpdateMethod(CMethAcquis& pMethod) override;
  int32_t Initialize() override;
  int32_t Park() override;
  // Moves the well into the beam; a well the plate does not have raises
  // "Subscript out of range" (9).
  int32_t PrepareSample(const QString& pPosID) override;
  // The lines of a plate description file.
  int32_t ImportHolder(const CStringList& pInfo, const QString& pName) override;

  KVEntry& PlateID() const { return *mPlateID; }
  KVButton& LoadPlate() const { return *mLoadPlate; }

 protected:
  void EnableFields(bool pEnabled) override;

 private:
  KVEntry* mPlateID;
  KVButton* mLoadPlate;
};
