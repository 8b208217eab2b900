/*
 * Keeps a named list of module rows, seven fields each, and a list of product names. Additions
 * append to the end and return the new 1-based position; modules are found by ID and type without
 * regard to case. WriteItems and ReadItems save the name, the rows and the products in one fixed
 * order. Dispatch exposes reads, lookups and additions to scripts by name and passes unknown names
 * on to CRecord.
 */
#include "CModuleInfo.h"

#include "CDataBuffer.h"
#include "KvMemberTable.h"
#include "KvRecordList.h"

KV_REGISTER_RECORD(CModuleInfo)

int32_t CModuleInfo::AddModule(const QString& pID, const QString& pType, const QString& pProgID,
                               const QString& pCaption, bool pSelectable, const QString& pResource,
                               const QString& pProduct) {
  // The count that would result is checked before anything changes, so a rejected addition leaves
  // the list as it was.
  KvList::CheckNewCount(ModuleCount() + 1);
  mModules.append(Module{pID, pType, pProgID, pCaption, pSelectable, pResource, pProduct});
  // The new count is the new row's position: with two rows, AddModule returns 3.
  return ModuleCount();
}

void CModuleInfo::RemoveModule(int32_t pIndex) {
  KvList::CheckIndex(pIndex, mModules.size());
  // The rows after the removed one move up by one: removing row 2 of 4 makes the old row 3 into
  // row 2.
  mModules.removeAt(pIndex - 1);
}

const CModuleInfo::Module& CModuleInfo::Row(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mModules.size());
  // pIndex is 1-based and checked against the row count before row 1 is read from slot 0.
  return mModules[pIndex - 1];
}

QString CModuleInfo::ModuleID(int32_t pIndex) const { return Row(pIndex).ID; }
QString CModuleInfo::ModuleType(int32_t pIndex) const { return Row(pIndex).Type; }
QString CModuleInfo::ModuleProgID(int32_t pIndex) const { return Row(pIndex).ProgID; }
QString CModuleInfo::ModuleCaption(int32_t pIndex) const { return Row(pIndex).Caption; }
bool CModuleInfo::ModuleSelectable(int32_t pIndex) const { return Row(pIndex).Selectable; }
QString CModuleInfo::ModuleResource(int32_t pIndex) const { return Row(pIndex).Resource; }
QString CModuleInfo::ModuleProduct(int32_t pIndex) const { return Row(pIndex).Product; }

int32_t CModuleInfo::ModuleIndex(const QString& pID, const QString& pType) const {
  for (int32_t i = 0; i < mModules.size(); ++i) {
    const Module& m = mModules[i];
    // Both ID and type must match, without regard to case, so ("abc", "X") finds a row ("ABC",
    // "x"). The first matching row wins.
    if (m.ID.compare(pID, Qt::CaseInsensitive) == 0 && m.Type.compare(pType, Qt::CaseInsensitive) == 0) return i + 1;
  }
  // -1 when no row matches.
  return -1;
}

int32_t CModuleInfo::AddProduct(const QString& pName) {
  // The same check-then-append rule as AddModule; the returned count is the position of the new
  // name.
  KvList::CheckNewCount(ProductCount() + 1);
  mProducts.append(pName);
  return ProductCount();
}

QString CModuleInfo::ProductName(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mProducts.size());
  return mProducts[pIndex - 1];
}

// Only the modules and products are cleared; the name stays.
void CModuleInfo::Clear() {
  mModules.clear();
  mProducts.clear();
}

void CModuleInfo::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mName);
  pBuffer.WriteLong(ModuleCount());
  for (const Module& m : mModules) {
    pBuffer.WriteString(m.ID);
    pBuffer.WriteString(m.Type);
    pBuffer.WriteString(m.ProgID);
    pBuffer.WriteString(m.Caption);
    // The flag is written between Caption and Resource; ReadItems reads it in the same place.
    pBuffer.WriteBool(m.Selectable);
    pBuffer.WriteString(m.Resource);
    pBuffer.WriteString(m.Product);
  }
  // Products follow the rows, as one string list.
  KvList::WriteStrings(pBuffer, mProducts);
}

void CModuleInfo::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString name = pBuffer.ReadString();
  // Six texts (a length word each) and a flag per row.
  const int32_t count = pBuffer.ReadCount(6 * 4 + 1);
  QList<Module> modules;
  modules.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    Module m;
    m.ID = pBuffer.ReadString();
    m.Type = pBuffer.ReadString();
    m.ProgID = pBuffer.ReadString();
    m.Caption = pBuffer.ReadString();
    m.Selectable = pBuffer.ReadBool();
    m.Resource = pBuffer.ReadString();
    m.Product = pBuffer.ReadString();
    modules.append(m);
  }
  QStringList products = KvList::ReadStrings(pBuffer);
  // The name, rows and products are read into locals and assigned only after the product list has
  // been read.
  mName = name;
  mModules = modules;
  mProducts = products;
}

namespace {
// A text field of the module at the index of the first argument.
template <QString (CModuleInfo::*Field)(int32_t) const>
Variant ModuleField(CModuleInfo& pInfo, Args& pArgs) {
  // ProductName has the same signature, so this template serves it too, although it reads the
  // product list.
  return Variant((pInfo.*Field)(ArgAt(pArgs, 0).ToLong()));
}
}  // namespace

bool CModuleInfo::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                           Variant& pResult) {
  // Built once, on the first call; the two Add members are calls that return the new position.
  static const CMemberTable<CModuleInfo> members =
      CMemberTable<CModuleInfo>()
          .Get("Name", [](CModuleInfo& o, Args&) { return Variant(o.Name()); })
          .Let("Name", [](CModuleInfo& o, Args&, const Variant& v) { o.SetName(v.ToString()); })
          .Get("ModuleCount", [](CModuleInfo& o, Args&) { return Variant(o.ModuleCount()); })
          .Get("ModuleID", ModuleField<&CModuleInfo::ModuleID>)
          .Get("ModuleType", ModuleField<&CModuleInfo::ModuleType>)
          .Get("ModuleProgID", ModuleField<&CModuleInfo::ModuleProgID>)
          .Get("ModuleCaption", ModuleField<&CModuleInfo::ModuleCaption>)
          .Get("ModuleResource", ModuleField<&CModuleInfo::ModuleResource>)
          .Get("ModuleProduct", ModuleField<&CModuleInfo::ModuleProduct>)
          .Get("ProductName", ModuleField<&CModuleInfo::ProductName>)
          .Get("ModuleSelectable",
               [](CModuleInfo& o, Args& a) { return Variant(o.ModuleSelectable(ArgAt(a, 0).ToLong())); })
          .Get("ModuleIndex",
               [](CModuleInfo& o, Args& a) {
                 // The count is checked first because a[0] and a[1] are indexed directly, without
                 // ArgAt.
                 RequireArgs(a, 2);
                 return Variant(o.ModuleIndex(a[0].ToString(), a[1].ToString()));
               })
          .Get("ProductCount", [](CModuleInfo& o, Args&) { return Variant(o.ProductCount()); })
          .Get("AddProduct", [](CModuleInfo& o, Args& a) { return Variant(o.AddProduct(ArgAt(a, 0).ToString())); })
          .Get("AddModule", [](CModuleInfo& o, Args& a) {
            // Seven arguments in AddModule's order; a[4] is the selectable flag.
            RequireArgs(a, 7);
            return Variant(o.AddModule(a[0].ToString(), a[1].ToString(), a[2].ToString(), a[3].ToString(),
                                       a[4].ToBool(), a[5].ToString(), a[6].ToString()));
          });
  // Names missing from the table are passed on to CRecord.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
