#pragma once
#include <QString>

#include "CRecord.h"

// The definition of one parameter, information column or result value:
// identifier, data type and how it is shown and entered.
class KVBASE_EXPORT CParamDef : public CRecord {
 public:
  // Data types.
  enum : int32_t { TypeBoolean = 1, TypeNumber = 2, TypeInteger = 3, TypeText = 4, TypeDate = 5 };
  // Bits of the flags argument of Make (and of Flags()).
  enum : int32_t { FlagEditable = 1, FlagRemovable = 2, FlagLockInfo = 4, FlagMethod = 8 };

  CParamDef() = default;
  // The factory form: identifier, data type, caption, unit, entry kind
  // (1 a plain entry), format, range ("{a;b}", "[min;max]", ">0", "*"),
  // description, visible, width in twips (0 the default width), flags.
  static std::shared_ptr<CParamDef> Make(const QString& pID, int32_t pDataType, const QString& pCaption,
                                         const QString& pUnit, int32_t pEntryKind, const QString& pFormat,
                                         const QString& pRange, const QString& pDescription, bool pVisible,
                                         int32_t pWidth, int32_t pFlags);
  QString ClassID() const override { return QStringLiteral("CParamDef"); }

  QString ID() const { return mID; }
  void SetID(const QString& pID) {
    Changed();
    mID = pID;
  }
  int32_t DataType() const { return mDataType; }
  void SetDataType(int32_t pDataType) {
    Changed();
    mDataType = pDataType;
  }
  QString Caption() const { return mCaption; }
  void SetCaption(const QString& pCaption) {
    Changed();
    mCaption = pCaption;
  }
  QString Unit() const { return mUnit; }
  void SetUnit(const QString& pUnit) {
    Changed();
    mUnit = pUnit;
  }
  int32_t EntryKind() const { return mEntryKind; }
  void SetEntryKind(int32_t pEntryKind) {
    Changed();
    mEntryKind = pEntryKind;
  }
  QString Format() const { return mFormat; }
  void SetFormat(const QString& pFormat) {
    Changed();
    mFormat = pFormat;
  }
  const QString& Range() const { return mRange; }
  void SetRange(const QString& pRange) {
    Changed();
    mRange = pRange;
  }
  QString Description() const { return mDescription; }
  void SetDescription(const QString& pDescription) {
    Changed();
    mDescription = pDescription;
  }
  bool Visible() const { return mVisible; }
  void SetVisible(bool pVisible) {
    Changed();
    mVisible = pVisible;
  }
  int32_t Width() const { return mWidth; }
  void SetWidth(int32_t pWidth) {
    Changed();
    mWidth = pWidth;
  }
  // "DontSave" keeps a column's values out of a method; "" saves them.
  QString SaveMode() const { return mSaveMode; }
  void SetSaveMode(const QString& pSaveMode) {
    Changed();
    mSaveMode = pSaveMode;
  }
  int32_t Flags() const { return mFlags; }
  void SetFlags(int32_t pFlags) {
    Changed();
    mFlags = pFlags;
  }
  bool Editable() const { return mFlags & FlagEditable; }
  void SetEditable(bool pOn) { SetFlag(FlagEditable, pOn); }
  bool Removable() const { return mFlags & FlagRemovable; }
  void SetRemovable(bool pOn) { SetFlag(FlagRemovable, pOn); }
  bool LockInfo() const { return mFlags & FlagLockInfo; }
  void SetLockInfo(bool pOn) { SetFlag(FlagLockInfo, pOn); }
  bool MethodFlag() const { return mFlags & FlagMethod; }
  void SetMethodFlag(bool pOn) { SetFlag(FlagMethod, pOn); }

  // The definition a value is shown by, and that serves as a method's
  // result definition: a result definition with this one's fields.
  std::shared_ptr<CParamDef> DisplayDef() const;
  // Every stored field equal, texts compared exactly.
  bool IsEqual(const CParamDef& pOther) const;
  std::shared_ptr<CParamDef> Clone() const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return mID; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  void SetFlag(int32_t pBit, bool pOn) {
    Changed();
    mFlags = pOn ? (mFlags | pBit) : (mFlags & ~pBit);
  }

  void Changed() { mRevision = NewRevision(); }

  uint64_t mRevision = NewRevision();
  QString mID;
  int32_t mDataType = TypeText;
  QString mCaption;
  QString mUnit;
  int32_t mEntryKind = 1;
  QString mFormat;
  QString mRange;
  QString mDescription;
  bool mVisible = true;
  int32_t mWidth = 0;
  QString mSaveMode;
  int32_t mFlags = 0;
};

using CParamDefRef = std::shared_ptr<CParamDef>;
