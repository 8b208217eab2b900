#pragma once
#include <QDialog>

class CStringList;
class KVSpread;
class QLabel;

// The workbench's About box: product name and program version.
class DlgAbout : public QDialog {
  Q_OBJECT
 public:
  explicit DlgAbout(QWidget* pParent = nullptr);

  QString AppName() const;
  // "Version M.mm.rr", with " (comments)" when the build gave comments.
  QString Revision() const;
  void OnCancel() { reject(); }

 private:
  QLabel* mAppName;
  QLabel* mRevision;
};

// A list of instruments to choose one from. Each item of the list given to
// Setup holds at least three ";"-separated fields, shown in the grid's
// three columns; the choice is the record id "<column 2>#<column 3>".
class DlgSelectInst : public QDialog {
  Q_OBJECT
 public:
  explicit DlgSelectInst(QWidget* pParent = nullptr);

  void Setup(const CStringList& pList);
  // True after Select, false after Cancel.
  bool Ok() const { return mOk; }
  // The chosen instrument's record id; "" when no row was selected.
  QString SelectedInst() const { return mSelectedInst; }

  void OnSelect();
  void OnCancel();
  void reject() override { OnCancel(); }

  KVSpread* Instruments() const { return mInst; }

 private:
  bool mOk = false;
  QString mSelectedInst;
  KVSpread* mInst;
};
