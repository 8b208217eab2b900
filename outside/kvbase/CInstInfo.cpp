/*
 * Implements the instrument record, whose name and validation date are each held twice: once in a
 * private field and once as a property in the shared parameter set. When the property holds a
 * usable value, it wins. The setters write both copies, and SetProp sends the two mirrored keys
 * through those setters so the copies stay in step. ReadItems reads every field into locals before
 * it assigns any member. It then re-creates the mirroring properties for records that lack them.
 * Dispatch exposes the members to scripts by name and falls back to CRecord.
 */
#include "CInstInfo.h"

#include "CDataBuffer.h"
#include "CDataServices.h"
#include "KvMemberTable.h"
#include "KvNoValue.h"
#include "KvRecordList.h"

KV_REGISTER_RECORD(CInstInfo)

CInstInfo::CInstInfo() : mValidationDate(kNoValueNumber), mProps(std::make_shared<CParamSet>()) {}

// The property counts only when its position is positive and its text is non-empty; otherwise the
// field mName is returned.
QString CInstInfo::Name() const {
  const int32_t index = mProps->IndexOf(CDataServices::InstNameKey());
  const QString typed = index > 0 ? mProps->Value(index).ToString() : QString();
  return typed.isEmpty() ? mName : typed;
}

void CInstInfo::SetName(const QString& pName) {
  // The field is set as well, so Name still returns this text if the property is later emptied.
  mName = pName;
  const int32_t index = mProps->IndexOf(CDataServices::InstNameKey());
  if (index > 0)
    mProps->SetValue(index, Variant(pName));
  else
    mProps->SetValueOf(CDataServices::InstNameKey(), Variant(pName));
}

double CInstInfo::ValidationDate() const {
  const int32_t index = mProps->IndexOf(CDataServices::LastValidatedKey());
  if (index > 0) {
    const Variant date = mProps->Value(index);
    // Only a date or a numeric value counts; text or an empty value falls back to mValidationDate.
    if (date.GetKind() == Variant::Kind::Date || date.IsNumeric()) return date.ToSerialDate();
  }
  return mValidationDate;
}

void CInstInfo::SetValidationDate(double pDate) {
  mValidationDate = pDate;
  const QString key = CDataServices::LastValidatedKey();
  const int32_t index = mProps->IndexOf(key);
  // A missing property is added with a full date-type definition, unlike the plain text properties
  // that SetProp adds through SetValueOf.
  if (index > 0)
    mProps->SetValue(index, Variant::FromSerialDate(pDate));
  else
    mProps->Add(CParamDef::Make(key, CParamDef::TypeDate, QString(), QString(), 1, QString(), QString(), QString(),
                                true, 0, 0),
                Variant::FromSerialDate(pDate));
}

void CInstInfo::SetProp(const QString& pKey, const Variant& pValue) {
  // Both mirrored keys are matched without regard to case and go through their setters, so field
  // and property change together.
  if (pKey.compare(CDataServices::LastValidatedKey(), Qt::CaseInsensitive) == 0) {
    SetValidationDate(pValue.ToSerialDate());
    return;
  }
  if (pKey.compare(CDataServices::InstNameKey(), Qt::CaseInsensitive) == 0) {
    SetName(pValue.ToString());
    return;
  }
  const int32_t index = mProps->IndexOf(pKey);
  if (index > 0) {
    mProps->SetValue(index, pValue);
    return;
  }
  // A new key stores only the value's text, so a number 5 under a new key becomes the text "5"; an
  // existing property takes the value as given.
  mProps->SetValueOf(pKey, Variant(pValue.ToString()));
}

void CInstInfo::SetPropCount(int32_t pCount) {
  // The count must lie in 0..PropCount.
  if (pCount < 0 || pCount > PropCount()) CErrorService::Check(PlatformError::InvalidCall);
  // The effective name and date are copied into the fields before removal, so they outlive their
  // properties.
  mName = Name();
  mValidationDate = ValidationDate();
  while (PropCount() > pCount) mProps->Remove(PropCount());
}

void CInstInfo::SetCalibCount(int32_t pCount) { KvList::Resize(mCalib, pCount); }

CCurveRef CInstInfo::Calib(int32_t pIndex) const {
  // The 1-based index is checked and then shifted; the shared curve itself is returned.
  KvList::CheckIndex(pIndex, mCalib.size());
  return mCalib[pIndex - 1];
}

int32_t CInstInfo::CalibIndex(const QString& pID) const {
  return KvList::IndexOfName(mCalib, pID, [](const CCurveRef& c) { return c->ID(); });
}

int32_t CInstInfo::StoreCalib(const CCurve& pCurve) {
  // The clone keeps the stored table independent of the caller's curve.
  CCurveRef copy = pCurve.Clone();
  const int32_t at = CalibIndex(pCurve.ID());
  // A matching id replaces the table in place and keeps its position; otherwise the count limit is
  // checked before the append.
  if (at > 0) {
    mCalib[at - 1] = copy;
    return at;
  }
  KvList::CheckNewCount(CalibCount() + 1);
  mCalib.append(copy);
  return CalibCount();
}

