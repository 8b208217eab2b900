#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <QPointF>
#include <QString>

#include "panel/CPanelDlg.h"

class CPanelInst;
class KVEntry;
class KVPicButton;
class KVSpread;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

// The accessory calibration dialog ("Calibrate"): what the instrument
// configuration holds of the sample accessory. Page 1 the Peltier cell
// holder's temperature table ("TempCorrID"), whether it is used and the
// temperature accuracy; page 2 the autosampler's tray; page 3 the plate
// reader's plate, its X/Y alignment and a white light for looking at the
// plate; page 4 the sipper's pump direction.
//
// Edits stay in the dialog until OK writes them into the panel's
// configuration and, under direct access, sends them to the instrument.
// The plate page works on the instrument while it is open: it moves the
// plate reader with the instrument's own correction set to the identity,
// and Cancel gives the instrument back the correction it had.
class DlgAccCalib : public CPanelDlg {
  Q_OBJECT
 public:
  explicit DlgAccCalib(QWidget* pParent = nullptr);

  // The plate reader's correction as the page holds it: X factor, X
  // offset, Y factor, Y offset in the stored number form, ";" between.
  QString XYCorrText() const;
  // The reference well the arrows move: 0 none, 1 the first, 2 the last.
  int32_t SelectedWell() const { return mSelWell; }
  // The instrument position of a reference well (1 or 2), in mm.
  QPointF WellPos(int32_t pWell) const { return mWellPos[static_cast<size_t>(pWell == 2 ? 1 : 0)]; }

 protected:
  void LoadValues() override;
  void ApplyValues() override;
  void CancelPage() override;

 private:
  void CreatePages();
  void CreatePlatePage();
  void LoadHolderFile(bool pPlate);

  // The temperature table of the grid, read before anything is written;
  // a row without both temperatures is refused.
  void CheckGrid() const;

  // White light on the plate page.
  void SwitchWhiteLight();
  // Gives the instrument back the excitation wavelength and lamp state it
  // had before white light was switched on.
  void RestoreLight(CPanelInst& pInst);

  // The alignment (DlgAccCalibAlign.cpp).
  void PrepareAlignment();
  // The well buttons' tool tips and both wells' start positions from the
  // current plate and the shown correction.
  void SeedWells();
  void ShowXYCorr(const QString& pText);
  int32_t RestoreXYCorr();
  void WellClick(int32_t pWell);
  void StepClick(int32_t pArrow);
  void ResetClick();
  void MoveReader(CPanelInst& pInst, const QPointF& pPos);
  double Factor(bool pY) const;
  double Offset(bool pY) const;
  void SetCorrection(double pXFactor, double pXOffset, double pYFactor, double pYOffset);
  // Fails with a message that says so when no plate is loaded.
  void RequirePlate() const;
  // Where the correction puts holder position pPos on the instrument.
  QPointF Corrected(int32_t pPos) const;
  double StepSize() const;

  // Page 1
  KVEntry* mUseCalib = nullptr;
  QPushButton* mAddTemp = nullptr;
  QPushButton* mRemTemp = nullptr;
  KVSpread* mCalib = nullptr;
  KVEntry* mTempAcc = nullptr;
  // Page 2
  KVEntry* mTrayID = nullptr;
  QPushButton* mLoadTray = nullptr;
  // Page 3
  KVEntry* mPlateID = nullptr;
  QPushButton* mLoadPlate = nullptr;
  QPushButton* mReset = nullptr;
  std::array<KVPicButton*, 2> mAlign{};
  std::array<KVPicButton*, 4> mAlignWPR{};
  KVEntry* mLampOn = nullptr;
  std::array<QRadioButton*, 3> mOptStep{};
  QButtonGroup* mStepGroup = nullptr;
  KVEntry* mXFactor = nullptr;
  KVEntry* mXOffset = nullptr;
  KVEntry* mYFactor = nullptr;
  KVEntry* mYOffset = nullptr;
  // Page 4
  KVEntry* mSipper = nullptr;

  // What the instrument had before white light; unknown while it could
  // not be read.
  std::optional<double> mSavedExWl;
  std::optional<QString> mSavedLamp;
  // White light is on (or was asked for and may be on).
  bool mWhiteLightOn = false;
  // The correction the configuration held when the plate page loaded.
  QString mSavedCorr;
  int32_t mSelWell = 0;
  std::array<QPointF, 2> mWellPos{};
};
