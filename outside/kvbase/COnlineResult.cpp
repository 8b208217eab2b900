#include "COnlineResult.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CResultSelector)
KV_REGISTER_RECORD(COnlineGraph)

void CResultSelector::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mFilter);
  pBuffer.WriteString(mSource);
  pBuffer.WriteString(mKind);
  pBuffer.WriteString(mItems);
}

void CResultSelector::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString filter = pBuffer.ReadString();
  QString source = pBuffer.ReadString();
  QString kind = pBuffer.ReadString();
  QString items = pBuffer.ReadString();
  mFilter = filter;
  mSource = source;
  mKind = kind;
  mItems = items;
}

bool CResultSelector::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                               Variant& pResult) {
  using T = CResultSelector;
  static const CMemberTable<T> members = CMemberTable<T>()
                                             .Get("Filter", [](T& o, Args&) { return Variant(o.Filter()); })
                                             .Get("Source", [](T& o, Args&) { return Variant(o.Source()); })
                                             .Get("Kind", [](T& o, Args&) { return Variant(o.Kind()); })
                                             .Get("Items", [](T& o, Args&) { return Variant(o.Items()); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}

COnlineGraph::COnlineGraph() : mSelector(std::make_shared<CResultSelector>()) {}

void COnlineGraph::SetSelector(const std::shared_ptr<CResultSelector>& pSelector) {
  if (!pSelector) CErrorService::Check(PlatformError::ObjectRequired);
  mSelector = pSelector;
}

void COnlineGraph::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mTitle);
  mSelector->Save(pBuffer);
  pBuffer.WriteString(mOptions);
}

void COnlineGraph::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString title = pBuffer.ReadString();
  auto selector = std::make_shared<CResultSelector>();
  selector->Load(pBuffer);
  QString options = pBuffer.ReadString();
  mTitle = title;
  mSelector = selector;
  mOptions = options;
}

bool COnlineGraph::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                            Variant& pResult) {
  using T = COnlineGraph;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Title", [](T& o, Args&) { return Variant(o.Title()); })
          .Get("Selector", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Selector())); })
          .Get("Axes", [](T& o, Args&) { return o.Axes(); })
          .Get("Options", [](T& o, Args&) { return Variant(o.Options()); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
