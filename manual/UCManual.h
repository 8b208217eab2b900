#pragma once
#include <cstdint>
#include <memory>
#include <QString>

#include "kvcontrols/KVControl.h"

class CAppTimer;
class CConfig;
class CExtender;
class CInstInfo;
class CProgIdRegistry;
class CRights;
class CZOLKProxy;
class KVEntry;
class KVPicButton;
class QFrame;

// The manual control module: it connects the instrument in the workbench,
// shows its status, intensity and temperature once a second, carries the
// instrument panel with direct access to the instrument, sends the
// instrument commands of the workbench's function keys, and lets a user
// with the right to modify methods edit the configuration and ask the
// workbench to save it.
//
// The module never saves anything. It works on the workbench's own
// instrument information (SetInstrument keeps the reference) and changes it
// in place: the server's information after each connection, the
// configuration dialog's choices and the panel's configuration changes.
// Events, by name and without arguments: InstConfigChanged (the
// information changed: after a confirmed configuration that connected
// again, and when the instrument is back from offline and the information
// read again differs from what it was) and SaveInstConfig (the user asks
// for the save).
//
// Every member is callable by name. Action members answer 0 or the error
// number and show their failure in the status bar; the status timer and
// the buttons do the same, so no failure reaches the event loop.
class UCManual : public CKVControl {
  Q_OBJECT
 public:
  static const QString kProgID;
  static void Register(CProgIdRegistry& pRegistry);

  explicit UCManual(QWidget* pParent = nullptr);
  ~UCManual() override;
  QSize sizeHint() const override;

  // --- the host's interface -------------------------------------------------
  // Enables the whole control unless pLocked; the page is not used.
  void DisplayPage(int32_t pPageID, bool pLocked);
  // The right "CProcess"/"Modify" shows both configuration buttons and lets
  // the panel offer its calibration dialogs. An error of the rights object
  // reaches the caller.
  int32_t SetupModule(const CRights& pRights);
  void SetConfigDir(const QString& pConfigDir) { mConfigDir = pConfigDir; }
  int32_t NrUsedInstruments() const { return 1; }
  QString UsedInstType(int32_t pIndex) const;
  // Index 1 only: keeps the host's information, makes the library's proxy
  // when there is none and resets it, and names a nameless instrument "LS".
  int32_t SetInstrument(int32_t pIndex, const std::shared_ptr<CInstInfo>& pInstInfo);
  // Initialises the instrument with the information, waits while it
  // initialises (until it is ready or offline, or the user aborts), reads
  // the instrument's information into the host's object and gives the
  // panel direct access. A failure clears the status text, shows the
  // error and leaves the host's information as it was.
  int32_t ConnectInstrument();
  // Fills the panel with the configuration and the setup description,
  // shows the status, and runs the status timer (also after a failure, so
  // the display recovers once the instrument answers).
  int32_t UpdateConfigDisplay();
  // The library's proxy, whatever pIndex; nullptr before SetInstrument.
  std::shared_ptr<CZOLKProxy> GetDirectAccess(int32_t pIndex) const;
  // "InstCmd" with "Set <id>=<value>" writes the property; other types and
  // verbs do nothing. A failure is answered as its number, never raised:
  // the host, whose command it is, shows and records it.
  int32_t HandleMenuCommand(const QString& pType, const QString& pCommand);
  void LocalizeControl();
  // Stops the status timer and releases the library's proxy.
  int32_t Terminate();
  // Lets the child controls go of their hosts and cuts the own event path.
  void ReleaseExtender();

  // --- the user's side --------------------------------------------------------
  // "Edit Configuration": the dialog, and after OK the new configuration
  // goes to the instrument. Refused (with a beep) while a command waits.
  void EditConfiguration();
  // "Save Configuration": asks the workbench to save (SaveInstConfig).
  void SaveConfiguration();
  // One tick of the status timer.
  void StatusTimerTick();

  // --- what the module holds and shows ---------------------------------------
  std::shared_ptr<CInstInfo> InstInfo() const { return mInstInfo; }
  CAxControl* Panel() const;
  KVEntry* KVEIntens() const { return mIntens; }
  KVEntry* KVETemp() const { return mTemp; }
  KVPicButton* KVPEditSetup() const { return mEditSetup; }
  KVPicButton* KVPSaveConfig() const { return mSaveConfig; }
  CAppTimer* Timer() const { return mTimer; }
  bool ModifyRight() const { return mModifyRight; }
  QString ConfigDir() const { return mConfigDir; }
  bool InfoLoaded() const { return mInfoLoaded; }
  int32_t LastStatus() const { return mLastStatus; }

 protected:
  void resizeEvent(QResizeEvent* pEvent) override;

 private:
  void DefineMembers();
  void CreateSurface();
  void LayOut();
  // The library's proxy, held for the length of a call; 91 when there is
  // none.
  static std::shared_ptr<CZOLKProxy> Proxy();
  // A member of the panel, by name; 91 without a panel.
  Variant PanelCall(const QString& pMember, Args&& pArgs = {}) const;
  // Reads the instrument's information into the host's object; only a
  // complete read changes it. A different instrument takes the name and
  // validation date of its own stored record, or keeps the name and loses
  // the date (ModInst::AdoptIdentified). Answers whether the object
  // changed.
  bool ReadInstInfo(CZOLKProxy& pProxy);
  void ShowInstStatus(CZOLKProxy& pProxy, int32_t pStatus, double pIntensity, double pTemp);
  // Hands the proxy to the panel, with the right to calibrate when the
  // user may modify.
  void GiveDirectAccess(const std::shared_ptr<CZOLKProxy>& pProxy);
  void OnPanelEvent(const QString& pName);
  // The error's text, logged with what failed (pWhat).
  static QString LoggedErrorText(int32_t pNumber, const QString& pWhat);
  // Shows the error's text in the status bar and logs it.
  void ReportError(int32_t pNumber, const QString& pWhat);

  std::shared_ptr<CInstInfo> mInstInfo;
  int32_t mLastStatus = 0;
  bool mInfoLoaded = false;
  QString mConfigDir;
  bool mModifyRight = false;
  // The id ("type#serial") of the instrument last known (not offline): an
  // instrument that reports another one is another record's
  // (ModInst::AdoptIdentified).
  QString mKnownID;
  // The panel was given the proxy since the last SetInstrument; a
  // connection that failed leaves that to the tick that finds the
  // instrument ready.
  bool mDirectAccess = false;
  // A tick runs; ticks that come while it waits are passed over.
  bool mInTick = false;
  // The failure the last tick showed, 0 after a good tick: a failure is
  // shown once, and taken away again when the instrument answers.
  int32_t mTickError = 0;
  // When this module last showed a failure in the status bar (its
  // CAppServices::PanelMark), for the tick to take it back once the
  // instrument answers.
  int64_t mErrorShown = 0;

  KVEntry* mIntens = nullptr;
  KVEntry* mTemp = nullptr;
  QFrame* mSepTop = nullptr;
  QFrame* mSepBot = nullptr;
  CExtender* mPanel = nullptr;
  KVPicButton* mEditSetup = nullptr;
  KVPicButton* mSaveConfig = nullptr;
  CAppTimer* mTimer = nullptr;
};
