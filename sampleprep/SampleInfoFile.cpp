#include "SampleInfoFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include "SamplePrepFct.h"
#include "kvbase/AppClock.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "kvbase/KVRange.h"
#include "kvbase/KvNoValue.h"
#include "kvcontrols/KVText.h"
#include "HeldRecords.h"
#include "platform/FileErrors.h"
#include "platform/SafeFile.h"

namespace {
const QString kEndMark = QStringLiteral("[EOF]");
const QString kSectionHeaders[] = {QStringLiteral("[Standards]"), QStringLiteral("[Samples]")};
// How often a file that another program keeps changing is read again
// before the take answers "none yet", to look again a second later as for
// a held lock (a give-back fails). Each attempt writes the new content
// before its last look, so a writer that appends every few milliseconds
// may cost a few, and one that appends faster than the disk takes the
// content may hold the file for a while.
constexpr int kTakeAttempts = 20;
// How often a take, and a give-back, look at the lock another program
// holds (10 ms apart) before the take answers "none yet" and the
// give-back fails. A take holds it for a few milliseconds.
constexpr int kTakeLockLooks = 50;
constexpr int kGiveBackLockLooks = 300;

using ERecord = SampleInfoFile::ERecord;
using SampleInfoFile::EStep;
using SampleInfoFile::EWork;
using HeldRecords::EPhase;

SampleInfoFile::FStep& StepHook() {
  static SampleInfoFile::FStep hook;
  return hook;
}

void Step(EWork pWork, EStep pStep) {
  if (StepHook()) StepHook()(pWork, pStep);
}

// A line or caption as compared: without the blanks and TABs at both ends,
// since a spreadsheet pads a short row with TABs ("[Samples]\t\t").
QString Bare(const QString& pLine) {
  qsizetype first = 0;
  qsizetype last = pLine.size();
  const auto pad = [&pLine](qsizetype pAt) {
    return pLine[pAt] == QLatin1Char(' ') || pLine[pAt] == QLatin1Char('\t');
  };
  while (first < last && pad(first)) ++first;
  while (last > first && pad(last - 1)) --last;
  return pLine.mid(first, last - first);
}

bool SameLine(const QString& pA, const QString& pB) { return Bare(pA).compare(Bare(pB), Qt::CaseInsensitive) == 0; }

bool IsEndMark(const QString& pLine) { return SameLine(pLine, kEndMark); }

// A line that closes a section: empty (a spreadsheet's empty row is TABs
// only), or holding "[" (the next header, or the end mark).
bool ClosesSection(const QString& pLine) { return Bare(pLine).isEmpty() || pLine.contains(QLatin1Char('[')); }

// Whether a section before the end mark still holds a record.
bool HoldsRecord(const QStringList& pLines) {
  for (qsizetype i = 0; i < pLines.size(); ++i) {
    if (IsEndMark(pLines[i])) return false;
    for (const QString& header : kSectionHeaders) {
      if (!SameLine(pLines[i], header)) continue;
      if (i + 1 < pLines.size() && IsEndMark(pLines[i + 1])) return false;
      if (i + 2 < pLines.size() && !ClosesSection(pLines[i + 2])) return true;
    }
  }
  return false;
}

QStringList TrimmedLines(const QByteArray& pBytes) {
  CStringList lines;
  CFileUtil::SplitTrimmedLines(pBytes, lines);
  return lines.ToStringList();
}

// The failure of a give-back that found the file changed at every look.
int32_t Unsteady(const QString& pPath) {
  return PlatformError::FileFailure(PlatformError::PathFileAccess, pPath,
                                    QStringLiteral("another program kept changing the file"));
}

// The value of a record's cell for an item of pDef, read in the item's
// data type in the stored form; false when the cell is no such value or
// the item's range refuses it (a missing value only where the range asks
// for a value, "*").
bool CellValue(const CParamDef& pDef, const QString& pCell, Variant& pValue) {
  const int32_t type = pDef.DataType();
  const QString range = pDef.Range().trimmed();
  if (pCell.isEmpty() || pCell == QStringLiteral("~")) {
    pValue = KvNoValueOf(type);
    return range != QStringLiteral("*");
  }
  if (type == CParamDef::TypeBoolean) {
    // "True", "False", a number or the items of the column's own list.
    bool flag = false;
    if (!KVText::ParseBool(pCell, pDef.Format(), flag)) return false;
    pValue = Variant(flag);
    return true;
  }
  try {
    pValue = CConvert::ParseValue(pCell, type, QString(), CConvert::kStoredForm);
  } catch (const KvError&) {
    return false;
  }
  return KVRange(range).Accepts(pCell, type, CConvert::kStoredForm);
}

// Whether the file still holds pRead, looked at now; pError learns a look
// that failed (53 once the file is gone).
bool StillHolds(const QString& pPath, const QByteArray& pRead, int32_t& pError) {
  QByteArray now;
  pError = SafeFile::ReadRegular(pPath, now);
  return pError == 0 && now == pRead;
}

// What taking a record from a file's content leaves.
struct STake {
  ERecord Record = ERecord::NoneYet;
  // The record's line, as read, when one is taken.
  QString Line;
  // The caption line and the record's line as the file holds them.
  QByteArray CaptionBytes;
  QByteArray LineBytes;
  QByteArray Rest;
  bool Delete = false;
  int32_t Error = 0;
};

// Fills pInfo from the record line under the caption line; a cell that
// does not fit its item fails the take, the error context naming it.
int32_t FillRecord(const QString& pCaptions, const QString& pCells, const CParamSet& pTemplate, CParamSet& pInfo,
                   const QString& pPath) {
  pInfo.CopyFrom(pTemplate);
  const QStringList captions = pCaptions.split(QLatin1Char('\t'));
  const QStringList cells = pCells.split(QLatin1Char('\t'));
  for (qsizetype j = 0; j < std::min(captions.size(), cells.size()); ++j) {
    for (int32_t k = 1; k <= pInfo.Count(); ++k) {
      const CParamDefRef def = pInfo.Def(k);
      if (!SameLine(def->Caption(), captions[j])) continue;
      if (SameLine(def->ID(), CDataServices::PositionKey())) break;
      const QString cell = cells[j].trimmed();
      Variant value;
      if (!CellValue(*def, cell, value)) {
        pInfo.Clear();
        CErrorService::SetContext(SamplePrepFct::RefusedValue(captions[j], cell) + QStringLiteral(" in ") + pPath);
        return SamplePrepFct::ErrNumber(SamplePrepFct::Msg::InvSmplInfo);
      }
      pInfo.SetValue(k, value);
      break;
    }
  }
  return 0;
}

STake TakeRecord(const QByteArray& pBytes, const QString& pHeader, const CParamSet& pTemplate, CParamSet& pInfo,
                 const QString& pPath) {
  STake take;
  pInfo.Clear();
  const QStringList lines = TrimmedLines(pBytes);
  // A last line without its line end is still being written, unless it is
  // the end mark, which needs none.
  const bool unended = !pBytes.isEmpty() && !pBytes.endsWith('\r') && !pBytes.endsWith('\n');
  const qsizetype whole = unended && !IsEndMark(lines.back()) ? lines.size() - 1 : lines.size();
  qsizetype caption = -1;
  for (qsizetype i = 0; i < whole && caption < 0; ++i)
    if (SameLine(lines[i], pHeader)) caption = i + 1;
  const qsizetype record = caption + 1;
  bool ended = false;
  if (caption < 0) {
    // A file without the section has none for it, unless nothing is
    // written yet or its last, unended line may still become the header.
    const bool headerComing = whole < lines.size() && pHeader.startsWith(Bare(lines.back()), Qt::CaseInsensitive);
    if (!lines.isEmpty() && !headerComing) {
      take.Record = ERecord::NoneLeft;
      ended = std::any_of(lines.begin(), lines.begin() + whole, IsEndMark);
    }
  } else if (caption < whole && ClosesSection(lines[caption])) {
    ended = IsEndMark(lines[caption]);
    take.Record = ERecord::NoneLeft;
  } else if (record < whole && ClosesSection(lines[record])) {
    ended = IsEndMark(lines[record]);
    take.Record = ERecord::NoneLeft;
  } else if (record < whole) {
    take.Error = FillRecord(lines[caption], lines[record], pTemplate, pInfo, pPath);
    if (take.Error != 0) return take;
    take.Record = ERecord::Taken;
    take.Line = lines[record];
    // The record's line goes with its line end; every other byte stays.
    const std::vector<CFileUtil::SLineSpan> spans = CFileUtil::LineSpans(pBytes);
    const CFileUtil::SLineSpan& span = spans[static_cast<size_t>(record)];
    const CFileUtil::SLineSpan& captionSpan = spans[static_cast<size_t>(caption)];
    take.CaptionBytes = pBytes.mid(captionSpan.Start, captionSpan.Length);
    take.LineBytes = pBytes.mid(span.Start, span.Length);
    take.Rest = pBytes.left(span.Start) + pBytes.mid(span.Next);
  }
  // Otherwise the file ends inside the section, after its header or its
  // caption line or in its next record's line: none yet.
  //
  // The file goes once its content has ended or its last record is
  // taken, but never while a section still holds a record: taking the
  // last standard must not drop the samples.
  const bool taken = take.Record == ERecord::Taken;
  take.Delete = (ended || taken) && !HoldsRecord(taken ? TrimmedLines(take.Rest) : lines);
  return take;
}
}  // namespace

