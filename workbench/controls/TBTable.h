#pragma once
#include "CMenuCodeToolbar.h"

// The table toolbar. Menu-code bits: 0 Setup, 2 ToGraph, 3 Copy, 4 Paste,
// 5 FillDown and FillDownInc, 7 EditCol, AddCol and DelCol.
class TBTable : public CMenuCodeToolbar {
  Q_OBJECT
 public:
  explicit TBTable(QWidget* pParent = nullptr);
};
