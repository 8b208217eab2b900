#pragma once
#include <vector>

#include "CPressToolbar.h"

// A context toolbar laid out by a menu code: a bit mask announcing which
// commands the module's current view supports. Setup shows the buttons of
// the set bits and packs them from the left: the main row, then two
// buttons that each follow a separator of their own.
class CMenuCodeToolbar : public CPressToolbar {
  Q_OBJECT
 public:
  struct SButtonDef {
    const char* Id;
    const char* ToolTip;
    EKind Kind;
    int MenuBit;   // bit number in the menu code
    int IconTop;   // twips from the top
    int IconSize;  // twips
  };

  void Setup(int32_t pMenuCode);
  bool ButtonFlag(int pNumber) const;

 protected:
  // pButtons: the main row followed by the two separated buttons;
  // pSeparators: the design names of the separators before those two.
  CMenuCodeToolbar(const std::vector<SButtonDef>& pButtons, const QString& pFirstSeparator,
                   const QString& pSecondSeparator, QWidget* pParent);

  void SetPiecePictures(const QPixmap& pSep, const QPixmap& pEnd) override;

 private:
  std::vector<int> mBits;
  std::vector<bool> mFlags;
  QString mSeparators[2];
};