QString SampleInfoFile::Path(const QString& pExchangeDir) {
  return QDir(CFileUtil::NativeSeparators(pExchangeDir)).filePath(QStringLiteral("SampleInfo.Txt"));
}

int32_t SampleInfoFile::WriteTextLines(const QString& pPath, const CStringList& pLines) {
  PlatformError::CFileContext context(pPath);
  return context.Failed(
      SafeFile::Replace(pPath, CFileUtil::TextBytes(pLines), SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared));
}


namespace {
// The file a record given back makes when none is there: nothing follows
// the record, so taking it deletes the file again.
QByteArray FreshFile(const SampleInfoFile::STakenRecord& pRecord) {
  return pRecord.Header.toUtf8() + "\r\n" + pRecord.Captions + "\r\n" + pRecord.Line + "\r\n";
}

// The file's content pBytes with pRecord given back: its line right under
// its section's caption line, the rest byte for byte; nothing where the
// file has no place for it (no section, or under other captions, where its
// cells would fill other columns).
std::optional<QByteArray> WithRecordBack(const QByteArray& pBytes, const SampleInfoFile::STakenRecord& pRecord) {
  const QStringList lines = TrimmedLines(pBytes);
  qsizetype caption = -1;
  for (qsizetype i = 0; i < lines.size() && caption < 0; ++i)
    if (SameLine(lines[i], pRecord.Header)) caption = i + 1;
  if (caption < 0 || caption >= lines.size() || !SameLine(lines[caption], TrimmedLines(pRecord.Captions).value(0)))
    return std::nullopt;
  const CFileUtil::SLineSpan span = CFileUtil::LineSpans(pBytes)[static_cast<size_t>(caption)];
  const QByteArray captionEnd = span.Next == span.Start + span.Length ? QByteArray("\r\n") : QByteArray();
  return pBytes.left(span.Next) + captionEnd + pRecord.Line + "\r\n" + pBytes.mid(span.Next);
}

// How a give-back ended: the record is back, the file has no place for
// it (no section, other captions), another program kept changing the file,
// or it failed (the error context names the file and why).
enum class EBack { Back, NoPlace, Unsteady, Failed };

// Gives pRecord back to the file at pPath while this program holds the
// lock. pJournal (when given) keeps the record as its entry pId: noted as
// on its way back with the file as found before the file changes, dropped
// once it is back, and held again when it cannot go. pError learns a
// failure's number.
EBack GiveBackLocked(const HeldRecords::CLock& pLock, const QString& pPath, const SampleInfoFile::STakenRecord& pRecord,
                     HeldRecords::IJournal* pJournal, quint64 pId, EWork pWork, int32_t& pError) {
  pError = 0;
  const auto stays = [&](EBack pHow) {
    if (pJournal) {
      // Why the record stays is the answer, not a journal that could not
      // note so.
      const QString why = PlatformError::Context();
      pJournal->Mark(pLock, pId, EPhase::Held, {});
      PlatformError::SetContext(why);
    }
    return pHow;
  };
  const auto failed = [&](int32_t pFailure) {
    pError = pFailure;
    return stays(EBack::Failed);
  };
  for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
    QByteArray bytes;
    int32_t error = SafeFile::ReadRegular(pPath, bytes);
    const bool absent = error == PlatformError::FileNotFound;
    if (error != 0 && !absent) return failed(error);
    const std::optional<QByteArray> returned = absent ? FreshFile(pRecord) : WithRecordBack(bytes, pRecord);
    if (!returned) return stays(EBack::NoPlace);
    Step(pWork, EStep::Read);
    if (pJournal) {
      error = pJournal->Mark(pLock, pId, EPhase::Returning, HeldRecords::StateOf(pPath, bytes, !absent));
      if (error != 0) return failed(error);
    }
    Step(pWork, EStep::Kept);
    bool done = false;
    if (absent) {
      // Never over a file another program gives the name meanwhile: the
      // record goes into that one.
      error = SafeFile::Create(pPath, *returned, SafeFile::EAccess::Shared);
      if (error != 0 && error != PlatformError::FileExists) return failed(error);
      done = error == 0;
    } else {
      int32_t lookError = 0;
      const auto unchanged = [&] { return StillHolds(pPath, bytes, lookError); };
      error = SafeFile::ReplaceIf(pPath, *returned, SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared, unchanged,
                                  done);
      if (error != 0) return failed(error);
      if (lookError != 0 && lookError != PlatformError::FileNotFound) return failed(lookError);
    }
    if (!done) continue;
    Step(pWork, EStep::Changed);
    // An entry that stays (its journal not written) notes the file before
    // the record went back, which the file no longer is: it is known as
    // back.
    if (pJournal) pJournal->Drop(pId);
    return EBack::Back;
  }
  return stays(EBack::Unsteady);
}

