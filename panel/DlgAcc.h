#pragma once
#include <cstdint>
#include <functional>
#include <QString>

#include "panel/CPanelDlg.h"

class CPanelInst;
class KVButton;
class KVEntry;
class QPushButton;

// The accessory dialog: drives the sample accessory by hand under direct
// access. One page per accessory (stirrer of the cell holder, cell changer,
// sipper, Peltier cell holder, autosampler, plate reader); every button and
// choice acts on the instrument at once through the panel's proxy, and
// Exit only closes. The ".." buttons load a tray or plate description file
// into the dialog's holder and store its definition in the panel's
// configuration at once.
//
// Entries keep their values between uses, except the run parameters of the
// sipper and the autosampler, which every Setup sets back to their
// defaults.
class DlgAcc : public CPanelDlg {
  Q_OBJECT
 public:
  explicit DlgAcc(QWidget* pParent = nullptr);

 protected:
  void LoadValues() override;

 private:
  void CreatePages();
  // Loads a tray (page 5) or plate (page 6) description file.
  void LoadHolderFile(bool pPlate);

  void MovePlate();
  void MoveTray();
  void MoveNeedle();
  void SendStirrer(const KVEntry& pList);
  void SetPeltierTemp();
  void RunSipper();
  void RunSampler();
  // Sends the needle command that KVEASUp shows: up, or down to the depth
  // of the chosen tray position.
  void NeedleAsShown(CPanelInst& pInst);
  static void RunSipperCycle(CPanelInst& pInst, double pPumpTime, double pDelayTime, double pPurgeTime, bool pBack);
  int32_t RunSamplerCycle(CPanelInst& pInst, int32_t pPos, double pSpeed, double pPumpTime, double pDelayTime,
                          double pReturnTime, double pRinseTime, double pDryTime);

  // Page 1
  KVEntry* mStirrer = nullptr;
  // Page 2
  KVEntry* m4CellStirrer = nullptr;
  KVEntry* mPos = nullptr;
  // Page 3
  KVEntry* mSipPumpTime = nullptr;
  KVEntry* mSipDelayTime = nullptr;
  KVEntry* mSipPurgeTime = nullptr;
  KVEntry* mSipPurgeBack = nullptr;
  KVButton* mRunSipper = nullptr;
  // Page 4
  KVEntry* mPeltStirrer = nullptr;
  KVEntry* mPeltTemp = nullptr;
  KVButton* mSetPeltTemp = nullptr;
  // Page 5
  KVEntry* mTrayID = nullptr;
  QPushButton* mLoadTray = nullptr;
  KVEntry* mTrayPos = nullptr;
  KVEntry* mASUp = nullptr;
  KVEntry* mASPumpSpeed = nullptr;
  KVEntry* mASPumpTime = nullptr;
  KVEntry* mASDelayTime = nullptr;
  KVEntry* mASPurgeTime = nullptr;
  KVEntry* mASRinseTime = nullptr;
  KVEntry* mASDryTime = nullptr;
  KVButton* mRunAS = nullptr;
  // Page 6
  KVEntry* mPlateID = nullptr;
  QPushButton* mLoadPlate = nullptr;
  KVEntry* mPlatePos = nullptr;
  KVButton* mDatum = nullptr;
  KVButton* mPark = nullptr;
};
