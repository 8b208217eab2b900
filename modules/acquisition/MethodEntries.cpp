/*
 * Keeps the bound entry controls, each with a caption and, for choice lists, the list text
 * captured at binding, together with a result-definition list, and copies values between those
 * entries and an acquisition method. InitMethodEntries must run before AddResultDef and
 * EntriesToMethod, because both fail with ObjectRequired while the result list is missing;
 * ReleaseMethodEntries drops both lists. Choice values cross by position, so the method holds the
 * wording of the designed list while the entry shows its current Range. BindEntry, EntriesToMethod
 * and MethodToEntries return 0 or the number of the KvError they caught.
 */
#include "MethodEntries.h"

#include "kvbase/CErrorService.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVEntry.h"

namespace {
// Each field holds the handle that RegisterError fills in; ErrNumber turns that handle into the
// error number.
struct SMethodMessages {
  int32_t DupID = 0;
  int32_t EmptyID = 0;
  int32_t InvalidEntry = 0;
};

// Registering again finds the messages the first registration made, so the
// numbers stay the same for the life of the process.
const SMethodMessages& MethodMessages() {
  // The function-local static is built once, on the first call.
  static const SMethodMessages messages = [] {
    SMethodMessages m;
    CErrorService::RegisterError(QStringLiteral("Method"), QStringLiteral("DupID"),
                                 QStringLiteral("Duplicate ID detected"), 1, m.DupID);
    CErrorService::RegisterError(QStringLiteral("Method"), QStringLiteral("EmptyID"),
                                 QStringLiteral("Empty ID detected"), 1, m.EmptyID);
    CErrorService::RegisterError(QStringLiteral("Method"), QStringLiteral("InvalidEntry"),
                                 QStringLiteral("Invalid entry detected"), 0, m.InvalidEntry);
    return m;
  }();
  return messages;
}
}  // namespace

int32_t CMethodEntries::DupIDError() { return CErrorService::ErrNumber(MethodMessages().DupID); }
int32_t CMethodEntries::EmptyIDError() { return CErrorService::ErrNumber(MethodMessages().EmptyID); }
int32_t CMethodEntries::InvalidEntryError() { return CErrorService::ErrNumber(MethodMessages().InvalidEntry); }

void CMethodEntries::InitMethodEntries() {
  // Calling this here registers the messages before any error can be raised.
  MethodMessages();
  // A fresh result list is created and all earlier bindings are dropped.
  mResultDefs = std::make_shared<CResultDefList>();
  mRecords.clear();
}

void CMethodEntries::ReleaseMethodEntries() {
  mRecords.clear();
  mResultDefs.reset();
}

void CMethodEntries::AddResultDef(const CResultDefRef& pDef, const QString& pFormat, int32_t pFlag) {
  // Check raises, so the Add below only runs when both the list and the definition exist.
  if (!mResultDefs || !pDef) CErrorService::Check(PlatformError::ObjectRequired);
  // Add returns the new item's position, and ItemRef fetches that stored item so the flag and
  // format are set on it.
  const CResultDefRef added = mResultDefs->ItemRef(mResultDefs->Add(pDef));
  added->SetFlag(pFlag);
  // An empty format leaves the definition's own format in place.
  if (!pFormat.isEmpty()) added->SetFormat(pFormat);
}

