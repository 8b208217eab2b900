#pragma once
#include <cstdint>
#include <QString>

#include "panel/CPanelDlg.h"

class KVButton;
class KVEntry;
enum class ESetupKey;

// The spectrometer setup dialog: light source and luminescence mode with
// the phosphorescence timing (page 1), the excitation (2) and emission (3)
// monochromators, the detector's gain (4), and the positions of the filter
// wheels (5, 6) and fast filter accessories (7, 8). It edits the panel's
// setup; under direct access OK sends every value to the instrument first
// and stores it only once the instrument took it, and page 1 offers the
// dark-current measurement.
//
// Four items hold fixed tokens while their lists show the entry's own,
// possibly translated, items: "Lamp" and "ExCorr" ("{On;Off}"), "LumMode"
// ("{Fluor;Phos;Biolum}") and "EmMirror" ("{Out;In}"). Token and shown item
// belong together by their position.
class DlgLS : public CPanelDlg {
  Q_OBJECT
 public:
  explicit DlgLS(QWidget* pParent = nullptr);

 protected:
  void PreparePage() override;
  void LoadValues() override;
  bool ValidatePage() override;
  void ApplyValues() override;

 private:
  // Copies the ranges of the setup's definitions into the entries.
  void LoadRanges();
  // Writes one entry back into the setup item pItem, sent to the
  // instrument first under direct access; the item keeps its value when
  // the instrument refuses. 0 or the error number.
  int32_t ApplyValue(int32_t pItem, KVEntry* pEntry, const QString& pTokens = QString());
  int32_t ItemIndex(ESetupKey pKey) const;
  void LoadEntry(KVEntry* pEntry, ESetupKey pKey, const QString& pTokens = QString());
  void LumModeChanged();
  void MirrorChanged();
  void DarkCurrentClick();

  KVEntry* mLamp;
  KVEntry* mLumMode;
  KVEntry* mExCorr;
  KVEntry* mDelay;
  KVEntry* mGate;
  KVEntry* mCycle;
  KVEntry* mFlash;
  KVButton* mDarkCurrent;
  KVEntry* mExWl;
  KVEntry* mExSlit;
  KVEntry* mEmWl;
  KVEntry* mEmSlit;
  KVEntry* mEmCutFilter;
  KVEntry* mEmMirror;
  KVEntry* mVoltage;
  KVEntry* mAccExFilter;
  KVEntry* mAccEmFilter;
  KVEntry* mAccExFFA;
  KVEntry* mAccEmFFA;
};