// Whether the change an entry of an abandoned journal noted was made, as
// the file tells it now (SFileState in HeldRecords.h says how).
bool ChangeMade(const QString& pPath, const HeldRecords::SEntry& pEntry) {
  QByteArray bytes;
  const int32_t error = SafeFile::ReadRegular(pPath, bytes);
  const SampleInfoFile::STakenRecord record{pEntry.Header, pEntry.Captions, pEntry.Line, QString(), pEntry.Id};
  // A give-back that found no file made one, which starts with the record
  // unless another program gave the name a file first.
  if (!pEntry.Before.Exists) return error == 0 && bytes.startsWith(FreshFile(record));
  if (error != 0 || !HeldRecords::BeginsAs(bytes, pEntry.Before)) return true;
  // The file begins as it was found: the change was not made, unless the
  // file would begin so with it made too.
  const QByteArray before = bytes.left(pEntry.Before.Size);
  std::optional<QByteArray> after;
  if (pEntry.Phase == EPhase::Returning) {
    after = WithRecordBack(before, record);
  } else {
    CParamSet info;
    const STake take = TakeRecord(before, pEntry.Header, CParamSet(), info, pPath);
    // A take that removed the file left no file, which every file a writer
    // makes anew begins as: which file it is decides, as for any other.
    if (take.Record == ERecord::Taken && take.LineBytes == pEntry.Line)
      after = take.Delete ? QByteArray() : take.Rest;
  }
  if (!after || !bytes.startsWith(*after)) return false;
  return HeldRecords::Replaced(pPath, pEntry.Before, after->size() > before.size());
}

