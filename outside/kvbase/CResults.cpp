/*
 * Keeps a measurement result (name, identity, comment, stamps, process and acquisition data) and
 * the experiment that lists such results. A result starts with one acquisition data, and reading
 * one that has none raises BadRecord. Mark records a result's state. GrowthSince later gives the
 * growth of its single acquisition data, and only when nothing else has changed. ReadAppendedItem
 * reads such a growth and adds it to that data. MoveFrom trades parts with another record of the
 * same class instead of copying them.
 */
#include "CResults.h"

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "KvMemberTable.h"

KV_REGISTER_RECORD(CResults)
KV_REGISTER_RECORD(CExperiment)

CResults::CResults()
    : mProcess(std::make_shared<CProcess>()),
      mAcqData{std::make_shared<CAcqData>()} {}

void CResults::SetName(const QString& pName) {
  mName = pName;
  // Each acquisition data takes the result's name as well, so the names stay the same.
  for (const CAcqDataRef& data : mAcqData) data->SetName(pName);
}

void CResults::SetProcess(const CProcessRef& pProcess) {
  if (!pProcess) CErrorService::Check(PlatformError::ObjectRequired);
  mProcess = pProcess;
  // The constructor and ReadItems both leave at least one data here, so front() has an element to
  // give.
  const CAcqDataRef& data = mAcqData.front();
  // Data that already holds records keeps its own setup; a new process sets up only data that is
  // still empty.
  if (data->RecordCount() > 0) return;
  // The process's latest CMethAcquis entry sets up the data. If there is no such entry (below 1),
  // or its method is not a CMethAcquis, the data is left as it was.
  const int32_t entry = pProcess->LastEntryOf(QStringLiteral("CMethAcquis"));
  if (entry < 1) return;
  auto method = std::dynamic_pointer_cast<CMethAcquis>(pProcess->Entry(entry)->Method());
  if (!method) return;
  data->SetMethod(*method);
  data->SetupFromMethod();
}

CAcqDataRef CResults::AcqData(int32_t pIndex) const {
  KvCheckIndex(pIndex, AcqDataCount());
  return mAcqData[static_cast<size_t>(pIndex - 1)];
}

void CResults::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mName);
  pBuffer.WriteString(mIdentity);
  pBuffer.WriteString(mComment);
  // ReadItems reads the items back in exactly this order.
  mStamps->Save(pBuffer);
  mProcess->Save(pBuffer);
  KvWriteRecords(pBuffer, mAcqData);
}

void CResults::ReadItems(CDataBuffer& pBuffer, int32_t) {
  // Every part is read into a local first. The members change only after all parts have loaded and
  // the data list has been checked, so a failed read leaves the result unchanged.
  QString name = pBuffer.ReadString();
  QString identity = pBuffer.ReadString();
  QString comment = pBuffer.ReadString();
  auto stamps = std::make_shared<CSignatureList>();
  stamps->Load(pBuffer);
  auto process = std::make_shared<CProcess>();
  process->Load(pBuffer);
  auto data = KvReadRecords<CAcqData>(pBuffer);
  // A result always has its acquisition data.
  if (data.empty()) CErrorService::Check(RecordError::BadRecord());
  mName = name;
  mIdentity = identity;
  mComment = comment;
  mStamps = stamps;
  mProcess = process;
  mAcqData = std::move(data);
}

namespace {
// The result's own items and the number of its data, as a copy holds them.
QByteArray ResultFrame(const QString& pName, const QString& pIdentity, const QString& pComment,
                       const CSignatureList& pStamps, const CProcess& pProcess, int32_t pDataCount) {
  // Compared, never read back: the method's tables stand by their revisions.
  CDataBuffer frame;
  frame.SetStateOnly(true);
  frame.WriteString(pName);
  frame.WriteString(pIdentity);
  frame.WriteString(pComment);
  pStamps.Save(frame);
  pProcess.Save(frame);
  // The frame holds the number of data, not the data themselves. Adding or removing a data changes
  // the frame, but growth inside a data does not.
  frame.WriteLong(pDataCount);
  return frame.GetBytes();
}
}  // namespace

CResults::SMark CResults::Mark() const {
  SMark mark;
  mark.Frame = ResultFrame(mName, mIdentity, mComment, *mStamps, *mProcess, AcqDataCount());
  mark.Data = mAcqData.front();
  // The data's own mark goes with the frame, so GrowthSince can hand it to the same data later.
  mark.DataMark = mAcqData.front()->Mark();
  return mark;
}

std::shared_ptr<CAcqDataGrowth> CResults::GrowthSince(SMark& pMark) const {
  // A growth is of the one data a result measures into.
  if (AcqDataCount() != 1 || pMark.Data.lock() != mAcqData.front()) return nullptr;
  // A change to the name, identity, comment, stamps, process or data count since Mark also gives
  // nullptr, because a growth of the data cannot describe such a change.
  if (ResultFrame(mName, mIdentity, mComment, *mStamps, *mProcess, AcqDataCount()) != pMark.Frame) return nullptr;
  return mAcqData.front()->GrowthSince(pMark.DataMark);
}

