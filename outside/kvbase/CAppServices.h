#pragma once
#include <cstdint>
#include <memory>
#include <QString>
#include <QStringList>

#include "KvBaseExport.h"

class CParamDef;
class CResultDef;
class QLabel;
class QWidget;

// Where the host shows the texts of the error and the status panel (its
// status bar, say). The host unbinds a sink before it destroys it.
class KVBASE_EXPORT IStatusSink {
 public:
  virtual ~IStatusSink();
  virtual void ShowPanelText(int32_t pPanel, const QString& pText) = 0;
};

// Process-wide application services: the clock and the waits that keep the
// windows alive, the abort flag, the busy flag, the status and error panels
// and the identity of the user and of new records.
class KVBASE_EXPORT CAppServices {
 public:
  // Start-up of the services: clears the flags and the panel texts and
  // registers the base library's own messages. Returns 0.
  static int32_t Initialize();

  // Returns after pSeconds on the application clock; events are handled
  // meanwhile, so a handler may run (and wait itself) during the wait.
  static void Wait(double pSeconds);
  // The application clock in hundredths of a second; wraps like a 32-bit
  // counter would.
  static int32_t Clock();
  // Returns when Clock() has reached pClock (compared across a wrap).
  static void WaitUntil(int32_t pClock);

  // Wait for pSeconds that an abort ends early, so that a long delay never
  // holds an interrupted action; the caller tests the flag afterwards.
  static void WaitUnlessAborted(double pSeconds);
  // Paints a window that has just been shown, before the program goes on
  // with work that holds up its events (a start-up that loads modules and
  // starts the instrument): waits until the window system shows it, on the
  // application clock and for a second at most, and lets it paint.
  static void PaintNow(QWidget& pWindow);

  static bool AbortRequested();
  static void SetAbortRequested(bool pAbort);
  // The handle of the message "The measurement was interrupted".
  static int32_t AbortError(int32_t& pHandle);
  // The number of that message, which an interrupted wait returns.
  static int32_t AbortErrorNumber();

  // Definition factories (CAppServicesFactories.cpp). NewParamDef takes
  // identifier, data type (1 Boolean, 2 number, 3 integer, 4 text, 5 date),
  // caption, unit, entry kind, format, range, description, visible, width
  // in twips (0 the default) and flags (CParamDef::Flag...).
  static std::shared_ptr<CParamDef> NewParamDef(const QString& pID, int32_t pDataType, const QString& pCaption,
                                                      const QString& pUnit, int32_t pEntryKind,
                                                      const QString& pFormat, const QString& pRange,
                                                      const QString& pDescription, bool pVisible, int32_t pWidth,
                                                      int32_t pFlags);
  // A result definition: identifier, data type, caption, unit, format.
  static std::shared_ptr<CResultDef> NewResultDef(const QString& pID, int32_t pDataType, const QString& pCaption,
                                                  const QString& pUnit, const QString& pFormat);
  // The definition of a curve axis that shows pResult's values; pSecond, a
  // further definition, lends its caption when pResult has none.
  static std::shared_ptr<CParamDef> NewAxisDef(const CParamDef& pResult, const CParamDef* pSecond);

  // Busy while a command waits: a CBusyGuard lives (CBusyGuard.h), or the
  // flag is set here.
  static bool Busy();
  static void SetBusy(bool pBusy);

  // A rights text ("Load;Create;Modify;Delete", "-" for none) as the action
  // mask that CRights::SetRights stores. An unknown action word raises 5, so
  // a misspelt right never silently grants or drops something.
  static int32_t ParseRights(const QString& pText);

  // Error and status texts go to the bound panel (a label, or panel pPanel
  // of a sink); with none bound they are only kept. nullptr unbinds. A label
  // that is destroyed unbinds itself.
  static void BindErrorPanel(IStatusSink* pSink, int32_t pPanel);
  static void BindErrorPanel(QLabel* pLabel);
  static void BindStatusPanel(IStatusSink* pSink, int32_t pPanel);
  static void BindStatusPanel(QLabel* pLabel);
  // Shows a text in the panel; "" clears it.
  static void ShowError(const QString& pText);
  static void ShowStatus(const QString& pText);
  // A failure found in the background, by a reading repeated on its own
  // (the instrument's status once a second), not by what the user asked
  // for: it is shown unless the error panel holds a failure or warning of
  // a command that is still in front of the user, which stays until the
  // user clears it or another text follows. So a failure that ended a run
  // keeps naming its command while the status read fails for the same
  // cause. Returns the text's PanelMark, 0 when it was not shown.
  static int64_t ShowBackgroundError(const QString& pText);
  // Takes back an error text that no longer holds (the failure of an edit
  // since mended, a hint since acted on, a reading that works again):
  // pShownAt is the PanelMark taken right after it was shown. The panel is
  // cleared only while nothing else was shown in it since; a later text
  // of another's, even of the same wording, stays.
  static void WithdrawError(int64_t pShownAt);
  // Clears the error panel for a change found in the background (the
  // instrument back with another configuration): what the panel holds is
  // old news, unless it is a command's failure or warning still in front
  // of the user, which stays by ShowBackgroundError's rule. A later status
  // text in the same panel stays too.
  static void ClearBackgroundError();
  // A command's closing text ("Loaded Method successfully"): where error
  // and status texts share one panel, a warning shown since pMark (taken
  // with PanelMark when the command began) stays, for the user to read.
  static int64_t PanelMark();
  static void ShowClosingStatus(const QString& pText, int64_t pMark);
  // The error texts a command showed since pMark (warnings of the modules
  // it called, say), each once, in the order shown; background failures
  // are not among them.
  static QStringList ErrorsSince(int64_t pMark);
  // The texts last shown.
  static QString ErrorShown();
  static QString StatusShown();

  // The login name of the account the process runs under, from its user id
  // (never from the environment, which the user can set at will).
  static QString WindowsUser();
  // A fresh identity text for a new record: a GUID in braces, upper case.
  static QString NewIdentity();
};