// Names a record of a program that ended which stays in its journal (the
// file has no place for it, or the file it noted as about to hold its item
// cannot be read), once in this program's life: it goes back once the file
// has its place again, or once what holds its item can be told.
void NameNotReturned(const QString& pPath, const HeldRecords::CAbandoned& pJournal, const HeldRecords::SEntry& pEntry,
                     const QString& pWhy = QString()) {
  static QSet<QString> named;
  const QString key = pJournal.Name() + QLatin1Char(' ') + QString::number(pEntry.Id);
  if (named.contains(key)) return;
  named.insert(key);
  SamplePrepFct::ReportNotReturned(TrimmedLines(pEntry.Line).value(0), pWhy.isEmpty() ? pPath : pWhy, 0);
}

// How often, 10 ms apart, a holder of the lock looks again at a journal
// that notes a record on its way while its program still holds its owner
// file: a program that was killed lets go of its owner file a moment after
// the lock, and one that lives holds the file back only while neither its
// journal nor, for a take it made, the lock file can be written.
constexpr int kUnfinishedLooks = 50;
constexpr int64_t kUnfinishedPauseMs = 10;

// The failure of a give-back that found another program's change not
// finished.
int32_t Unfinished(const QString& pJournal) {
  return PlatformError::FileFailure(PlatformError::PathFileAccess, pJournal,
                                    QStringLiteral("another program's change of the file is not finished"));
}

