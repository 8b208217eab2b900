#pragma once
#include <memory>
#include <QDialog>

class CParamDef;
class CSetupDesc;
class KVButton;
class KVEntry;
class KVSpread;
class QFrame;

// "Setup Column": defines a new column of a sample list grid or edits the
// description of one. Made, set up, shown modal, read through OK and
// ResultDesc, then deleted by the sample list, once per command.
//
// A new column may take the identifier of one of the grid's predefined
// columns that the grid does not show yet, which brings that column's
// caption, type, unit and format along; any other identifier is typed, and
// one that a column of the grid has already is refused: methods and
// results keep a table's columns by identifier, without regard to case.
// Identifier and type of an existing column stay as they are. A range or
// number format that cannot be read is refused too; OK then leaves the
// dialog open with a message that names it.
class DlgSetupCol : public QDialog {
  Q_OBJECT
 public:
  // True after OK, false after Cancel.
  bool OK = false;

  explicit DlgSetupCol(QWidget* pParent = nullptr);
  ~DlgSetupCol() override;

  // pDesc is the description to edit (changed in place), nullptr for a
  // new column; pGrid, when given, offers its predefined columns.
  void Setup(std::shared_ptr<CParamDef> pDesc, const KVSpread* pGrid);
  std::shared_ptr<CParamDef> ResultDesc() const { return mDesc; }

  // The window heights in twips without and with the enhanced frame.
  static constexpr int kPlainHeight = 2130;
  static constexpr int kEnhancedHeight = 3250;

  KVEntry* Entry(const QString& pName) const;
  KVButton* OkButton() const { return mOk; }
  KVButton* CancelButton() const { return mCancel; }
  QFrame* EnhancedFrame() const { return mPnlEnhanced; }
  int HeightTwips() const { return mHeight; }

 protected:
  void showEvent(QShowEvent* pEvent) override;
  void reject() override;

 private:
  void DisplayDesc();
  void StoreDesc();
  bool InputValid();
  // The checks OK makes beyond a value in both required entries; each
  // refusal says why.
  bool IDIsNew();
  bool ShapeReadable();
  void Refuse(const QString& pText, KVEntry* pEntry);
  bool IsSpecial() const;
  void ApplyEnhanced();
  void IDChanged();
  void IDLeft();
  void TypeChanged();
  void OnOK();
  void OnCancel();

  QFrame* mPnlStd;
  QFrame* mPnlEnhanced;
  KVEntry* mColID;
  KVEntry* mColType;
  KVEntry* mName;
  KVEntry* mUnit;
  KVEntry* mForceIn;
  KVEntry* mFormat;
  KVEntry* mRange;
  KVEntry* mEnhanced;
  KVEntry* mLockInfo;
  KVEntry* mSaveInfo;
  KVEntry* mDescription;
  KVButton* mOk;
  KVButton* mCancel;

  std::shared_ptr<CParamDef> mDesc;
  bool mEditMode = false;
  std::shared_ptr<CSetupDesc> mPredefined;
  const KVSpread* mGrid = nullptr;
  int mHeight = kPlainHeight;
};
