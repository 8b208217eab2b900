/*
 * Implements CEventEntry, a record that stores one event's fields and its named byte attachments.
 * WriteItems and ReadItems must keep the same order: number, date, text, application, computer,
 * error flag, creation stamp, then the attachment count and each name with its bytes. ReadItems
 * reads every item into locals and assigns them only at the end, so a read that raises partway
 * leaves the entry unchanged. Dispatch exposes the fields by name through a static member table
 * and falls back to CRecord for any other name.
 */
#include "CEventEntry.h"

#include <QDateTime>

#include "AppClock.h"
#include "CDataBuffer.h"
#include "KvMemberTable.h"
#include "KvRecordList.h"

KV_REGISTER_RECORD(CEventEntry)

CEventEntry::CEventEntry()
    : mDate(Variant::SerialFromDateTime(CWallClock::Now())), mCreated(std::make_shared<CSignature>()) {}

void CEventEntry::SetCreated(const std::shared_ptr<CSignature>& pStamp) {
  // A null stamp raises ObjectRequired before either field changes.
  if (!pStamp) CErrorService::Check(PlatformError::ObjectRequired);
  mCreated = pStamp;
  // The entry's date follows the stamp, so a NewStamp stamp dates the entry to that moment;
  // SetDate can still change the date afterwards.
  mDate = pStamp->Date();
}

int32_t CEventEntry::AddAttachment(const QString& pName, const QByteArray& pBytes) {
  // The count the list would reach is checked before anything is appended, so a failing check
  // leaves the list as it was.
  KvList::CheckNewCount(AttachmentCount() + 1);
  mAttachments.append(Attached{pName, pBytes});
  // The new count is also the 1-based index of the added attachment: adding one to an entry that
  // holds two gives 3.
  return AttachmentCount();
}

QString CEventEntry::AttachmentName(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mAttachments.size());
  // Indexes are 1-based: index 1 reads element 0.
  return mAttachments[pIndex - 1].Name;
}

QByteArray CEventEntry::Attachment(int32_t pIndex) const {
  KvList::CheckIndex(pIndex, mAttachments.size());
  return mAttachments[pIndex - 1].Bytes;
}

void CEventEntry::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteLong(mNumber);
  pBuffer.WriteDate(mDate);
  pBuffer.WriteString(mText);
  pBuffer.WriteString(mApplication);
  pBuffer.WriteString(mComputer);
  pBuffer.WriteBool(mErrorFlag);
  // mCreated is non-null here: the constructor and ReadItems each make one, and SetCreated refuses
  // null.
  mCreated->Save(pBuffer);
  // The count goes before the pairs so that ReadItems knows how many to read.
  pBuffer.WriteLong(AttachmentCount());
  for (const Attached& a : mAttachments) {
    pBuffer.WriteString(a.Name);
    pBuffer.WriteBytes(a.Bytes);
  }
}

void CEventEntry::ReadItems(CDataBuffer& pBuffer, int32_t) {
  const int32_t number = pBuffer.ReadLong();
  const double date = pBuffer.ReadDate();
  QString text = pBuffer.ReadString();
  QString application = pBuffer.ReadString();
  QString computer = pBuffer.ReadString();
  const bool error = pBuffer.ReadBool();
  auto created = std::make_shared<CSignature>();
  created->Load(pBuffer);
  // A name and a byte block, a length word each.
  const int32_t count = pBuffer.ReadCount(8);
  QList<Attached> attachments;
  // The count comes from the buffer, so the space is reserved only once ReadCount has accepted it.
  attachments.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    Attached a;
    a.Name = pBuffer.ReadString();
    a.Bytes = pBuffer.ReadBytes();
    attachments.append(a);
  }
  // Only now are the fields replaced, after every item has been read.
  mNumber = number;
  mDate = date;
  mText = text;
  mApplication = application;
  mComputer = computer;
  mErrorFlag = error;
  mCreated = created;
  mAttachments = attachments;
}

bool CEventEntry::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue,
                           Variant& pResult) {
  // Built once, on the first dispatch, and shared by every entry.
  static const CMemberTable<CEventEntry> members =
      CMemberTable<CEventEntry>()
          .Get("Number", [](CEventEntry& o, Args&) { return Variant(o.Number()); })
          .Let("Number", [](CEventEntry& o, Args&, const Variant& v) { o.SetNumber(v.ToLong()); })
          .Get("Date", [](CEventEntry& o, Args&) { return Variant::FromSerialDate(o.Date()); })
          .Let("Date", [](CEventEntry& o, Args&, const Variant& v) { o.SetDate(v.ToSerialDate()); })
          .Get("Text", [](CEventEntry& o, Args&) { return Variant(o.Text()); })
          .Let("Text", [](CEventEntry& o, Args&, const Variant& v) { o.SetText(v.ToString()); })
          .Get("Application", [](CEventEntry& o, Args&) { return Variant(o.Application()); })
          .Let("Application", [](CEventEntry& o, Args&, const Variant& v) { o.SetApplication(v.ToString()); })
          .Get("Computer", [](CEventEntry& o, Args&) { return Variant(o.Computer()); })
          .Let("Computer", [](CEventEntry& o, Args&, const Variant& v) { o.SetComputer(v.ToString()); })
          .Get("ErrorFlag", [](CEventEntry& o, Args&) { return Variant(o.ErrorFlag()); })
          .Let("ErrorFlag", [](CEventEntry& o, Args&, const Variant& v) { o.SetErrorFlag(v.ToBool()); })
          .Get("Created", [](CEventEntry& o, Args&) { return Variant(Variant::ObjectRef(o.Created())); })
          .Let("Created",
               [](CEventEntry& o, Args&, const Variant& v) { o.SetCreated(v.ToObjectAs<CSignature>()); })
          .Get("AttachmentCount", [](CEventEntry& o, Args&) { return Variant(o.AttachmentCount()); })
          .Get("AttachmentName",
               [](CEventEntry& o, Args& a) { return Variant(o.AttachmentName(ArgAt(a, 0).ToLong())); })
          .Get("AddAttachment", [](CEventEntry& o, Args& a) {
            // A name and the bytes are both required.
            RequireArgs(a, 2);
            QByteArray bytes;
            // Bytes travel as a text of Latin-1 characters (one per byte) or
            // as an array of numbers.
            if (a[1].IsArray()) {
              // Each number in the array becomes one byte.
              for (const Variant& b : a[1].ToArray()) bytes.append(static_cast<char>(b.ToLong()));
            } else {
              // Only characters up to U+00FF map to single bytes of the same value.
              bytes = a[1].ToString().toLatin1();
            }
            // The script gets back the new attachment's index.
            return Variant(o.AddAttachment(a[0].ToString(), bytes));
          });
  // The table is tried first, so a name listed here hides a CRecord member of the same name.
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CRecord::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
