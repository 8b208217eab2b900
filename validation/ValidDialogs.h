#pragma once
#include <QDialog>
#include <QString>

class KVEntry;
class KVPicButton;
class QLabel;

// The small modal dialogs of the validation program. Each is used once:
// made, set up, shown modal, read through its public ok flag, deleted.
// Closing only hides it (accept or reject), so the caller can still read it.

namespace Validation {

// What the confirmable dialogs share: ok is false when the dialog is made,
// true after OK, false again after Cancel or Esc.
class COkDialog : public QDialog {
  Q_OBJECT
 public:
  bool ok = false;

  void OnOK();
  void OnCancel();
  void reject() override;

 protected:
  explicit COkDialog(QWidget* pParent);
  // "OKButton" (the default button) and "CancelButton", twips.
  void AddOkCancel(int pOkLeft, int pCancelLeft, int pTop);
};

// A one-line text input ("Comment", "Company Name", "Instrument Name").
class DlgInput : public COkDialog {
  Q_OBJECT
 public:
  explicit DlgInput(QWidget* pParent = nullptr);

  // Localises the dialog, then sets the caption (so the localiser does not
  // replace it) and the width in twips: 0 or less means 3000; the entry is
  // 300 twips narrower.
  void Setup(const QString& pCaption, int pWidthTwips);
  QString Text() const;
  void SetText(const QString& pText);
  int WidthTwips() const { return mWidth; }
  int EntryWidthTwips() const { return mEntryWidth; }
  KVEntry* Entry() const { return mInput; }

 protected:
  void showEvent(QShowEvent* pEvent) override;

 private:
  KVEntry* mInput;
  int mWidth = 5985;  // twips, as designed until Setup
  int mEntryWidth = 5775;
};

// The choice of the instrument's port: "Simulation", "Com1".."Com3".
class DlgComport : public COkDialog {
  Q_OBJECT
 public:
  explicit DlgComport(QWidget* pParent = nullptr);

  QString Port() const;
  void SetPort(const QString& pPort);
  KVEntry* Entry() const { return mPort; }

 private:
  KVEntry* mPort;
};

// The prompt to insert the sample before a run. Enter anywhere in it is
// Start (ok true), Esc is Stop (ok false).
class frmAddSample : public COkDialog {
  Q_OBJECT
 public:
  explicit frmAddSample(QWidget* pParent = nullptr);

  void SetSampleID(const QString& pID);
  QString SampleID() const;
  void SetCaption(const QString& pCaption);
  KVPicButton* StartButton() const { return mStart; }
  KVPicButton* StopButton() const { return mStop; }

  void OnStart() { OnOK(); }
  void OnStop() { OnCancel(); }

 protected:
  void keyPressEvent(QKeyEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  // Enter starts, Esc stops; true when the key was one of them.
  bool HandleKey(QKeyEvent* pEvent);

  KVEntry* mSampleID;
  KVPicButton* mStart;
  KVPicButton* mStop;
};

// The About window: program title, version, maker.
class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(const QString& pMainCaption, QWidget* pParent = nullptr);

  // "Version <major>.<minor 00>.<revision 00>".
  QString Revision() const;
  QString AppName() const;

  void OnOK();

 private:
  QLabel* mAppName;
  QLabel* mRevision;
};

}  // namespace Validation
