#pragma once
#include <QRect>

#include "CSamplerControl.h"

class CHolder;
class KVEntry;
class UCHolder;

// The samplers with a position map (plate reader, four-cell changer,
// autosampler): their holder view keeps the positions, the standard, sample
// and blank assignments and the measured flags, and most of the contract is
// answered by it. The view's events go out as the sampler's own.
class CMultiPosSampler : public CSamplerControl {
  Q_OBJECT
 public:
  UCHolder& Holder() const { return *mHolder; }
  // The geometry the commands read the places from.
  CHolder& Desc() const;

  bool HasMultiPos() const override { return true; }
  bool PromptForSampleInfo() const override { return false; }
  // Every sample has its place in the holder, given before the run.
  bool AllowsNewSamples() const override { return false; }
  void Display(bool pLocked) override;
  void SetCalibMode(int32_t pMode) override;
  int32_t RemoveSamples() override;
  int32_t ReleaseSample() override;
  void SetSampleMeasured(const QString& pPosID, bool pMeasured) override;
  void SetStdMeasured(const QString& pPosID, bool pMeasured) override;
  void SetBlankPosition(const QString& pPos, bool& pNewPosAssigned) override;
  QString BlankPosID() const override;
  void GetStdPositions(CStringList& pPos) const override;
  void SetStdPositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) override;
  void GetSamplePositions(CStringList& pPos) const override;
  void SetSamplePositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) override;
  QString BaseCorrPosID() const override;
  void DisplayHolder() override;
  void DisplayContents() override;

 protected:
  // How the view follows a resize of the sampler: stretched to the
  // sampler's right and bottom edges, or kept at its design size.
  enum class EViewSizing { Stretch, Keep };
  struct SViewDesign {
    QRect PlaceTwips;  // left, top, width, height
    EViewSizing Sizing = EViewSizing::Stretch;
    double OffsetX = 0;
    double OffsetY = 0;
    double ScaleX = 1;
    double ScaleY = 1;
    QString BuiltIn;  // the built-in holder definition
  };
  CMultiPosSampler(const QString& pClassName, int pWidthTwips, int pHeightTwips, const SViewDesign& pView,
                   QWidget* pParent);

  // The sampler's own fields follow the lock with the view.
  virtual void EnableFields(bool pEnabled) = 0;
  void resizeEvent(QResizeEvent* pEvent) override;

  // Defines the holder from the method's accessory parameter pKey, or the
  // built-in holder when the method has none, and shows its name in
  // pNameField (when given). A definition that does not read leaves the
  // holder as it was and is raised.
  void DefineFromMethod(const CMethAcquis& pMethod, const QString& pKey, KVEntry* pNameField);
  // Marks pPosID as the current position and answers its place in the
  // holder definition, -1 for an ID the holder does not have.
  int32_t MarkAndFind(const QString& pPosID);

  // A plate or tray description's lines imported under pName, and the
  // holder's name in pNameField; the import's error number. A description
  // that does not read leaves the holder as it was.
  enum class EDescFile { Plate, Tray };
  int32_t ImportDescription(EDescFile pKind, const QString& pName, const CStringList& pLines, KVEntry& pNameField);
  // What a file-load button does: the open dialog on the library's
  // configuration folder, the lines of the chosen file, the import under
  // the file's name. A failure shows in the status bar's error panel and
  // leaves the holder as it was.
  void LoadDescriptionFile(EDescFile pKind, KVEntry& pNameField);

 private:
  UCHolder* mHolder;
  SViewDesign mView;
};