// While this program holds pLock: what the programs that ended still held
// goes back, the last taken first so that each section gives its records
// in the order they were taken. A record on its way when its program ended
// goes back only when it had left the file, and not again when it was
// back; one whose item a file it noted holds does not go back. One the
// file has no place for stays held, and is named. Fails when an entry on
// its way could not be settled, before anything else changes the file;
// pUnsteady learns that another program kept changing the file meanwhile,
// when what is left stays for the next look; pFound.Unfinished names the
// journal of a program that has not finished its change of the file (then
// nothing may change the file yet), and its lists what was set aside,
// for the caller to name.
int32_t SettleAbandoned(const HeldRecords::CLock& pLock, const QString& pPath, bool& pUnsteady,
                        HeldRecords::SLook& pFound) {
  pUnsteady = false;
  pFound = {};
  const QString folder = HeldRecords::JournalFolder(pPath);
  // What each noted file holds, looked at once a settle: the records of a
  // batch all note the same file, and a look beside thousands of kept
  // copies reads each of them.
  QHash<QByteArray, std::pair<SafeFile::EHolds, QString>> looked;
  const auto stillHolds = [&](const SafeFile::SPublished& pInto) {
    const QByteArray key = pInto.Text();
    if (!looked.contains(key)) {
      const SafeFile::EHolds holds = SafeFile::StillHolds(pInto, folder);
      looked.insert(key, {holds, holds == SafeFile::EHolds::Unknown ? PlatformError::Context() : QString()});
    }
    return looked.value(key);
  };
  const auto settle = [&](HeldRecords::CAbandoned& pJournal) {
    const QList<HeldRecords::SEntry> entries = pJournal.Entries();
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
      const bool made = entry->Phase != EPhase::Held && ChangeMade(pPath, *entry);
      bool goes = (entry->Phase == EPhase::Taking && !made) || (entry->Phase == EPhase::Returning && made);
      if (entry->Phase == EPhase::Held && !entry->Into.Path.isEmpty()) {
        const auto [holds, why] = stillHolds(entry->Into);
        switch (holds) {
          case SafeFile::EHolds::Yes: goes = true; break;
          case SafeFile::EHolds::No: break;
          case SafeFile::EHolds::Unknown:
            // Neither given back nor let go while its file cannot be read:
            // named with the file and why.
            NameNotReturned(pPath, pJournal, *entry, why);
            continue;
        }
      }
      if (goes) {
        const int32_t error = pJournal.Drop(entry->Id);
        if (error != 0) return error;
        continue;
      }
      const SampleInfoFile::STakenRecord record{entry->Header, entry->Captions, entry->Line, QString(), entry->Id};
      int32_t error = 0;
      const EBack back = GiveBackLocked(pLock, pPath, record, &pJournal, entry->Id, EWork::Recovery, error);
      if (back == EBack::Back) continue;
      if (pJournal.OnItsWay(entry->Id)) return error != 0 ? error : PlatformError::PathFileAccess;
      if (back == EBack::Unsteady) {
        pUnsteady = true;
        return 0;
      }
      // A record that cannot go back yet stays held for the next look.
      if (back == EBack::NoPlace) NameNotReturned(pPath, pJournal, *entry);
    }
    return 0;
  };
  IAppClock& clock = CAppClock::Instance();
  for (int look = 1;; ++look) {
    HeldRecords::SLook found;
    const int32_t error = HeldRecords::ForEachAbandoned(pLock, pPath, settle, found);
    pFound.SetAside += found.SetAside;
    pFound.Unreadable += found.Unreadable;
    if (!found.NotSetAside.isEmpty()) SamplePrepFct::ReportNotSetAside(found.AsideFolder, found.NotSetAside);
    for (const HeldRecords::SLook::SOwnerless& ownerless : found.Ownerless) {
      QStringList records;
      for (const QByteArray& line : ownerless.Records) records.append(TrimmedLines(line).value(0));
      SamplePrepFct::ReportOwnerless(ownerless.Journal, records, ownerless.Ended);
    }
    if (error != 0 || pUnsteady || found.Unfinished.isEmpty()) return error;
    if (look == kUnfinishedLooks) {
      pFound.Unfinished = found.Unfinished;
      return 0;
    }
    clock.WaitUntilMs(clock.NowMs() + kUnfinishedPauseMs);
  }
}

