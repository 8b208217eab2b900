/*
 * Implements saving, loading and by-name access for a result selector and for the two kinds of
 * online result definition, graph and table. A selector is four strings. The shared head, written
 * by COnlineResult, is the title followed by the selector's own saved block. A graph adds its
 * options after the head, and a table adds its layout list and then its options. Every ReadItems
 * reads the whole block into locals before it assigns any member. Every Dispatch tries its own
 * static table first and then passes the call to its base class.
 */
#include "COnlineResult.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CGenericList.h"
#include "KvMemberTable.h"

// COnlineResult has no ClassID override of its own and is not registered here; only the selector
// and the two concrete definitions are.
KV_REGISTER_RECORD(CResultSelector)
KV_REGISTER_RECORD(COnlineGraph)
KV_REGISTER_RECORD(COnlineTable)

void CResultSelector::WriteItems(CDataBuffer& pBuffer) const {
  // The four strings go out in the order ReadItems reads them back, so the two lists must change
  // together.
  pBuffer.WriteString(mFilter);
  pBuffer.WriteString(mSource);
  pBuffer.WriteString(mKind);
  pBuffer.WriteString(mItems);
}

void CResultSelector::ReadItems(CDataBuffer& pBuffer, int32_t) {
  // Members are assigned only after all four reads have returned.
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
  // The table is built once, on the first call, and shared by every selector. It holds getters
  // only, so these four properties cannot be set through Dispatch.
  static const CMemberTable<T> members = CMemberTable<T>()
                                             .Get("Filter", [](T& o, Args&) { return Variant(o.Filter()); })
                                             .Get("Source", [](T& o, Args&) { return Variant(o.Source()); })
                                             .Get("Kind", [](T& o, Args&) { return Variant(o.Kind()); })
                                             .Get("Items", [](T& o, Args&) { return Variant(o.Items()); });
  // Names missing from this table fall through to CRecord::Dispatch.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}

// The default selector lets WriteHead dereference mSelector without a null test.
COnlineResult::COnlineResult() : mSelector(std::make_shared<CResultSelector>()) {}

void COnlineResult::SetSelector(const std::shared_ptr<CResultSelector>& pSelector) {
  // A null selector is reported as ObjectRequired before the assignment.
  if (!pSelector) CErrorService::Check(PlatformError::ObjectRequired);
  mSelector = pSelector;
}

void COnlineResult::WriteHead(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mTitle);
  // The selector is written as its own nested record block, which ReadHead reads back with Load.
  mSelector->Save(pBuffer);
}

// ReadHead returns its results through parameters instead of assigning members, so a derived
// ReadItems can assign everything at once after it has also read its tail.
void COnlineResult::ReadHead(CDataBuffer& pBuffer, QString& pTitle,
                             std::shared_ptr<CResultSelector>& pSelector) const {
  pTitle = pBuffer.ReadString();
  // Each load makes a new selector object, so a holder of the old shared pointer keeps the old
  // values.
  pSelector = std::make_shared<CResultSelector>();
  pSelector->Load(pBuffer);
}

bool COnlineResult::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                             Variant& pResult) {
  using T = COnlineResult;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Title", [](T& o, Args&) { return Variant(o.Title()); })
          .Get("Selector", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Selector())); })
          .Get("Options", [](T& o, Args&) { return Variant(o.Options()); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}

void COnlineGraph::WriteItems(CDataBuffer& pBuffer) const {
  WriteHead(pBuffer);
  // mAxes is never written, and ReadItems leaves it as it was.
  pBuffer.WriteString(mOptions);
}

void COnlineGraph::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString title;
  std::shared_ptr<CResultSelector> selector;
  ReadHead(pBuffer, title, selector);
  QString options = pBuffer.ReadString();
  mTitle = title;
  mSelector = selector;
  mOptions = options;
}

bool COnlineGraph::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                            Variant& pResult) {
  using T = COnlineGraph;
  static const CMemberTable<T> members = CMemberTable<T>().Get("Axes", [](T& o, Args&) { return o.Axes(); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         COnlineResult::Dispatch(pName, pKind, pArgs, pValue, pResult);
}

// A new table starts with an empty layout list, so WriteItems can save mLayout without a null
// test.
COnlineTable::COnlineTable() : mLayout(std::make_shared<CGenericList>()) {}

void COnlineTable::SetLayout(const std::shared_ptr<CGenericList>& pLayout) {
  if (!pLayout) CErrorService::Check(PlatformError::ObjectRequired);
  mLayout = pLayout;
}

void COnlineTable::WriteItems(CDataBuffer& pBuffer) const {
  WriteHead(pBuffer);
  // The layout sits between the head and the options, in the same order ReadItems uses.
  mLayout->Save(pBuffer);
  pBuffer.WriteString(mOptions);
}

void COnlineTable::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString title;
  std::shared_ptr<CResultSelector> selector;
  ReadHead(pBuffer, title, selector);
  auto layout = std::make_shared<CGenericList>();
  layout->Load(pBuffer);
  QString options = pBuffer.ReadString();
  mTitle = title;
  mSelector = selector;
  mLayout = layout;
  mOptions = options;
}

bool COnlineTable::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                            Variant& pResult) {
  using T = COnlineTable;
  static const CMemberTable<T> members =
      CMemberTable<T>().Get("Layout", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Layout())); });
  // A miss here goes to COnlineResult::Dispatch, which itself falls back to CRecord. A table
  // therefore answers Layout, Title, Selector and Options.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         COnlineResult::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