namespace {
// pOther as a T whose parts pSelf may take over; nullptr when it is pSelf
// itself, or when it is of another class and has been copied (or refused)
// as any record is.
template <class T> T* PartsOf(T& pSelf, CRecord& pOther) {
  // Moving a record into itself does nothing.
  if (&pOther == &pSelf) return nullptr;
  auto* other = dynamic_cast<T*>(&pOther);
  // dynamic_cast also accepts classes derived from T. The ClassID check sends such a subclass to
  // the generic CRecord::MoveFrom instead of the part swap below.
  if (other && other->ClassID() == pSelf.ClassID()) return other;
  pSelf.CRecord::MoveFrom(pOther);
  return nullptr;
}
}  // namespace

void CResults::MoveFrom(CRecord& pOther) {
  CResults* other = PartsOf(*this, pOther);
  if (!other) return;
  // The swap gives pOther this result's old parts, so nothing is copied and each side still holds
  // a whole set of parts.
  std::swap(mName, other->mName);
  std::swap(mIdentity, other->mIdentity);
  std::swap(mComment, other->mComment);
  std::swap(mStamps, other->mStamps);
  std::swap(mProcess, other->mProcess);
  std::swap(mAcqData, other->mAcqData);
}

void CResults::ReadAppendedItem(CDataBuffer& pBuffer) {
  // An appended growth fits only a result with exactly one acquisition data; any other count
  // raises BadRecord.
  if (AcqDataCount() != 1) CErrorService::Check(RecordError::BadRecord());
  mAcqData.front()->AddGrowth(*KvReadRecord<CAcqDataGrowth>(pBuffer));
}

bool CResults::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  using T = CResults;
  using V = const Variant&;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Comment", [](T& o, Args&) { return Variant(o.Comment()); })
          .Let("Comment", [](T& o, Args&, V v) { o.SetComment(v.ToString()); })
          .Get("Process", [](T& o, Args&) { return Variant(Variant::ObjectRef(o.Process())); })
          .Let("Process", [](T& o, Args&, V v) { o.SetProcess(v.ToObjectAs<CProcess>()); })
          .Get("SetProcess",
               [](T& o, Args& a) {
                 o.SetProcess(ArgAt(a, 0).ToObjectAs<CProcess>());
                 return Variant();
               })
          .Get("AcqData", [](T& o, Args& a) {
            // Called with no argument, AcqData gives the first data (index 1).
            return Variant(Variant::ObjectRef(o.AcqData(a.empty() ? 1 : a[0].ToLong())));
          });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CStampedRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}

int32_t CExperiment::Add(const CResultsRef& pResult) {
  if (!pResult) CErrorService::Check(PlatformError::ObjectRequired);
  mItems.push_back(pResult);
  return Count();
}

CResultsRef CExperiment::Item(int32_t pIndex) const {
  KvCheckIndex(pIndex, Count());
  return mItems[static_cast<size_t>(pIndex - 1)];
}

void CExperiment::Remove(int32_t pIndex) {
  KvCheckIndex(pIndex, Count());
  mItems.erase(mItems.begin() + (pIndex - 1));
}

void CExperiment::MoveFrom(CRecord& pOther) {
  CExperiment* other = PartsOf(*this, pOther);
  if (!other) return;
  std::swap(mName, other->mName);
  // Only the name and the item list change hands; the results themselves are moved, not copied.
  std::swap(mItems, other->mItems);
}

void CExperiment::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteString(mName);
  KvWriteRecords(pBuffer, mItems);
}

void CExperiment::ReadItems(CDataBuffer& pBuffer, int32_t) {
  QString name = pBuffer.ReadString();
  // The name and items are read into locals and assigned only once both have loaded, so a failed
  // read leaves the experiment unchanged.
  auto items = KvReadRecords<CResults>(pBuffer);
  mName = name;
  mItems = std::move(items);
}

bool CExperiment::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                           Variant& pResult) {
  using T = CExperiment;
  static const CMemberTable<T> members =
      CMemberTable<T>()
          .Get("Name", [](T& o, Args&) { return Variant(o.Name()); })
          .Let("Name", [](T& o, Args&, const Variant& v) { o.SetName(v.ToString()); })
          .Get("Count", [](T& o, Args&) { return Variant(o.Count()); })
          .Get("Modified", [](T& o, Args&) { return Variant(o.Modified()); })
          .Let("Modified", [](T& o, Args&, const Variant& v) { o.SetModified(v.ToLong()); })
          .Get("Item", [](T& o, Args& a) { return Variant(Variant::ObjectRef(o.Item(ArgAt(a, 0).ToLong()))); })
          .Get("Add", [](T& o, Args& a) { return Variant(o.Add(ArgAt(a, 0).ToObjectAs<CResults>())); })
          .Get("Remove", [](T& o, Args& a) { o.Remove(ArgAt(a, 0).ToLong()); return Variant(); })
          .Get("Clear", [](T& o, Args&) { o.Clear(); return Variant(); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
