#pragma once
#include <QDialog>

class CConfig;
class KVEntry;

// What the two option dialogs share: on/off entries found by name, and
// OK (default button) and Cancel (Esc), which set Ok and close the dialog.
class COptionDialog : public QDialog {
  Q_OBJECT
 public:
  // True after OK, false after Cancel.
  bool Ok() const { return mOk; }
  void OnOK();
  void OnCancel();
  void reject() override { OnCancel(); }
  KVEntry* Entry(const char* pName) const;

 protected:
  COptionDialog(const char* pName, const char* pCaption, QWidget* pParent);
  // OK with Cancel below it, from pLeft, pTop in twips.
  void AddButtons(int pLeft, int pTop);

 private:
  bool mOk = false;
};

// The data options of the application configuration: which parts make up
// the name of a new result ("ResultNameMask": the letters A user, B batch,
// S sample, T method, in this order) and how a result is saved after a run
// ("AutoSaveBinary", "AutoSaveAscii"). Entries "KVEBatchID", "KVESampleID",
// "KVEAcqType", "KVEAnalyst", "KVEDate", "KVESaveBinary", "KVESaveAscii".
class DlgDataOpt : public COptionDialog {
  Q_OBJECT
 public:
  explicit DlgDataOpt(QWidget* pParent = nullptr);
  void Setup(const CConfig& pConfig);
  void Update(CConfig& pConfig) const;
};

// The display options of the user's configuration: whether a run clears
// the shown data ("AutoClearResults", shown inverted as "Overlay Results")
// and whether the result list is shown ("DisplayExpData"). Entries
// "KVEShowExpData", "KVEOverlayResuts".
class DlgDisplayOpt : public COptionDialog {
  Q_OBJECT
 public:
  explicit DlgDisplayOpt(QWidget* pParent = nullptr);
  void Setup(const CConfig& pConfig);
  void Update(CConfig& pConfig) const;
};