// Names to the user, in the error panel and the event log, what a look
// set aside.
void NameSetAside(const HeldRecords::SLook& pFound) {
  if (!pFound.Unreadable.isEmpty()) SamplePrepFct::ReportSetAside(pFound.Unreadable, true);
  if (!pFound.SetAside.isEmpty()) SamplePrepFct::ReportSetAside(pFound.SetAside, false);
}
}  // namespace

int32_t SampleInfoFile::ReadSampleInfoRecord(const QString& pPath, const QString& pHeader, const CParamSet& pTemplate,
                                             CParamSet& pInfo, ERecord& pRecord, const FAccept& pAccept,
                                             STakenRecord* pTaken) {
  pRecord = ERecord::NoneYet;
  pInfo.Clear();
  // A failure keeps the file that failed and why, as the failing step
  // told them; one that told nothing names the file.
  PlatformError::CFileContext context(pPath);
  const auto fail = [&](int32_t pError) {
    pInfo.Clear();
    return context.Failed(pError);
  };
  HeldRecords::CLock lock;
  // The journal's entry of the record on its way out; it goes again, while
  // the lock is held, when the record stays in the file.
  quint64 kept = 0;
  struct SDropUnlessTaken {
    const QString& Path;
    quint64& Kept;
    ~SDropUnlessTaken() {
      if (Kept != 0) HeldRecords::Own(Path).Drop(Kept);
    }
  } dropUnlessTaken{pPath, kept};
  try {
    int32_t error = lock.Acquire(pPath, kTakeLockLooks);
    if (error != 0) return fail(error);
    // Another program takes or gives back: none yet.
    if (!lock.Held()) return 0;
    bool unsteady = false;
    HeldRecords::SLook found;
    error = SettleAbandoned(lock, pPath, unsteady, found);
    NameSetAside(found);
    if (error != 0) return fail(error);
    // Another program's change comes first: none yet, as for a held lock.
    if (unsteady || !found.Unfinished.isEmpty()) return 0;
    // The line of the record the caller accepted: once it is accepted, the
    // take goes on only with that record at the top.
    std::optional<QString> accepted;
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
      QByteArray bytes;
      error = SafeFile::ReadRegular(pPath, bytes);
      if (error == PlatformError::FileNotFound && !accepted) {
        pInfo.Clear();
        return 0;
      }
      if (error != 0) return fail(error == PlatformError::FileNotFound ? PlatformError::PathFileAccess : error);
      const STake take = TakeRecord(bytes, pHeader, pTemplate, pInfo, pPath);
      if (take.Error != 0) return fail(take.Error);
      if (accepted && take.Line != *accepted) {
        // Another program replaced the accepted record meanwhile.
        return fail(PlatformError::PathFileAccess);
      }
      if (take.Record != ERecord::Taken && !take.Delete) {
        pRecord = take.Record;
        return 0;
      }
      if (take.Record == ERecord::Taken && !accepted) {
        if (pAccept) {
          try {
            pAccept(pInfo);
          } catch (const KvError& refused) {
            pInfo.Clear();
            // The caller's refusal says what it is about itself.
            return context.Failed(refused.Number(), QString());
          }
        }
        accepted = take.Line;
      }
      const bool taking = take.Record == ERecord::Taken;
      Step(EWork::Take, EStep::Read);
      // The record is kept on disk before it leaves the file, with the file
      // as it was, which tells after a crash whether it left.
      if (taking && pTaken) {
        const HeldRecords::SFileState before = HeldRecords::StateOf(pPath, bytes, true);
        error = kept != 0 ? HeldRecords::Own(pPath).Mark(lock, kept, EPhase::Taking, before)
                          : HeldRecords::Add(lock, pPath,
                                             {0, EPhase::Taking, before, pHeader, take.CaptionBytes, take.LineBytes},
                                             kept);
        if (error != 0) return fail(error);
      }
      Step(EWork::Take, EStep::Kept);
      // The file is changed only while it still holds what was read. The
      // last look comes right before the rename, after the new content has
      // reached the disk, so that a record another program adds while the
      // take goes on makes it read the file again instead of going with the
      // old file; only one added in the instant between the look and the
      // rename is lost (SampleInfoFile.h says how a writer avoids that).
      int32_t lookError = 0;
      const auto unchanged = [&] { return StillHolds(pPath, bytes, lookError); };
      bool changed = false;
      if (take.Delete) {
        changed = !unchanged();
        if (!changed)
          if (const int32_t removed = SafeFile::Remove(pPath); removed != 0 && removed != PlatformError::FileNotFound)
            return fail(removed);
      } else {
        bool replaced = false;
        error = SafeFile::ReplaceIf(pPath, take.Rest, SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared, unchanged,
                                    replaced);
        if (error != 0) return fail(error);
        changed = !replaced;
      }
      if (lookError != 0 && lookError != PlatformError::FileNotFound) return fail(lookError);
      if (changed) continue;
      Step(EWork::Take, EStep::Changed);
      // The record has left the file and is this program's. A journal that
      // cannot say so yet (a failing disk: its size was checked as the
      // record was noted) is written again at this program's next look; the
      // user learns why. Its note of the file as the take found it tells
      // that the take was made whatever changes the file next, so the lock
      // file names it no more, and no other program waits on it.
      if (kept != 0)
        if (const int32_t held = HeldRecords::Own(pPath).Mark(lock, kept, EPhase::Held, {})) {
          SamplePrepFct::ReportFailure(CErrorService::ErrorText(held));
          if (const int32_t cleared = lock.ClearChange())
            SamplePrepFct::ReportFailure(CErrorService::ErrorText(cleared));
        }
      pRecord = take.Record;
      if (pTaken && taking) *pTaken = {pHeader, take.CaptionBytes, take.LineBytes, take.Line, std::exchange(kept, 0)};
      return 0;
    }
    // Another program kept changing the file: none yet, as while it holds
    // the lock; the record stays in the file.
    pInfo.Clear();
    return 0;
  } catch (const KvError& error) {
    return fail(error.Number());
  }
}