// The effective name and date are written, not the raw fields; the order name, type, serial, date,
// properties, calibration must match ReadItems.
void CInstInfo::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(Name());
  pBuffer.WriteString(mInstType);
  pBuffer.WriteString(mSerialNo);
  pBuffer.WriteDate(ValidationDate());
  mProps->Save(pBuffer);
  KvList::WriteRecords(pBuffer, mCalib);
}

void CInstInfo::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString name = pBuffer.ReadString();
  QString type = pBuffer.ReadString();
  QString serial = pBuffer.ReadString();
  const double validated = pBuffer.ReadDate();
  CParamSet props;
  props.Load(pBuffer);
  auto calib = KvList::ReadRecords<CCurve>(pBuffer);
  mName = name;
  mInstType = type;
  mSerialNo = serial;
  // The property set callers hold stays the same object.
  *mProps = props;
  mCalib = calib;
  // Records written before the date had its property get it here; an
  // instrument never validated stays without one, so that reading a record
  // back gives exactly what was saved.
  mValidationDate = validated;
  if (validated != kNoValueNumber || mProps->IndexOf(CDataServices::LastValidatedKey()) > 0)
    SetValidationDate(validated);
  // Likewise the name: records written before the name had its property,
  // or whose property was left empty, get it here; a name typed into the
  // property (in the configuration dialog) is the name.
  const int32_t named = mProps->IndexOf(CDataServices::InstNameKey());
  // For example, a property "Lab A" with stored name "Old" keeps "Lab A", while an empty property
  // with stored name "Old" is filled by SetName("Old").
  if (!name.isEmpty() && (named <= 0 || mProps->Value(named).ToString().isEmpty())) SetName(name);
}

bool CInstInfo::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                         Variant& pResult) {
  // Built once on first call and shared by every instance; Get entries read and Let entries
  // assign.
  static const CMemberTable<CInstInfo> members =
      CMemberTable<CInstInfo>()
          .Get("Name", [](CInstInfo& o, Args&) { return Variant(o.Name()); })
          .Let("Name", [](CInstInfo& o, Args&, const Variant& v) { o.SetName(v.ToString()); })
          .Get("InstType", [](CInstInfo& o, Args&) { return Variant(o.InstType()); })
          .Let("InstType", [](CInstInfo& o, Args&, const Variant& v) { o.SetInstType(v.ToString()); })
          .Get("SerialNo", [](CInstInfo& o, Args&) { return Variant(o.SerialNo()); })
          .Let("SerialNo", [](CInstInfo& o, Args&, const Variant& v) { o.SetSerialNo(v.ToString()); })
          .Get("ValidationDate", [](CInstInfo& o, Args&) { return Variant::FromSerialDate(o.ValidationDate()); })
          .Let("ValidationDate",
               [](CInstInfo& o, Args&, const Variant& v) { o.SetValidationDate(v.ToSerialDate()); })
          .Get("Props", [](CInstInfo& o, Args&) { return Variant(Variant::ObjectRef(o.Props())); })
          .Get("Prop", [](CInstInfo& o, Args& a) { return o.Prop(ArgAt(a, 0).ToString()); })
          .Let("Prop", [](CInstInfo& o, Args& a, const Variant& v) { o.SetProp(ArgAt(a, 0).ToString(), v); })
          .Get("PropCount", [](CInstInfo& o, Args&) { return Variant(o.PropCount()); })
          .Let("PropCount", [](CInstInfo& o, Args&, const Variant& v) { o.SetPropCount(v.ToLong()); })
          .Get("AddProp",
               [](CInstInfo& o, Args& a) {
                 // The first argument must be a parameter definition; the value argument is
                 // optional and is Empty when absent.
                 auto def = ArgAt(a, 0).ToObjectAs<CParamDef>();
                 if (!def) CErrorService::Check(PlatformError::ObjectRequired);
                 return Variant(o.AddProp(def, a.size() > 1 ? a[1] : Variant()));
               })
          .Get("CalibCount", [](CInstInfo& o, Args&) { return Variant(o.CalibCount()); })
          .Let("CalibCount", [](CInstInfo& o, Args&, const Variant& v) { o.SetCalibCount(v.ToLong()); })
          .Get("Calib", [](CInstInfo& o, Args& a) { return Variant(Variant::ObjectRef(o.Calib(ArgAt(a, 0).ToLong()))); })
          .Get("CalibIndex", [](CInstInfo& o, Args& a) { return Variant(o.CalibIndex(ArgAt(a, 0).ToString())); })
          .Get("StoreCalib", [](CInstInfo& o, Args& a) {
            // The first argument must be a curve object; a copy of it is stored.
            auto curve = ArgAt(a, 0).ToObjectAs<CCurve>();
            if (!curve) CErrorService::Check(PlatformError::ObjectRequired);
            return Variant(o.StoreCalib(*curve));
          });
  // Names not in the table fall through to the record base.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
