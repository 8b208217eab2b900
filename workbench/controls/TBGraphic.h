#pragma once
#include "CMenuCodeToolbar.h"

// The graph toolbar of the workbench and of the validation program.
// Menu-code bits: 0 Setup, 2 ToTable, 3 Copy, 4 ScaleXY, 5 AutoScaleX and
// AutoScaleY, 6 the cursor toggles, 7 AddText and LabelPeaks, 8 Delete.
class TBGraphic : public CMenuCodeToolbar {
  Q_OBJECT
 public:
  explicit TBGraphic(QWidget* pParent = nullptr);
};
