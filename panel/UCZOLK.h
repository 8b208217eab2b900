#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <QColor>
#include <QLine>
#include <QString>

#include "kvcontrols/KVControl.h"

class CInstInfo;
class CParamSet;
class CProgIdRegistry;
class CSetupDesc;
class QFrame;
class QLabel;

// The seventeen setup keys the panel shows and edits, in the order in which
// InitSetup looks them up.
enum class ESetupKey {
  Lamp, LumMode, PhosDelay, PhosCycle, PhosGate, PhosFlash, ExCorr, ExWl, EmWl,
  ExSlit, EmSlit, EmCutFilter, EmMirror, EmFilter, ExFilter, IntTime, Voltage
};
constexpr int kSetupKeyCount = 17;
QString SetupKeyName(ESetupKey pKey);

// The seven pictures of the schematic; each opens a dialog when clicked.
enum class EPicture { Src, Detect, ExMono, EmMono, OptAccEx, OptAccEm, SmplAcc };
constexpr int kPictureCount = 7;
// The four beam lines.
enum class EBeam { Ex1, Ex2, Em1, Em2 };
constexpr int kBeamCount = 4;

// The instrument panel: a schematic of the spectrometer and its accessories
// with the current setup values written beside the parts they belong to.
// It owns the setup it shows (PanelSetup) and a copy of the instrument
// information it draws the accessories from (PanelConfig); clicking its
// pictures opens the setup, accessory and calibration dialogs, which edit
// those two objects. The host reads them back by reference (SetupRef,
// ConfigRef) when the events SetupChanged and ConfigChanged tell it to.
//
// In a measurement module the panel only displays and edits the method's
// setup. The manual module also hands it its instrument proxy
// (EnableDirectAccess): the dialogs then drive the instrument through it,
// by member name, and may change the configuration.
//
// Every member is callable by name. Members pass the record objects'
// errors on to the caller, except DisplayConfig, LocalizeControl,
// ReleaseExtender and the drawing, which carry on past a failing step.
// Events, by name: ConfigChanged and SetupChanged, without arguments. The
// contract also names ImportSamplerConfig(pType, pDesc), which the panel
// never raises.
class UCZOLK : public CKVControl {
  Q_OBJECT
 public:
  static const QString kProgID;
  static void Register(CProgIdRegistry& pRegistry);

  explicit UCZOLK(QWidget* pParent = nullptr);
  ~UCZOLK() override;
  // The design size: 10485 x 7725 twips.
  QSize sizeHint() const override;

  // --- the host's interface -------------------------------------------------
  // Turns direct access on; a second call replaces proxy, right and folder.
  void EnableDirectAccess(std::shared_ptr<CAutoObject> pInstrument, bool pAllowCalib, const QString& pConfigDir);
  bool InstAccessEnabled() const { return mInstAccessEnabled; }
  // The proxy given to EnableDirectAccess; nullptr before.
  std::shared_ptr<CAutoObject> Inst() const { return mInst; }
  // Writes the default setup, redraws, raises SetupChanged.
  void Clear();
  void InitConfig(const CInstInfo& pInfo);
  void DisplayConfig();
  std::shared_ptr<CInstInfo> ConfigRef() const { return mPanelConfig; }
  void InitSetup(const CSetupDesc& pSetupDesc);
  // Takes every value of pSetup whose key the panel's setup has, redraws,
  // raises SetupChanged.
  void DisplaySetup(const CParamSet& pSetup);
  // One value, redrawn, no event; a key the setup lacks changes nothing.
  void DisplaySingleSetup(const QString& pID, const Variant& pValue);
  void DisplayCurrentSetup();
  std::shared_ptr<CParamSet> SetupRef() const { return mPanelSetup; }
  // 0 offline, 1 connecting (covered and disabled), 2 and above ready.
  void DisplayStatus(int32_t pInstStat);
  void LocalizeControl();
  // Lets the dialogs drop their references and cuts the event path before
  // the host removes the panel.
  void ReleaseExtender();

  // --- what the dialogs read of their panel ---------------------------------
  bool AllowCalib() const { return mAllowCalib; }
  // The position of a setup key in PanelSetup as the last InitSetup found
  // it; 0 or less when the setup description lacks the key.
  int32_t SetupKeyIndex(ESetupKey pKey) const { return mSetupKeyIndex[static_cast<size_t>(pKey)]; }
  QString ExOptAccKey() const { return mExOptAccKey; }
  QString EmOptAccKey() const { return mEmOptAccKey; }
  QString SmplAccKey() const { return mSmplAccKey; }
  QString OpticalAccText() const { return mOpticalAccText; }
  QString SampleAccText() const { return mSampleAccText; }
  // The configuration folder of the last EnableDirectAccess of any panel:
  // the dialogs open their file dialogs there.
  static QString PanelConfigDir();

  // --- the schematic as drawn, for looking at it ----------------------------
  QLabel* Picture(EPicture pPicture) const { return mPictures[static_cast<size_t>(pPicture)]; }
  // The image-list key the picture shows ("" before it showed one).
  QString PictureKey(EPicture pPicture) const { return mPictureKeys[static_cast<size_t>(pPicture)]; }
  bool BeamVisible(EBeam pBeam) const { return mBeams[static_cast<size_t>(pBeam)].Visible; }
  QColor BeamColor(EBeam pBeam) const { return mBeams[static_cast<size_t>(pBeam)].Colour; }
  int32_t ConnectDots() const { return mConnectDots; }
  // The colour of a monochromatic beam of pX nm.
  static QColor WavelengthColor(double pX);

 protected:
  void paintEvent(QPaintEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  struct SBeam {
    QLine Twips;
    int Width = 5;  // pixels
    QColor Colour = Qt::white;
    bool Visible = true;
  };

  void DefineMembers();
  // The schematic (UCZOLKSchematic.cpp).
  void CreateSurface();
  void RefreshDisplay();
  // Shows an image-list picture; a key the list lacks fails with 9 and
  // leaves the picture as it was.
  void ShowPicture(EPicture pPicture, const QString& pKey);
  // A setup value read through SetupKeyIndex as a text or a number; false
  // when the description lacked the key or the value does not read as one.
  bool SetupText(ESetupKey pKey, QString& pText) const;
  bool SetupNumber(ESetupKey pKey, double& pNumber) const;
  QLabel* NamedLabel(const char* pName) const;
  // The click handlers (UCZOLKActions.cpp). pButton: 1 left, 2 right,
  // 4 middle.
  void PictureMouseDown(EPicture pPicture, int pButton);

  std::shared_ptr<CParamSet> mPanelSetup;
  std::shared_ptr<CInstInfo> mPanelConfig;
  std::shared_ptr<CAutoObject> mInst;
  QString mExOptAccKey;
  QString mEmOptAccKey;
  QString mSmplAccKey;
  QString mOpticalAccText;
  QString mSampleAccText;
  bool mInstAccessEnabled = false;
  bool mAllowCalib = false;
  int32_t mConnectDots = 0;
  // Kept per panel: every panel of a process is built from the description
  // of the same instrument, and a panel never reads another's indexes.
  std::array<int32_t, kSetupKeyCount> mSetupKeyIndex{};

  std::array<QLabel*, kPictureCount> mPictures{};
  std::array<QString, kPictureCount> mPictureKeys;
  std::array<SBeam, kBeamCount> mBeams;
  QFrame* mFrmInstInfo = nullptr;
  QFrame* mFrmInit = nullptr;
  QLabel* mLblStatus = nullptr;
};
