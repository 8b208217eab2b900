#pragma once
#include <QDialog>
#include <QString>

class CModuleInfo;
class KVSpread;
class QFrame;

// The choice of modules for a method: the acquisition, calculation and
// presentation modules of the installation, one list each. The calculation
// and presentation lists start with a "None" row. A list whose current id
// is "~" is not shown and takes no room.
class DlgLoadModule : public QDialog {
  Q_OBJECT
 public:
  explicit DlgLoadModule(QWidget* pParent = nullptr);

  // True after OK, false after Cancel (or Esc).
  bool Ok() const { return mOk; }

  void Setup(const CModuleInfo& pInfo, const QString& pCurrAcq, const QString& pCurrCalc, const QString& pCurrReport);
  // The id of the selected row; "" without a selection, and for the "None"
  // row of the calculation and presentation lists.
  QString SelectedAcquis() const;
  QString SelectedCalc() const;
  QString SelectedReport() const;

  KVSpread* List(int pIndex) const { return mLists[pIndex]; }  // 0 acq, 1 calc, 2 report
  QFrame* Separator(int pIndex) const { return mSeparators[pIndex]; }  // 0, 1
  // The dialog's height in twips after Setup.
  int HeightTwips() const { return mHeight; }
  // Selects a row as a click does; for tests and the keyboard.
  void SelectRow(int pList, int pRow);
  void OnOK();
  void reject() override;

 private:
  bool mOk = false;
  int mHeight = 4665;
  KVSpread* mLists[3] = {};
  QFrame* mSeparators[2] = {};
};
