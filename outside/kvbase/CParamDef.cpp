/*
 * Builds parameter definitions, copies and compares them, writes and reads their twelve stored
 * fields, and exposes those fields by name. Each setter in the class calls Changed, which takes a
 * new value from NewRevision. A state-only write emits just that revision instead of the fields.
 * Clone copies by the object's actual class: a direct copy for CParamDef, a rebuild for
 * CResultDef, and a record round trip for anything else.
 */
#include "CParamDef.h"

#include <typeinfo>

#include "CDataBuffer.h"
#include "CResultDef.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CParamDef)

std::shared_ptr<CParamDef> CParamDef::Make(const QString& pID, int32_t pDataType, const QString& pCaption,
                                           const QString& pUnit, int32_t pEntryKind, const QString& pFormat,
                                           const QString& pRange, const QString& pDescription, bool pVisible,
                                           int32_t pWidth, int32_t pFlags) {
  // Make sets the fields directly rather than through the setters, then calls Changed once, so the
  // new definition takes a single fresh revision.
  auto def = std::make_shared<CParamDef>();
  def->mID = pID;
  def->mDataType = pDataType;
  def->mCaption = pCaption;
  def->mUnit = pUnit;
  def->mEntryKind = pEntryKind;
  def->mFormat = pFormat;
  def->mRange = pRange;
  def->mDescription = pDescription;
  def->mVisible = pVisible;
  def->mWidth = pWidth;
  def->mFlags = pFlags;
  def->Changed();
  return def;
}

// Each call builds a new CResultDef from this definition's fields; changing the result does not
// change this definition.
std::shared_ptr<CParamDef> CParamDef::DisplayDef() const { return CResultDef::FromParamDef(*this); }

// The plain copy on the first branch also copies mRevision, so a clone and its original write the
// same state until one of them is changed.
std::shared_ptr<CParamDef> CParamDef::Clone() const {
  // Field by field: grids copy a column's definition for every row they
  // hand out, thousands at a time, which writing the record out and
  // reading it back made slow. A class of its own copies as a record.
  if (typeid(*this) == typeid(CParamDef)) return std::make_shared<CParamDef>(*this);
  // An exact CResultDef is rebuilt from its CParamDef fields by FromParamDef, the same path
  // DisplayDef takes.
  if (typeid(*this) == typeid(CResultDef)) return CResultDef::FromParamDef(*this);
  // Any other derived class is copied by CloneRecord. The static cast relies on the copy having
  // this object's class.
  return std::static_pointer_cast<CParamDef>(CloneRecord());
}

// mRevision is left out, so two definitions with equal fields but different revisions compare
// equal. Texts use QString's exact comparison, unlike the case-insensitive identifier lookups in
// CParamSet.
bool CParamDef::IsEqual(const CParamDef& pOther) const {
  return mID == pOther.mID && mDataType == pOther.mDataType && mCaption == pOther.mCaption &&
         mUnit == pOther.mUnit && mEntryKind == pOther.mEntryKind && mFormat == pOther.mFormat &&
         mRange == pOther.mRange && mDescription == pOther.mDescription && mVisible == pOther.mVisible &&
         mWidth == pOther.mWidth && mSaveMode == pOther.mSaveMode && mFlags == pOther.mFlags;
}

void CParamDef::WriteItems(CDataBuffer& pBuffer) const {
  // A state: every setter takes a new revision.
  if (pBuffer.StateOnly()) {
    // The 64-bit revision goes out as two 32-bit longs, high word first. For example, revision
    // 0x100000002 writes 1 and then 2.
    pBuffer.WriteLong(static_cast<int32_t>(mRevision >> 32));
    pBuffer.WriteLong(static_cast<int32_t>(mRevision & 0xFFFFFFFFu));
    return;
  }
  // The full form is twelve fields, in the order ReadItems reads them.
  pBuffer.WriteString(mID);
  pBuffer.WriteLong(mDataType);
  pBuffer.WriteString(mCaption);
  pBuffer.WriteString(mUnit);
  pBuffer.WriteLong(mEntryKind);
  pBuffer.WriteString(mFormat);
  pBuffer.WriteString(mRange);
  pBuffer.WriteString(mDescription);
  pBuffer.WriteBool(mVisible);
  pBuffer.WriteLong(mWidth);
  pBuffer.WriteString(mSaveMode);
  pBuffer.WriteLong(mFlags);
}

