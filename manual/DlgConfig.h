#pragma once
#include <array>
#include <QDialog>
#include <QString>

class CInstInfo;
class KVEntry;
class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The instrument configuration: the instrument's name, the ports of the
// spectrometer and of the two external accessories, the optical
// accessories and the sample accessory. It reads and writes six
// configuration properties of the instrument information ("ComPortLS",
// "ComPortAS", "ComPortPL", "InstName", "OpticalAcc", "SampleAcc"); the
// panel, sample preparation, the read module and the instrument server read
// the two accessory texts, so their spelling is fixed to the character.
//
// The caller makes one dialog per editing: Setup, show it modally, read
// ok, and only when it is true Update the same information.
//
// The optical and sampler choices are the simulated instrument's to
// change: with a real port they stay locked, and the user changes only the
// name, the ports and the external accessories.
class DlgConfig : public QDialog {
  Q_OBJECT
 public:
  explicit DlgConfig(QWidget* pParent = nullptr);

  // True after OK; false at load, after Cancel, Esc and the close box.
  bool ok = false;

  // Fills the dialog from the configuration properties.
  void Setup(const CInstInfo& pInfo);
  // Writes the choices into the configuration properties. A frame the
  // user left as Setup showed it writes its stored text back unchanged; a
  // changed one writes its choice and keeps the items of the stored text
  // that the dialog does not offer (a temperature sensor, say), so that an
  // edit never drops an accessory the dialog cannot show.
  void Update(CInstInfo& pInfo) const;

  // The accessory texts of the choices now made: "{" items "}".
  QString OpticalText() const;
  QString SamplerText() const;
  // The port of the spectrometer is the simulated instrument.
  bool Simulated() const { return mSimulated; }

  // Optical items 1 to 5: "ExFilterWheel", "EmFilterWheel", "ExFFA",
  // "EmFFA", "EmMirror".
  static QString OpticalItem(int pIndex);
  // Sampler choice texts 1 to 7: the five options, then the extensions
  // "Autosampler" and "CellHolder;Stirrer;Peltier".
  static QString SamplerChoice(int pIndex);

  // The controls, by their design names and indexes.
  KVEntry* KVEName() const { return mName; }
  KVEntry* KVEComLS() const { return mComLS; }
  KVEntry* KVEComAS() const { return mComAS; }
  KVEntry* KVEComPL() const { return mComPL; }
  QRadioButton* OptAccOpt(int pIndex) const;   // 0 None, 1 Filter wheel, 2 Fast Filter
  KVEntry* KVEEx(int pIndex) const;            // 1 filter-wheel row, 2 fast-filter row
  KVEntry* KVEEm(int pIndex) const;
  KVEntry* KVETEM() const { return mTEM; }
  QRadioButton* OptAccSamp(int pIndex) const;  // 1 to 5
  KVEntry* KVEAccExt(int pIndex) const;        // 1 Autosampler, 2 Peltier
  QGroupBox* Dlg(int pIndex) const;            // 3 Instrument, 1 Optical, 2 Sampling, 0 External
  QPushButton* OKButton() const { return mOK; }
  QPushButton* CancelButton() const { return mCancel; }

  // Cancel, Esc and the close box.
  void reject() override;

 private:
  void CreateSurface();
  void OKClick();
  // The port of the spectrometer changed: the optical and sampler choices
  // are open exactly for the simulated instrument.
  void ApplySimulationRule();
  // An extension box changed: at most one extension is fitted.
  void ExtensionChanged(int pIndex);
  // The sampler options are open for the simulated instrument without an
  // extension.
  void EnableSamplerChoices();
  int CheckedOption(const std::array<QRadioButton*, 6>& pOptions) const;

  KVEntry* mName = nullptr;
  KVEntry* mComLS = nullptr;
  KVEntry* mComAS = nullptr;
  KVEntry* mComPL = nullptr;
  std::array<QRadioButton*, 6> mOptAccOpt{};   // 0..2 used
  std::array<KVEntry*, 3> mEx{};               // 1..2 used
  std::array<KVEntry*, 3> mEm{};
  KVEntry* mTEM = nullptr;
  std::array<QRadioButton*, 6> mOptAccSamp{};  // 1..5 used
  std::array<KVEntry*, 3> mAccExt{};           // 1..2 used
  std::array<QGroupBox*, 4> mDlg{};
  QButtonGroup* mOpticalGroup = nullptr;
  QButtonGroup* mSamplerGroup = nullptr;
  QPushButton* mOK = nullptr;
  QPushButton* mCancel = nullptr;
  bool mSimulated = false;

  // What Setup read and what it showed, so Update can tell an untouched
  // frame from a changed one.
  QString mStoredOptical;
  QString mStoredSampler;
  QString mShownOptical;
  QString mShownSampler;
};
