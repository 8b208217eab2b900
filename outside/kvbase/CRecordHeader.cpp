/*
 * Gives the record header its stored form and its script members. WriteItems writes the name, the
 * GUID, the creation stamp and then the stamp list, and ReadItems reads them back in that same
 * order. ReadItems loads every part into locals first and assigns the members only after all four
 * have loaded, so a read that raises partway leaves the header as it was. Dispatch answers the
 * header's own members from a table and hands any other name to CRecord.
 */
#include "CRecordHeader.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CRecordHeader)

CRecordHeader::CRecordHeader()
    : mCreation(std::make_shared<CSignature>()), mSignatures(std::make_shared<CSignatureList>()) {}

void CRecordHeader::SetCreationSignature(const std::shared_ptr<CSignature>& pSignature) {
  // A null stamp raises ObjectRequired, which keeps CreationSignature from ever handing out
  // nullptr.
  if (!pSignature) CErrorService::Check(PlatformError::ObjectRequired);
  mCreation = pSignature;
}

void CRecordHeader::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mName);
  pBuffer.WriteString(mGUID);
  // The stamps go after the two strings. ReadItems must keep this order or it reads a string's
  // bytes as a stamp.
  mCreation->Save(pBuffer);
  mSignatures->Save(pBuffer);
}

void CRecordHeader::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString name = pBuffer.ReadString();
  QString guid = pBuffer.ReadString();
  auto creation = std::make_shared<CSignature>();
  creation->Load(pBuffer);
  auto signatures = std::make_shared<CSignatureList>();
  signatures->Load(pBuffer);
  mName = name;
  mGUID = guid;
  mCreation = creation;
  mSignatures = signatures;
}

bool CRecordHeader::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                             Variant& pResult) {
  using T = CRecordHeader;
  // The table is built on the first call and shared by every header. Name and GUID can be read and
  // set. CreationSignature and Signatures can only be read; their objects change through the
  // header's own methods.
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Name", [](T& o, Args&) { return Variant(o.Name()); })
          .Let("Name", [](T& o, Args&, const Variant& v) { o.SetName(v.ToString()); })
          .Get("GUID", [](T& o, Args&) { return Variant(o.GUID()); })
          .Let("GUID", [](T& o, Args&, const Variant& v) { o.SetGUID(v.ToString()); })
          .Get("CreationSignature", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.CreationSignature())); })
          .Get("Signatures", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Signatures())); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