int32_t SampleInfoFile::ReturnRecord(const QString& pPath, const STakenRecord& pRecord, bool& pReturned) {
  pReturned = false;
  PlatformError::CFileContext context(pPath);
  try {
    HeldRecords::CLock lock;
    int32_t error = lock.Acquire(pPath, kGiveBackLockLooks);
    if (error == 0 && !lock.Held()) error = PlatformError::SystemFailure(lock.Path(), EWOULDBLOCK);
    bool unsteady = false;
    HeldRecords::SLook found;
    if (error == 0) error = SettleAbandoned(lock, pPath, unsteady, found);
    NameSetAside(found);
    if (error == 0 && unsteady) error = Unsteady(pPath);
    if (error == 0 && !found.Unfinished.isEmpty()) error = Unfinished(found.Unfinished);
    if (error != 0) return context.Failed(error);
    switch (GiveBackLocked(lock, pPath, pRecord, pRecord.Kept != 0 ? &HeldRecords::Own(pPath) : nullptr, pRecord.Kept,
                           EWork::GiveBack, error)) {
      case EBack::Back: pReturned = true; return 0;
      case EBack::NoPlace: return 0;
      case EBack::Unsteady: return context.Failed(Unsteady(pPath));
      case EBack::Failed: break;
    }
    return context.Failed(error);
  } catch (const KvError& error) {
    return context.Failed(error.Number());
  }
}