void CParamDef::ReadItems(CDataBuffer& pBuffer, int32_t) {
  // The local gets its own revision from NewRevision when it is constructed, and the assignment
  // carries that revision over. A loaded definition therefore has a fresh revision, and no field
  // changes until every read has returned.
  CParamDef read;
  read.mID = pBuffer.ReadString();
  read.mDataType = pBuffer.ReadLong();
  read.mCaption = pBuffer.ReadString();
  read.mUnit = pBuffer.ReadString();
  read.mEntryKind = pBuffer.ReadLong();
  read.mFormat = pBuffer.ReadString();
  read.mRange = pBuffer.ReadString();
  read.mDescription = pBuffer.ReadString();
  read.mVisible = pBuffer.ReadBool();
  read.mWidth = pBuffer.ReadLong();
  read.mSaveMode = pBuffer.ReadString();
  read.mFlags = pBuffer.ReadLong();
  *this = read;
}

bool CParamDef::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                         Variant& pResult) {
  using T = CParamDef;
  // EntryKind can only be read, and Flags is reachable only as the four booleans, each of which
  // sets or clears one bit. DisplayDef returns a new object on each read.
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("ID", [](T& o, Args&) { return Variant(o.ID()); })
          .Let("ID", [](T& o, Args&, const Variant& v) { o.SetID(v.ToString()); })
          .Get("DataType", [](T& o, Args&) { return Variant(o.DataType()); })
          .Let("DataType", [](T& o, Args&, const Variant& v) { o.SetDataType(v.ToLong()); })
          .Get("Caption", [](T& o, Args&) { return Variant(o.Caption()); })
          .Let("Caption", [](T& o, Args&, const Variant& v) { o.SetCaption(v.ToString()); })
          .Get("Unit", [](T& o, Args&) { return Variant(o.Unit()); })
          .Let("Unit", [](T& o, Args&, const Variant& v) { o.SetUnit(v.ToString()); })
          .Get("Format", [](T& o, Args&) { return Variant(o.Format()); })
          .Let("Format", [](T& o, Args&, const Variant& v) { o.SetFormat(v.ToString()); })
          .Get("Range", [](T& o, Args&) { return Variant(o.Range()); })
          .Let("Range", [](T& o, Args&, const Variant& v) { o.SetRange(v.ToString()); })
          .Get("Description", [](T& o, Args&) { return Variant(o.Description()); })
          .Let("Description", [](T& o, Args&, const Variant& v) { o.SetDescription(v.ToString()); })
          .Get("EntryKind", [](T& o, Args&) { return Variant(o.EntryKind()); })
          .Get("Visible", [](T& o, Args&) { return Variant(o.Visible()); })
          .Let("Visible", [](T& o, Args&, const Variant& v) { o.SetVisible(v.ToBool()); })
          .Get("Width", [](T& o, Args&) { return Variant(o.Width()); })
          .Let("Width", [](T& o, Args&, const Variant& v) { o.SetWidth(v.ToLong()); })
          .Get("SaveMode", [](T& o, Args&) { return Variant(o.SaveMode()); })
          .Let("SaveMode", [](T& o, Args&, const Variant& v) { o.SetSaveMode(v.ToString()); })
          .Get("Editable", [](T& o, Args&) { return Variant(o.Editable()); })
          .Let("Editable", [](T& o, Args&, const Variant& v) { o.SetEditable(v.ToBool()); })
          .Get("Removable", [](T& o, Args&) { return Variant(o.Removable()); })
          .Let("Removable", [](T& o, Args&, const Variant& v) { o.SetRemovable(v.ToBool()); })
          .Get("LockInfo", [](T& o, Args&) { return Variant(o.LockInfo()); })
          .Let("LockInfo", [](T& o, Args&, const Variant& v) { o.SetLockInfo(v.ToBool()); })
          .Get("MethodFlag", [](T& o, Args&) { return Variant(o.MethodFlag()); })
          .Let("MethodFlag", [](T& o, Args&, const Variant& v) { o.SetMethodFlag(v.ToBool()); })
          .Get("DisplayDef", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.DisplayDef())); });
  // Names missing from this table fall through to CRecord::Dispatch.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