int32_t CMethodEntries::BindEntry(KVEntry* pEntry, const QString& pID, const QString& pCaption) {
  try {
    if (!pEntry) CErrorService::Check(PlatformError::ObjectRequired);
    // An empty pID keeps the ID the entry already has.
    if (!pID.isEmpty()) pEntry->SetID(pID);
    if (pEntry->ID().isEmpty()) CErrorService::Check(EmptyIDError());
    // The entry's own ID is what the table will answer by, also when the
    // caller left the entry to bring its own.
    if (FindEntry(pEntry->ID()) > 0) CErrorService::Check(DupIDError());
    SRecord record;
    record.Entry = pEntry;
    record.Caption = pCaption;
    // The Range captured here stays fixed, so later changes to the entry's Range still map by
    // position onto this list.
    if (pEntry->CtrlType() == KVEntry::CtrlChoiceList) record.DesignList = pEntry->Range();
    mRecords.push_back(record);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CMethodEntries::EntriesToMethod(CMethAcquis& pMethod) {
  try {
    if (!mResultDefs) CErrorService::Check(PlatformError::ObjectRequired);
    // The method's result definitions are replaced as a whole: the count is set to this list's
    // count and every slot is overwritten.
    pMethod.SetResultDefCount(mResultDefs->Count());
    for (int32_t i = 1; i <= mResultDefs->Count(); ++i) pMethod.SetResultDef(i, mResultDefs->ItemRef(i));

    for (const SRecord& record : mRecords) {
      KVEntry& entry = EntryOf(record);
      const CParamDefRef entryDef = entry.ParamDef();
      // The entry's definition is appended only when the method lacks that ID; an existing
      // parameter keeps its definition, apart from the caption set below.
      int32_t j = pMethod.ParamIndex(entryDef->ID());
      if (j <= 0) {
        j = pMethod.ParamCount() + 1;
        pMethod.SetParamCount(j);
        pMethod.SetParamDef(j, entryDef);
      }
      if (!record.DesignList.isEmpty()) {
        // For example, with Range "A;B;C", DesignList "X;Y;Z" and value "B", the same position in
        // DesignList stores "Y".
        const int32_t position = CStringUtil::IndexOfItem(entry.Value().ToString(), entry.Range());
        pMethod.SetParamValue(j, Variant(CStringUtil::ItemAt(position, record.DesignList)));
        // The method's range is set to the designed list, so the stored value is an item of its
        // own range.
        pMethod.SetupValues()->Item(j)->SetRange(record.DesignList);
      } else {
        pMethod.SetParamValue(j, entry.Value());
      }
      // The caption is applied to the definition the method now holds, so it overrides the caption
      // of a definition that was already there.
      const CParamDefRef def = pMethod.ParamDef(j);
      def->SetCaption(record.Caption);
      pMethod.SetParamDef(j, def);
    }
    // The first error stops the loop; records handled before it stay written into the method.
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CMethodEntries::MethodToEntries(const CMethAcquis& pMethod) {
  int32_t last = 0;
  for (int32_t i = 1; i <= pMethod.ParamCount(); ++i) {
    // The try sits inside the loop, so one failing parameter does not stop the rest, and only the
    // last error number is returned.
    try {
      const int32_t index = FindEntry(pMethod.ParamDef(i)->ID());
      // Parameters without an entry (the instrument setup shares the list)
      // pass through untouched.
      if (index <= 0) continue;
      const SRecord& record = Record(index);
      KVEntry& entry = EntryOf(record);
      if (record.DesignList.isEmpty()) {
        entry.SetValue(pMethod.ParamValue(i));
      } else {
        // This is the reverse of the mapping in EntriesToMethod: the designed list's position
        // picks the item from the entry's current Range.
        const int32_t position = CStringUtil::IndexOfItem(pMethod.ParamValue(i).ToString(), record.DesignList);
        entry.SetValue(Variant(CStringUtil::ItemAt(position, entry.Range())));
      }
    } catch (const KvError& error) {
      last = error.Number();
    }
  }
  return last;
}

int32_t CMethodEntries::ValidateEntries(KVEntry** pRefused) {
  bool valid = true;
  // The pointer is cleared first, so it is null when every entry is valid.
  if (pRefused) *pRefused = nullptr;
  for (const SRecord& record : mRecords) {
    // Every entry is asked, so each one that does not fit shows its mark.
    if (record.Entry && record.Entry->IsValid()) continue;
    // Only the first failing record is reported; if that record has no entry, the pointer stays
    // null.
    if (valid && pRefused) *pRefused = record.Entry.data();
    valid = false;
  }
  return valid ? 0 : InvalidEntryError();
}

// IDs are compared case-insensitively, so "ExWl" and "exwl" clash in BindEntry. The result is a
// 1-based position, or -1 when no entry matches.
int32_t CMethodEntries::FindEntry(const QString& pID) const {
  for (size_t i = 0; i < mRecords.size(); ++i) {
    const KVEntry* entry = mRecords[i].Entry.data();
    if (entry && entry->ID().compare(pID, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

const CMethodEntries::SRecord& CMethodEntries::Record(int32_t pIndex) const {
  // Valid indexes run from 1 to EntryCount; any other index raises an error.
  KvCheckIndex(pIndex, EntryCount());
  return mRecords[static_cast<size_t>(pIndex - 1)];
}

KVEntry& CMethodEntries::EntryOf(const SRecord& pRecord) {
  // A missing entry raises ObjectRequired, which the callers' try blocks turn into a returned
  // number.
  if (!pRecord.Entry) CErrorService::Check(PlatformError::ObjectRequired);
  return *pRecord.Entry;
}

// These accessors go through Record, so an index out of range raises an error instead of returning
// an empty value.
KVEntry* CMethodEntries::Entry(int32_t pIndex) const { return Record(pIndex).Entry.data(); }
QString CMethodEntries::DesignList(int32_t pIndex) const { return Record(pIndex).DesignList; }
QString CMethodEntries::Caption(int32_t pIndex) const { return Record(pIndex).Caption; }