int32_t SampleInfoFile::ItemHolds(const QString& pPath, const STakenRecord& pRecord) {
  return pRecord.Kept != 0 ? HeldRecords::Own(pPath).Drop(pRecord.Kept) : 0;
}

int32_t SampleInfoFile::ItemsGoInto(const QString& pPath, const QList<STakenRecord>& pRecords,
                                    const SafeFile::SPublished& pInto) {
  QList<quint64> ids;
  for (const STakenRecord& record : pRecords)
    if (record.Kept != 0) ids.append(record.Kept);
  return ids.isEmpty() ? 0 : HeldRecords::NoteInto(pPath, ids, pInto);
}

int32_t SampleInfoFile::GiveBackAbandoned(const QString& pPath) {
  // Nothing abandoned, nothing to lock: a look at the names only, which
  // changes nothing, since a program may be making its owner file.
  if (!HeldRecords::AnyJournal(pPath)) return 0;
  PlatformError::CFileContext context(pPath);
  try {
    HeldRecords::CLock lock;
    int32_t error = lock.Acquire(pPath, kGiveBackLockLooks);
    // A program that holds the lock gives them back itself.
    if (error != 0 || !lock.Held()) return context.Failed(error);
    bool unsteady = false;
    HeldRecords::SLook found;
    error = SettleAbandoned(lock, pPath, unsteady, found);
    if (error == 0 && unsteady) error = Unsteady(pPath);
    if (error == 0 && !found.Unfinished.isEmpty()) error = Unfinished(found.Unfinished);
    // What was set aside is the answer when nothing failed; else the user
    // learns it beside the failure.
    if (error != 0) {
      NameSetAside(found);
      return context.Failed(error);
    }
    QStringList aside;
    if (!found.Unreadable.isEmpty()) aside << SamplePrepFct::SetAsideContext(found.Unreadable, true);
    if (!found.SetAside.isEmpty()) aside << SamplePrepFct::SetAsideContext(found.SetAside, false);
    if (aside.isEmpty()) return 0;
    PlatformError::SetContext(aside.join(QStringLiteral("; ")));
    return context.Failed(SamplePrepFct::ErrNumber(SamplePrepFct::Msg::SetAside));
  } catch (const KvError& error) {
    return context.Failed(error.Number());
  }
}

SampleInfoFile::FStep SampleInfoFile::SetStepHook(FStep pHook) { return std::exchange(StepHook(), std::move(pHook)); }
