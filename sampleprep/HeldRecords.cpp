#include "HeldRecords.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include "kvbase/AppClock.h"
#include "kvbase/CFileUtil.h"
#include "platform/FileErrors.h"
#include "platform/FolderWalk.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"

namespace {
using HeldRecords::EPhase;
using HeldRecords::SEntry;
using HeldRecords::SFileState;

const QByteArray kJournalMark = "Tavrix held records 1";
constexpr char kOwnerSuffix[] = ".Owner";
// What an entry's first word is, and what a let-go that cannot replace the
// journal makes of it in place: as long, so that nothing else moves.
const QByteArray kEntryWord = "entry";
const QByteArray kEndedWord = "ended";
// The word before the note of the file about to hold an entry's item, and
// the one that heads the room a journal keeps for such a note, which a
// program that cannot replace its journal fills in place: as long, so that
// the word changes in place once the note is in the room.
const QByteArray kIntoWord = "into";
const QByteArray kRoomWord = "room";
// The room an earlier version kept in each held entry's first line, "room"
// and this many bytes (blanks, or a note and blanks after it), still read.
constexpr qsizetype kEntryRoomBytes = 1024;
// The room is an entry of its own, the journal's last, ended (so that a
// reader of an earlier version skips it), of an id no program gives a
// record: its first line this one; then the word, "room" or "into", in
// place of a section's header; a line "-"; and the room's bytes, blanks,
// or the ids of the entries the note is for ("3-20,24"), a blank, the note,
// and blanks after it.
const QByteArray kRoomLine = "ended 0 held 0 0 0 0 -";
// The birth times of the files the entries on their way noted
// (SFileState::Born) are an entry of their own too, ended, before the room,
// so that a reader of an earlier version skips them and reads the rest as
// it did: its first line this one, of an id no program gives a record;
// then the word "born" in place of a section's header; a line "-"; and, a
// blank between each two, each entry's id and its file's birth time,
// "<seconds>.<nanoseconds>" ("3 1765000000.123456789").
const QByteArray kBirthLine = "ended 18446744073709551615 held 0 0 0 0 -";
const QByteArray kBirthWord = "born";
// What a note of the file about to hold items is guessed to name beyond the
// journal's folder, as the room's size before this journal noted any (a
// file of the store, such as the crash copy): its path up to this many
// bytes longer than the folder's, and its path from the folder up to this
// long.
constexpr qsizetype kRoomNameBytes = 64;
// What the room keeps for the ids of the entries a note is for: a batch
// taken one after the other is one range.
constexpr qsizetype kRoomIdBytes = 40;
// The words of an entry's first line before what it notes of its item.
constexpr int kEntryWords = 8;
// What the lock file holds while it names a journal.
const QByteArray kChangeWord = "change ";
// Milliseconds between two looks at a lock another program holds.
constexpr int64_t kLockPauseMs = 10;
// The names beside the file one look examines at most, beyond the journal
// the lock file names: each costs a few calls of the system, and what
// another account plants there must not make a take slow.
constexpr int kNamesALook = 64;
// The longest journal name after its prefix that a program makes.
constexpr qsizetype kStemLimit = 200;
// How often one set-aside steps past a name taken in the folder of damaged
// ones the moment before its move.
constexpr int kAsideTries = 8;

// The names beside the file, after its base name: ".SampleInfo.Lock".
QString Beside(const QString& pPath, const QString& pSuffix) {
  const QFileInfo file(pPath);
  return file.dir().filePath(QLatin1Char('.') + file.completeBaseName() + pSuffix);
}
QString JournalPrefix(const QString& pPath) { return Beside(pPath, QStringLiteral(".Held.")); }
QString DamagedFolder(const QString& pPath) { return Beside(pPath, QStringLiteral(".Damaged")); }

// Whether pStem is a journal's name after its prefix as a program makes
// it: host, process and a random part, of letters, digits, "_" and "-".
bool ValidStem(const QByteArray& pStem) {
  if (pStem.isEmpty() || pStem.size() > kStemLimit) return false;
  return std::all_of(pStem.begin(), pStem.end(), [](char pChar) {
    return (pChar >= 'a' && pChar <= 'z') || (pChar >= 'A' && pChar <= 'Z') || (pChar >= '0' && pChar <= '9') ||
           pChar == '_' || pChar == '-';
  });
}

// This host's part of the journals' names this program makes: its name,
// each character a name does not take replaced, cut so that the lock file
// names no journal longer than a program makes.
QString HostPart() {
  QString host = QSysInfo::machineHostName();
  host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
  return host.left(kStemLimit - 48);
}

// Whether pName (a name in the journals' folder, of the type pType the
// listing tells) may be a journal's or its owner file's, whose names start
// with pPrefix: pStem learns the part after it, without ".Owner".
bool JournalName(const char* pName, unsigned char pType, const QByteArray& pPrefix, QByteArray& pStem) {
  if (pType == DT_DIR || std::strncmp(pName, pPrefix.constData(), size_t(pPrefix.size())) != 0) return false;
  pStem = QByteArray(pName + pPrefix.size());
  if (pStem.endsWith(kOwnerSuffix)) pStem.chop(qsizetype(sizeof kOwnerSuffix - 1));
  return true;
}

HeldRecords::FOwnerHook& OwnerHook() {
  static HeldRecords::FOwnerHook hook;
  return hook;
}

HeldRecords::FJournalHook& JournalHook() {
  static HeldRecords::FJournalHook hook;
  return hook;
}

void AtJournalWrite(bool pOwn, bool pAfter) {
  if (JournalHook()) JournalHook()(pOwn, pAfter);
}

QByteArray Sha256(const QByteArray& pBytes) { return QCryptographicHash::hash(pBytes, QCryptographicHash::Sha256); }

const char* PhaseWord(EPhase pPhase) {
  switch (pPhase) {
    case EPhase::Taking: return "taking";
    case EPhase::Returning: return "returning";
    case EPhase::Held: break;
  }
  return "held";
}

bool PhaseOf(const QByteArray& pWord, EPhase& pPhase) {
  for (const EPhase phase : {EPhase::Taking, EPhase::Held, EPhase::Returning}) {
    if (pWord != PhaseWord(phase)) continue;
    pPhase = phase;
    return true;
  }
  return false;
}

bool Number(const QByteArray& pText, quint64& pNumber) {
  bool ok = false;
  pNumber = pText.toULongLong(&ok);
  return ok && !pText.startsWith('+') && !pText.startsWith('-');
}

// The process part of pStem, a journal's name after its prefix as a
// program makes it, "<host>-<process>-<random>": its offset (-1: no such
// name) and its number.
qsizetype ProcessIn(const QByteArray& pStem, quint64& pPid) {
  const qsizetype random = pStem.lastIndexOf('-');
  const qsizetype process = random > 0 ? pStem.lastIndexOf('-', random - 1) : -1;
  if (!ValidStem(pStem) || process < 0 || random + 1 >= pStem.size() ||
      !Number(pStem.mid(process + 1, random - process - 1), pPid) || pPid == 0 || pPid > quint64(INT_MAX))
    return -1;
  return process;
}

// Whether the program whose journal is named pStem may still live, for a
// journal without its owner file, whose lock would tell: a program of this
// host whose process no longer is has ended; one of another host, or of a
// process that is (perhaps another program's now), cannot be told.
// Unknown for a name no program makes.
enum class EProgram { Ended, MayLive, Unknown };
EProgram ProgramOf(const QByteArray& pStem) {
  quint64 pid = 0;
  const qsizetype process = ProcessIn(pStem, pid);
  if (process < 0) return EProgram::Unknown;
  if (pStem.left(process) != HostPart().toLatin1()) return EProgram::MayLive;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH ? EProgram::Ended : EProgram::MayLive;
}

// A line of the journal holds no line end of its own.
bool OneLine(const QByteArray& pLine) { return !pLine.contains('\n') && !pLine.contains('\r'); }

// Where the pCount-th blank of pLine is (-1: it has fewer).
qsizetype NthBlank(const QByteArray& pLine, int pCount) {
  qsizetype at = -1;
  for (int i = 0; i < pCount; ++i)
    if ((at = pLine.indexOf(' ', at + 1)) < 0) return -1;
  return at;
}

// The offsets of the entries' first lines in a journal's text, in order,
// each with its entry's id and the line (the text read as ReadJournal
// reads it).
struct SEntryLine {
  quint64 Id = 0;
  qsizetype Offset = 0;
  QByteArray Line;
};
QList<SEntryLine> EntryLines(const QByteArray& pText) {
  QList<SEntryLine> lines;
  qsizetype at = pText.indexOf('\n') + 1;
  for (qsizetype line = 0; at > 0 && at < pText.size(); ++line) {
    const qsizetype end = pText.indexOf('\n', at);
    if (end < 0) break;
    if (line % 4 == 0) {
      SEntryLine entry{0, at, pText.mid(at, end - at)};
      const qsizetype idEnd = NthBlank(entry.Line, 2);
      if (idEnd > kEntryWord.size() &&
          Number(entry.Line.mid(kEntryWord.size() + 1, idEnd - kEntryWord.size() - 1), entry.Id))
        lines.append(entry);
    }
    at = end + 1;
  }
  return lines;
}

// The ids pIds as a room notes them: ranges, "3-20,24".
QByteArray IdsText(QList<quint64> pIds) {
  std::sort(pIds.begin(), pIds.end());
  QByteArray text;
  for (qsizetype i = 0; i < pIds.size();) {
    qsizetype last = i;
    while (last + 1 < pIds.size() && pIds[last + 1] <= pIds[last] + 1) ++last;
    if (!text.isEmpty()) text += ',';
    text += QByteArray::number(pIds[i]);
    if (pIds[last] != pIds[i]) text += '-' + QByteArray::number(pIds[last]);
    i = last + 1;
  }
  return text;
}

// The ranges of ids IdsText wrote: false for a text it did not write.
using FIdRanges = QList<std::pair<quint64, quint64>>;
bool IdsOf(const QByteArray& pText, FIdRanges& pRanges) {
  pRanges.clear();
  for (const QByteArray& part : pText.split(',')) {
    const qsizetype dash = part.indexOf('-');
    quint64 first = 0;
    quint64 last = 0;
    if (!Number(dash < 0 ? part : part.left(dash), first) || (dash >= 0 && !Number(part.mid(dash + 1), last)))
      return false;
    if (dash < 0) last = first;
    if (last < first) return false;
    pRanges.append({first, last});
  }
  return true;
}

bool InRanges(const FIdRanges& pRanges, quint64 pId) {
  return std::any_of(pRanges.begin(), pRanges.end(),
                     [pId](const auto& pRange) { return pId >= pRange.first && pId <= pRange.second; });
}

// Whether an entry's first lines are the room's: an entry of an earlier
// version, ended or not, never has a header "room" or "into".
bool IsRoom(const QByteArray& pFirst, const QByteArray& pWord, const QByteArray& pCaptions) {
  return pFirst == kRoomLine && (pWord == kRoomWord || pWord == kIntoWord) && pCaptions == "-";
}

// The room's word pWord and its bytes pBytes: pNote learns the note in
// force (no path: none) and pIds the entries it is for; false for a note in
// force that no program wrote.
bool ReadRoom(const QByteArray& pWord, QByteArray pBytes, SafeFile::SPublished& pNote, FIdRanges& pIds) {
  pNote = {};
  pIds.clear();
  if (pWord == kRoomWord) return true;
  while (pBytes.endsWith(' ')) pBytes.chop(1);
  const qsizetype blank = pBytes.indexOf(' ');
  return blank > 0 && IdsOf(pBytes.left(blank), pIds) && SafeFile::SPublished::FromText(pBytes.mid(blank + 1), pNote);
}

// Where the room of a journal's text pText lies: its word's offset and its
// bytes' (Word < 0: the text keeps none).
struct SRoom {
  qsizetype Word = -1;
  qsizetype Bytes = 0;
  qsizetype Size = 0;
};
SRoom RoomOf(const QByteArray& pText) {
  // Its last four lines.
  qsizetype at = pText.size() - 1;
  qsizetype starts[4] = {};
  for (int n = 3; n >= 0; --n) {
    if (at <= 0) return {};
    starts[n] = pText.lastIndexOf('\n', at - 1) + 1;
    at = starts[n] - 1;
  }
  const auto line = [&](int pLine) { return pText.mid(starts[pLine], starts[pLine + 1] - starts[pLine] - 1); };
  if (starts[0] == 0 || !IsRoom(line(0), line(1), line(2))) return {};
  return {starts[1], starts[3], pText.size() - 1 - starts[3]};
}

// Whether an entry's first lines are the one that holds the birth times.
bool IsBirths(const QByteArray& pFirst, const QByteArray& pWord, const QByteArray& pCaptions) {
  return pFirst == kBirthLine && pWord == kBirthWord && pCaptions == "-";
}

// A birth time as the journal writes it, and back: false for a text
// BirthText did not write.
QByteArray BirthText(const SFileState& pState) {
  return QByteArray::number(pState.BirthSeconds) + '.' +
         QByteArray::number(pState.BirthNanoseconds).rightJustified(9, '0');
}
bool BirthOf(const QByteArray& pText, SFileState& pState) {
  const qsizetype dot = pText.indexOf('.');
  bool ok = false;
  pState.BirthSeconds = pText.left(dot).toLongLong(&ok);
  quint64 nanoseconds = 0;
  if (!ok || dot < 0 || pText.size() - dot - 1 != 9 || !Number(pText.mid(dot + 1), nanoseconds) ||
      nanoseconds >= 1000000000)
    return false;
  pState.BirthNanoseconds = quint32(nanoseconds);
  pState.Born = true;
  return BirthText(pState) == pText;
}

// Which file pPath names now (its last name followed): pState learns its
// device and inode, and its birth time where its file system keeps one.
// False where it cannot be looked at.
bool IdentityOf(const QString& pPath, SFileState& pState) {
  struct statx info {};
  if (::statx(AT_FDCWD, QFile::encodeName(pPath).constData(), 0, STATX_INO | STATX_BTIME, &info) != 0) return false;
  pState.Device = makedev(info.stx_dev_major, info.stx_dev_minor);
  pState.Inode = info.stx_ino;
  pState.Born = (info.stx_mask & STATX_BTIME) != 0;
  pState.BirthSeconds = pState.Born ? info.stx_btime.tv_sec : 0;
  pState.BirthNanoseconds = pState.Born ? info.stx_btime.tv_nsec : 0;
  return true;
}

// The births entry's line pLine: pBirths learns each entry's id with the
// birth time noted for it; false for a line JournalText did not write.
bool ReadBirths(const QByteArray& pLine, QList<std::pair<quint64, SFileState>>& pBirths) {
  const QList<QByteArray> words = pLine.split(' ');
  if (words.size() % 2 != 0) return false;
  QSet<quint64> ids;
  for (qsizetype i = 0; i < words.size(); i += 2) {
    quint64 id = 0;
    SFileState birth;
    if (!Number(words[i], id) || ids.contains(id) || !BirthOf(words[i + 1], birth)) return false;
    ids.insert(id);
    pBirths.append({id, birth});
  }
  return true;
}

// A folder's mode as a listing shows it: "drwxrws---".
QString ModeText(mode_t pMode) {
  QString text = QStringLiteral("d---------");
  for (int bit = 0; bit < 9; ++bit)
    if (pMode & (S_IRUSR >> bit)) text[bit + 1] = QLatin1Char("rwx"[bit % 3]);
  const auto special = [&](int pAt, mode_t pSpecial, mode_t pRun, char pLetter) {
    if (pMode & pSpecial) text[pAt] = QLatin1Char(pMode & pRun ? pLetter : char(pLetter - 'a' + 'A'));
  };
  special(3, S_ISUID, S_IXUSR, 's');
  special(6, S_ISGID, S_IXGRP, 's');
  special(9, S_ISVTX, S_IXOTH, 't');
  return text;
}

// Removes the file at pPath, whatever it is, without following a link in
// its place, the removal on the disk when it answers: 0 also when it is
// gone already.
int32_t Remove(const QString& pPath) {
  const int32_t error = SafeFile::Remove(pPath);
  return error == PlatformError::FileNotFound || error == PlatformError::PathNotFound ? 0 : error;
}

// Writes pEntries as the journal pJournal, with pRoom bytes of room for a
// note (HeldRecords::JournalText), or removes it and its owner file once
// none is left. A journal past the limit is never written, so that one that
// large is known as no program's; the room gives way to records, so that a
// journal keeps as many as one without it (one so full notes nothing in
// place). A held entry is shorter than the entry of its record on its way
// out, so that a record noted on its way out of the file is always kept
// as held once it has left. pWritten, when given, learns which file the
// journal is once written, and pText what it holds.
int32_t WriteJournal(const QString& pJournal, const QString& pOwner, const QList<SEntry>& pEntries, qsizetype pRoom = 0,
                     SafeFile::SFileId* pWritten = nullptr, QByteArray* pText = nullptr) {
  if (pEntries.isEmpty()) {
    // The journal goes first: an owner file without a journal holds nothing.
    const int32_t error = Remove(pJournal);
    if (error == 0 && pText) pText->clear();
    return error != 0 ? error : Remove(pOwner);
  }
  QByteArray text = HeldRecords::JournalText(pEntries, pRoom);
  if (text.size() > HeldRecords::kJournalLimit && pRoom > 0) text = HeldRecords::JournalText(pEntries);
  if (text.size() > HeldRecords::kJournalLimit)
    return PlatformError::FileFailure(PlatformError::DeviceIO, pJournal,
                                      QStringLiteral("more held records than a journal keeps"));
  SafeFile::SFileId written;
  const int32_t error =
      SafeFile::Replace(pJournal, text, SafeFile::ELinks::Refuse, SafeFile::EAccess::OwnerWrites, written);
  if (error == 0 && pWritten) *pWritten = written;
  if (error == 0 && pText) *pText = text;
  return error;
}

// Removes the entry pId from pEntries: whether there was one.
bool DropEntry(QList<SEntry>& pEntries, quint64 pId) {
  return pEntries.removeIf([pId](const SEntry& pEntry) { return pEntry.Id == pId; }) > 0;
}

// The entry pId of pEntries (null: none).
const SEntry* EntryOf(const QList<SEntry>& pEntries, quint64 pId) {
  for (const SEntry& entry : pEntries)
    if (entry.Id == pId) return &entry;
  return nullptr;
}
SEntry* EntryOf(QList<SEntry>& pEntries, quint64 pId) {
  return const_cast<SEntry*>(EntryOf(std::as_const(pEntries), pId));
}

// Sets the phase of the entry pId in pEntries: whether that changed it
// (an entry that is so already needs no write).
bool SetPhase(QList<SEntry>& pEntries, quint64 pId, EPhase pPhase, const SFileState& pBefore) {
  SEntry* entry = EntryOf(pEntries, pId);
  if (!entry) return false;
  const SFileState before = pPhase == EPhase::Held ? SFileState() : pBefore;
  if (entry->Phase == pPhase && entry->Before == before) return false;
  entry->Phase = pPhase;
  entry->Before = before;
  return true;
}

bool OnItsWay(const SEntry& pEntry) { return pEntry.Phase != EPhase::Held; }

// This program's journal beside one file.
class COwnJournal : public HeldRecords::IJournal {
 public:
  explicit COwnJournal(QString pPath) : mPath(std::move(pPath)) {}

  int32_t Add(const HeldRecords::CLock& pLock, const SEntry& pEntry, quint64& pId) {
    const std::lock_guard<std::mutex> guard(mMutex);
    if (mOwnerFd.Get() < 0) {
      const int32_t error = MakeOwner();
      if (error != 0) return error;
    }
    // A record on its way is noted only once the lock file names this
    // journal.
    if (const int32_t error = pLock.NoteChange(mStem)) return error;
    SEntry entry = pEntry;
    entry.Id = mNextId++;
    mEntries.append(entry);
    const int32_t error = WriteLocked(EChange::Other);
    if (error != 0) {
      mEntries.removeLast();
      return error;
    }
    pId = entry.Id;
    return 0;
  }

  int32_t Mark(const HeldRecords::CLock& pLock, quint64 pId, EPhase pPhase, const SFileState& pBefore) override {
    const std::lock_guard<std::mutex> guard(mMutex);
    QList<SEntry> entries = mEntries;
    if (!SetPhase(entries, pId, pPhase, pBefore)) return 0;
    if (pPhase != EPhase::Held)
      if (const int32_t error = pLock.NoteChange(mStem)) return error;
    mEntries = entries;
    return WriteLocked(EChange::Other);
  }

  int32_t Drop(quint64 pId) override {
    const std::lock_guard<std::mutex> guard(mMutex);
    // An entry whose let-go could not be written stays out of memory; the
    // journal is written again until it is without it, at the next change
    // or the next let-go, so that no measured record comes back.
    if (!DropEntry(mEntries, pId) && !mUnwritten) return 0;
    return WriteLocked(EChange::LetGo);
  }

  int32_t Into(const QList<quint64>& pIds, const SafeFile::SPublished& pInto) {
    const std::lock_guard<std::mutex> guard(mMutex);
    // The file as found from the journal's folder too: in a store moved or
    // copied whole, its own file.
    SafeFile::SPublished into = pInto;
    into.KeptIn(HeldRecords::JournalFolder(mPath));
    mNoteBytes = std::max(mNoteBytes, into.Text().size());
    bool changed = false;
    for (const quint64 id : pIds) {
      SEntry* entry = EntryOf(mEntries, id);
      if (!entry || entry->Into == into) continue;
      entry->Into = into;
      changed = true;
    }
    return changed || mUnwritten ? WriteLocked(EChange::Note) : 0;
  }

  // This program's journal, whose last change could not be written, is
  // written again now, while this program holds the file's lock, where it
  // is the one the lock file names (pStem) as the one whose change of the
  // file came last, or where on the disk it notes a record on its way that
  // this program has taken or given back since (a take whose held mark
  // failed names no journal in the lock file any more). 0, or the error
  // number of the write that failed.
  int32_t Finish(const QString& pStem) {
    const std::lock_guard<std::mutex> guard(mMutex);
    if (!mUnwritten) return 0;
    QList<SEntry> onDisk;
    const bool onItsWay =
        HeldRecords::ReadJournal(mDisk, onDisk) && std::any_of(onDisk.begin(), onDisk.end(), OnItsWay);
    return pStem == mStem || onItsWay ? WriteLocked(EChange::Other) : 0;
  }

 private:
  // The owner file is made and locked while the program holds the file's
  // lock (every Add does), so no recovery finds it unlocked.
  int32_t MakeOwner() {
    const QString stem = HostPart() + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) +
                         QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString journal = JournalPrefix(mPath) + stem;
    int32_t error = 0;
    CDescriptor owner(SafeFile::OpenRegular(journal + QLatin1String(kOwnerSuffix), O_RDWR | O_CREAT, error,
                                            SafeFile::EAccess::OwnerWrites));
    if (owner.Get() < 0) return error;
    if (OwnerHook()) OwnerHook()();
    if (::flock(owner.Get(), LOCK_EX | LOCK_NB) != 0)
      return PlatformError::SystemFailure(journal + QLatin1String(kOwnerSuffix), errno);
    mJournal = journal;
    mStem = stem;
    mOwnerFd = std::move(owner);
    return 0;
  }

  // A let-go, which only makes the journal shorter; a note of the file
  // about to hold items; or another change.
  enum class EChange { LetGo, Note, Other };

  // The room the journal keeps for a note written in place: as long as a
  // note of a file of the journal's store needs, or the longest note this
  // journal made, and the ids of a batch.
  qsizetype Room() const {
    const QString folder = HeldRecords::JournalFolder(mPath);
    const SafeFile::SPublished guess{folder + QLatin1Char('/') + QString(kRoomNameBytes, QLatin1Char('n')),
                                     qint64(1) << 50, QByteArray(32, '\0'), QString(kRoomNameBytes, QLatin1Char('n'))};
    return kRoomIdBytes + 1 + std::max(guess.Text().size(), mNoteBytes);
  }

  int32_t WriteLocked(EChange pChange) {
    const QString context = PlatformError::Context();
    AtJournalWrite(true, false);
    int32_t error =
        WriteJournal(mJournal, mJournal + QLatin1String(kOwnerSuffix), mEntries, Room(), &mWritten, &mDisk);
    AtJournalWrite(true, true);
    bool inPlace = false;
    if (error != 0 && pChange != EChange::Other && InPlace(pChange)) {
      PlatformError::SetContext(context);
      error = 0;
      inPlace = true;
    }
    // Made in place, the journal holds no other change made meanwhile.
    QList<SEntry> onDisk;
    mUnwritten = error != 0 || (inPlace && !(HeldRecords::ReadJournal(mDisk, onDisk) && onDisk == mEntries));
    // With nothing held the owner file has gone, or stays beside a journal
    // without entries, which a recovery removes once this program has let
    // go of it; the next record makes a journal of another name.
    if (error == 0 && mEntries.isEmpty()) mOwnerFd = CDescriptor();
    return error;
  }

  // A let-go or a note the journal could not be replaced (or removed) for,
  // where no file can be made or removed in its folder (one made read-only
  // for the account, a full disk): made in the file this program wrote as
  // its journal, in place, while every entry stays readable whenever the
  // program is killed. Each entry that goes is marked as ended, a word at a
  // time, so that no measured record stays in it to be given back, and
  // measured again, after the program ends. The note goes into the
  // journal's room with the ids of the entries it is for, and then the
  // room's word becomes "into", so that a kill between the file's write and
  // the let-go leaves the file to say whether the items are there. A room
  // whose note is in force is used again only once none of its entries is
  // left: its word goes back to "room" first. Answers whether the journal
  // on disk holds the change now (for a note, whether it is all the journal
  // should hold): where it cannot be written in place either, or the note
  // does not fit the room, the replace's failure stays the one named.
  bool InPlace(EChange pChange) {
    const QString why = PlatformError::Context();
    QList<std::pair<qsizetype, QByteArray>> writes;
    if (pChange == EChange::LetGo) {
      for (const SEntryLine& line : EntryLines(mDisk))
        if (line.Line.startsWith(QByteArray(kEntryWord + ' ')) && !EntryOf(mEntries, line.Id))
          writes.append({line.Offset, kEndedWord});
    } else if (!NoteInPlace(writes)) {
      return false;
    }
    for (const auto& [offset, bytes] : writes) {
      AtJournalWrite(true, false);
      const int32_t error = SafeFile::WriteInPlace(mJournal, offset, bytes, mWritten);
      AtJournalWrite(true, true);
      if (error != 0) {
        PlatformError::SetContext(why);
        return false;
      }
      mDisk.replace(offset, bytes.size(), bytes);
    }
    if (pChange == EChange::LetGo) return true;
    // A note answers for the whole journal: one whose other changes are
    // not on the disk (a let-go that could not be written) still fails.
    QList<SEntry> onDisk;
    return HeldRecords::ReadJournal(mDisk, onDisk) && onDisk == mEntries;
  }

  // The writes that put the note the journal on disk lacks into its room,
  // in their order: false where they cannot (no room, a room still in use,
  // notes of two files, a note longer than the room).
  bool NoteInPlace(QList<std::pair<qsizetype, QByteArray>>& pWrites) const {
    QList<SEntry> onDisk;
    const SRoom room = RoomOf(mDisk);
    if (room.Word < 0 || !HeldRecords::ReadJournal(mDisk, onDisk)) return false;
    QList<quint64> ids;
    SafeFile::SPublished note;
    for (const SEntry& written : onDisk) {
      const SEntry* entry = EntryOf(mEntries, written.Id);
      if (!entry || entry->Into.Path.isEmpty() || entry->Into == written.Into) continue;
      if (!ids.isEmpty() && entry->Into != note) return false;
      note = entry->Into;
      ids.append(entry->Id);
    }
    if (ids.isEmpty()) return true;
    if (mDisk.mid(room.Word, kIntoWord.size()) == kIntoWord) {
      // The entries the room's note is for have all gone (ended in place).
      SafeFile::SPublished inForce;
      FIdRanges covered;
      if (!ReadRoom(kIntoWord, mDisk.mid(room.Bytes, room.Size), inForce, covered)) return false;
      for (const SEntry& written : onDisk)
        if (InRanges(covered, written.Id)) return false;
      pWrites.append({room.Word, kRoomWord});
    }
    const QByteArray text = IdsText(ids) + ' ' + note.Text();
    if (text.size() > room.Size) return false;
    pWrites.append({room.Bytes, text.leftJustified(room.Size, ' ')});
    pWrites.append({room.Word, kIntoWord});
    return true;
  }

  std::mutex mMutex;
  QString mPath;
  QString mJournal;
  QString mStem;
  CDescriptor mOwnerFd;
  QList<SEntry> mEntries;
  // The journal on disk is not what mEntries says: its last write failed.
  bool mUnwritten = false;
  // The file the journal's last replace wrote, and what it holds now.
  SafeFile::SFileId mWritten;
  QByteArray mDisk;
  quint64 mNextId = 1;
  // The longest note of a file about to hold items this journal made.
  qsizetype mNoteBytes = 0;
};

COwnJournal& OwnJournal(const QString& pPath) {
  static std::mutex mutex;
  static std::map<QString, std::unique_ptr<COwnJournal>> journals;
  const std::lock_guard<std::mutex> guard(mutex);
  // Absolute, with ".." left for the system to walk, as the lock and the
  // recovery walk it: the journal lies beside the very file they take from.
  const QString key = CFileUtil::FullPath(pPath);
  auto& journal = journals[key];
  if (!journal) journal = std::make_unique<COwnJournal>(key);
  return *journal;
}

// What a look found under a journal's name: a journal, read; a file this
// account cannot open or read (it stays); no journal a program wrote (no
// regular file, a link, one larger than a program writes); or a file of a
// journal's kind and size whose text is none.
enum class EJournalFile { Read, Unopened, NoJournal, Damaged };

// Reads the regular file pName of the open folder pFolder, no larger than
// a journal, into pEntries.
EJournalFile ReadJournalFile(int pFolder, const QByteArray& pName, QList<SEntry>& pEntries) {
  const CDescriptor fd(::openat(pFolder, pName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0)
    return fd.Get() < 0 && errno != ELOOP ? EJournalFile::Unopened : EJournalFile::NoJournal;
  // One larger than a program writes is not read.
  if (!S_ISREG(info.st_mode) || info.st_size > HeldRecords::kJournalLimit) return EJournalFile::NoJournal;
  QByteArray text;
  if (SafeFile::ReadToEnd(fd.Get(), text) != 0) return EJournalFile::Unopened;
  if (text.size() > HeldRecords::kJournalLimit) return EJournalFile::NoJournal;
  return HeldRecords::ReadJournal(text, pEntries) ? EJournalFile::Read : EJournalFile::Damaged;
}

// What one look does with the journal named pStem beside the file.
class CLook {
 public:
  CLook(const QString& pPath, int pFolder, const std::function<int32_t(HeldRecords::CAbandoned&)>& pEach,
        HeldRecords::SLook& pFound)
      : mPath(pPath),
        mFolder(pFolder),
        mFolderPath(QFileInfo(JournalPrefix(pPath)).path()),
        mPrefix(QFile::encodeName(QFileInfo(JournalPrefix(pPath)).fileName())),
        mEach(pEach),
        mFound(pFound) {}

  // What the look moved aside or removed reaches the disk once, at its
  // end: no later step relies on one of these changes, and one a power
  // failure undid is made again by the next look.
  ~CLook() {
    if (!mChanged) return;
    const QString context = PlatformError::Context();
    if (mAside.Get() >= 0) SafeFile::SyncFolder(mAside.Get(), mAsidePath);
    SafeFile::SyncFolder(mFolder, mFolderPath);
    PlatformError::SetContext(context);
  }
  CLook(const CLook&) = delete;
  CLook& operator=(const CLook&) = delete;

  const QByteArray& Prefix() const { return mPrefix; }

  // pNoted: the journal the lock file names, whose record on its way, its
  // program not yet ended, holds the file back.
  int32_t Journal(const QByteArray& pStem, bool pNoted) {
    const QByteArray journal = mPrefix + pStem;
    const QByteArray owner = journal + kOwnerSuffix;
    struct stat info {};
    if (::fstatat(mFolder, owner.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT ? Ownerless(pStem) : 0;
    // Only a regular file is opened: a device or a pipe in its place is
    // no owner file, and opening it could wait or do more.
    if (!S_ISREG(info.st_mode)) return Aside(journal);
    CDescriptor ownerFd(::openat(mFolder, owner.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (ownerFd.Get() < 0 || ::fstat(ownerFd.Get(), &opened) != 0) return 0;
    if (!S_ISREG(opened.st_mode)) return Aside(journal);
    if (::flock(ownerFd.Get(), LOCK_EX | LOCK_NB) != 0) {
      // Its program lives, or is ending.
      QList<SEntry> entries;
      if (pNoted && ReadJournalFile(mFolder, journal, entries) == EJournalFile::Read &&
          std::any_of(entries.begin(), entries.end(), OnItsWay))
        mFound.Unfinished = Path(journal);
      return 0;
    }
    if (opened.st_size > 0) return Aside(journal);
    if (::fstatat(mFolder, journal.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // An owner file whose journal was set aside without it (a set-aside
      // ended between its two moves) follows it; any other goes.
      if (errno != ENOENT) return 0;
      if (JournalAside(journal)) return Aside(journal);
      if (SafeFile::RemoveAt(mFolder, owner, Path(owner), SafeFile::ESync::ByCaller) == 0) mChanged = true;
      return 0;
    }
    return Ended(pStem, std::move(ownerFd), false);
  }

 private:
  // The journal pStem of a program that ended, its owner file pOwnerFd
  // locked (none: gone, pOwnerless): what it holds goes back.
  int32_t Ended(const QByteArray& pStem, CDescriptor pOwnerFd, bool pOwnerless) {
    const QByteArray journal = mPrefix + pStem;
    const QByteArray owner = journal + kOwnerSuffix;
    QList<SEntry> entries;
    switch (ReadJournalFile(mFolder, journal, entries)) {
      case EJournalFile::Read: break;
      // A journal this account may not read stays for its own account.
      case EJournalFile::Unopened: return 0;
      case EJournalFile::NoJournal: return Aside(journal);
      case EJournalFile::Damaged:
        if (!ValidStem(pStem)) return Aside(journal);
        return AsideUnreadable(journal);
    }
    if (entries.isEmpty()) {
      WriteJournal(Path(journal), Path(owner), {});
      return 0;
    }
    if (pOwnerless) NameOwnerless(journal, entries, true);
    HeldRecords::CAbandoned abandoned(Path(journal), Path(owner), QString::fromLatin1(pStem), std::move(pOwnerFd),
                                      entries);
    return mEach(abandoned);
  }
  // A journal without its owner file (a clean-up of empty files removed
  // it, or it was renamed away), whose lock would tell whether its program
  // lives: what it holds goes back where its program has ended; else its
  // records stay, and the look names them. It never holds the file back,
  // a record on its way or not: only a locked owner file tells that its
  // program is ending, and any member can write a journal without one and
  // name it in the lock file. A name no program makes is none a program
  // keeps, and stays unread.
  int32_t Ownerless(const QByteArray& pStem) {
    switch (ProgramOf(pStem)) {
      case EProgram::Unknown: return 0;
      case EProgram::Ended: return Ended(pStem, CDescriptor(), true);
      case EProgram::MayLive: break;
    }
    const QByteArray journal = mPrefix + pStem;
    QList<SEntry> entries;
    if (ReadJournalFile(mFolder, journal, entries) == EJournalFile::Read && !entries.isEmpty())
      NameOwnerless(journal, entries, false);
    return 0;
  }
  void NameOwnerless(const QByteArray& pJournal, const QList<SEntry>& pEntries, bool pEnded) {
    HeldRecords::SLook::SOwnerless named{Path(pJournal), {}, pEnded};
    for (const SEntry& entry : pEntries) named.Records.append(entry.Line);
    mFound.Ownerless.append(named);
  }
  QString Path(const QByteArray& pName) const { return mFolderPath + QLatin1Char('/') + QFile::decodeName(pName); }
  // A program's journal, by its name and its owner file, whose text cannot
  // be read is set aside as the files no program wrote are, so that no
  // take reads it again, none being able to give back what it holds, and
  // named as what it is: its records stay in it for the administrator. Set
  // aside rather than left in place, where each look would read it again
  // and the user would not learn of it.
  int32_t AsideUnreadable(const QByteArray& pJournal) {
    const qsizetype before = mFound.SetAside.size();
    const int32_t error = Aside(pJournal);
    mFound.Unreadable += mFound.SetAside.mid(before);
    mFound.SetAside.resize(before);
    return error;
  }
  // Moves the journal pJournal and its owner file, whichever of them is
  // there, into the folder of damaged ones beside the file, together or
  // not at all, under names nothing there has; the look learns where each
  // went, or why they stay. The journal goes first: a set-aside ended
  // between the two moves leaves the owner file, which holds nothing a
  // program wrote, and the next look sends it after its journal. Where the
  // owner file cannot follow, the journal comes back; a name taken the
  // moment before a move is stepped past.
  int32_t Aside(const QByteArray& pJournal) {
    const QByteArray owner = pJournal + kOwnerSuffix;
    const auto there = [](int pFolder, const QByteArray& pName) {
      struct stat info {};
      return ::fstatat(pFolder, pName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    };
    QList<QByteArray> names;
    for (const QByteArray& name : {pJournal, owner})
      if (there(mFolder, name)) names.append(name);
    if (names.isEmpty()) return 0;
    if (mAside.Get() < 0 && !OpenAside(names)) return 0;
    int32_t error = 0;
    for (int attempt = 0; attempt < kAsideTries; ++attempt) {
      // Each file moved takes a name nothing has.
      QByteArray to = pJournal;
      const auto taken = [&] {
        return std::any_of(names.begin(), names.end(), [&](const QByteArray& pName) {
          return there(mAside.Get(), to + pName.mid(pJournal.size()));
        });
      };
      while (taken()) to = pJournal + '-' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
      QStringList moved;
      for (const QByteArray& name : names) {
        const QByteArray into = to + name.mid(pJournal.size());
        error = SafeFile::MoveAt(mFolder, name, mAside.Get(), into, Path(name), AsidePath(into),
                                 SafeFile::ESync::ByCaller);
        if (error != 0) break;
        mChanged = true;
        moved.append(AsidePath(into));
      }
      if (error == 0) {
        mFound.SetAside += moved;
        return 0;
      }
      const QString why = PlatformError::Context();
      // The journal, moved first, comes back to its owner file; where it
      // cannot, the owner file follows it at the next look.
      if (!moved.isEmpty())
        SafeFile::MoveAt(mAside.Get(), to, mFolder, pJournal, moved.first(), Path(pJournal), SafeFile::ESync::ByCaller);
      PlatformError::SetContext(why);
      if (error != PlatformError::FileExists) break;
    }
    // A folder that keeps this account out (one an earlier version made
    // with another member's umask, which only its maker's program gives
    // the group's access) is named with its mode.
    QString reason = PlatformError::Context();
    struct stat aside {};
    if (::faccessat(mFolder, QFile::encodeName(QFileInfo(mAsidePath).fileName()).constData(), W_OK | X_OK,
                    AT_EACCESS) != 0 &&
        ::fstat(mAside.Get(), &aside) == 0)
      reason += QStringLiteral(" (the folder's mode is ") + ModeText(aside.st_mode) + QLatin1Char(')');
    NotSetAside(names, reason);
    return 0;
  }
  // Whether the journal pJournal lies in the folder of damaged ones under
  // its own name without its owner file.
  bool JournalAside(const QByteArray& pJournal) {
    if (mAside.Get() < 0 && !mAsideLooked) {
      // Looked for once a look, never made here.
      mAsideLooked = true;
      mAsidePath = DamagedFolder(mPath);
      mAside = CDescriptor(::openat(mFolder, QFile::encodeName(QFileInfo(mAsidePath).fileName()).constData(),
                                    O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (mAside.Get() < 0) return false;
    struct stat info {};
    return ::fstatat(mAside.Get(), pJournal.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(mAside.Get(), QByteArray(pJournal + kOwnerSuffix).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0;
  }
  // The folder of damaged ones, made when missing (shared with the store's
  // group as its folder is, so that every member sets aside into it), once
  // a look: a link in its place is no such folder. False, the files pNames
  // named with why they stay, where it cannot be made or opened.
  bool OpenAside(const QList<QByteArray>& pNames) {
    mAsidePath = DamagedFolder(mPath);
    const QByteArray name = QFile::encodeName(QFileInfo(mAsidePath).fileName());
    int32_t error = 0;
    mAside = CDescriptor(SafeFile::MakeFolderAt(mFolder, name, mAsidePath, error));
    if (mAside.Get() >= 0) return true;
    NotSetAside(pNames, PlatformError::Context());
    return false;
  }
  // The files pNames stay beside the file, for the reason a failure's
  // context pWhy ends with ("<file>: <reason>").
  void NotSetAside(const QList<QByteArray>& pNames, const QString& pWhy) {
    QStringList files;
    for (const QByteArray& name : pNames) files.append(Path(name));
    mFound.AsideFolder = mAsidePath;
    mFound.NotSetAside.append(files.join(QStringLiteral(", ")) + QStringLiteral(": ") +
                              pWhy.mid(pWhy.lastIndexOf(QStringLiteral(": ")) + 2));
  }
  QString AsidePath(const QByteArray& pName) const { return mAsidePath + QLatin1Char('/') + QFile::decodeName(pName); }

  const QString& mPath;
  int mFolder;
  QString mFolderPath;
  QByteArray mPrefix;
  const std::function<int32_t(HeldRecords::CAbandoned&)>& mEach;
  HeldRecords::SLook& mFound;
  CDescriptor mAside;
  QString mAsidePath;
  bool mAsideLooked = false;
  // Whether a file was moved aside or removed: the folders are synced at
  // the end.
  bool mChanged = false;
};
}  // namespace

HeldRecords::SFileState HeldRecords::StateOf(const QString& pPath, const QByteArray& pBytes, bool pExists) {
  SFileState state;
  if (!pExists) return state;
  if (!IdentityOf(pPath, state)) state = {};
  state.Exists = true;
  state.Size = pBytes.size();
  state.Hash = Sha256(pBytes);
  return state;
}

bool HeldRecords::BeginsAs(const QByteArray& pBytes, const SFileState& pState) {
  return pState.Exists && pBytes.size() >= pState.Size && Sha256(pBytes.left(pState.Size)) == pState.Hash;
}

bool HeldRecords::Replaced(const QString& pPath, const SFileState& pState, bool pElse) {
  SFileState now;
  if (!IdentityOf(pPath, now)) return pElse;
  // A file made anew may have the inode number of the one noted, freed
  // when that was removed: its birth time tells them apart.
  const bool sameBirth = !pState.Born || !now.Born ||
                         (now.BirthSeconds == pState.BirthSeconds && now.BirthNanoseconds == pState.BirthNanoseconds);
  if (now.Inode == pState.Inode && sameBirth) return false;
  return now.Device == pState.Device ? true : pElse;
}

QByteArray HeldRecords::JournalText(const QList<SEntry>& pEntries, qsizetype pRoom) {
  QByteArray text = kJournalMark + '\n';
  bool unnoted = false;
  for (const SEntry& entry : pEntries) {
    const SFileState& before = entry.Before;
    text += kEntryWord + ' ' + QByteArray::number(entry.Id) + ' ' + PhaseWord(entry.Phase) + ' ' +
            (before.Exists ? "1 " : "0 ") + QByteArray::number(before.Device) + ' ' +
            QByteArray::number(before.Inode) + ' ' + QByteArray::number(before.Size) + ' ' +
            (before.Hash.isEmpty() ? QByteArray("-") : before.Hash.toHex());
    if (!entry.Into.Path.isEmpty())
      text += ' ' + kIntoWord + ' ' + entry.Into.Text();
    else
      unnoted = unnoted || entry.Phase == EPhase::Held;
    text += '\n' + entry.Header.toUtf8() + '\n' + entry.Captions + '\n' + entry.Line + '\n';
  }
  QByteArray births;
  for (const SEntry& entry : pEntries)
    if (entry.Before.Exists && entry.Before.Born)
      births += (births.isEmpty() ? "" : " ") + QByteArray::number(entry.Id) + ' ' + BirthText(entry.Before);
  if (!births.isEmpty()) text += kBirthLine + '\n' + kBirthWord + "\n-\n" + births + '\n';
  if (unnoted && pRoom > 0) text += kRoomLine + '\n' + kRoomWord + "\n-\n" + QByteArray(pRoom, ' ') + '\n';
  return text;
}

bool HeldRecords::ReadJournal(const QByteArray& pText, QList<SEntry>& pEntries) {
  pEntries.clear();
  if (!pText.endsWith('\n')) return false;
  const QList<QByteArray> lines = pText.left(pText.size() - 1).split('\n');
  if (lines.value(0) != kJournalMark || (lines.size() - 1) % 4 != 0) return false;
  QList<SEntry> entries;
  QSet<quint64> ids;
  // The note the journal's room holds in force, and the entries it is for.
  SafeFile::SPublished roomNote;
  FIdRanges roomIds;
  // The birth times of noted files by their entries' ids, and the entries
  // that note a file, each with whether it has ended.
  QList<std::pair<quint64, SFileState>> births;
  QHash<quint64, bool> noting;
  for (qsizetype i = 1; i < lines.size(); i += 4) {
    const qsizetype wordsEnd = NthBlank(lines[i], kEntryWords);
    const QList<QByteArray> words = (wordsEnd < 0 ? lines[i] : lines[i].left(wordsEnd)).split(' ');
    SEntry entry;
    SFileState& before = entry.Before;
    quint64 exists = 0;
    quint64 size = 0;
    if (words.size() != kEntryWords || (words[0] != kEntryWord && words[0] != kEndedWord) ||
        !Number(words[1], entry.Id) || !PhaseOf(words[2], entry.Phase) || !Number(words[3], exists) ||
        exists > 1 || !Number(words[4], before.Device) || !Number(words[5], before.Inode) || !Number(words[6], size) ||
        size > quint64(1) << 40)
      return false;
    if (ids.contains(entry.Id)) return false;
    ids.insert(entry.Id);
    for (qsizetype part = i + 1; part < i + 4; ++part)
      if (lines[part].isEmpty() || !OneLine(lines[part])) return false;
    if (IsRoom(lines[i], lines[i + 1], lines[i + 2])) {
      if (!ReadRoom(lines[i + 1], lines[i + 3], roomNote, roomIds)) return false;
      continue;
    }
    if (IsBirths(lines[i], lines[i + 1], lines[i + 2])) {
      if (!ReadBirths(lines[i + 3], births)) return false;
      continue;
    }
    before.Exists = exists == 1;
    before.Size = static_cast<qint64>(size);
    if (words[7] != "-") {
      before.Hash = QByteArray::fromHex(words[7]);
      if (before.Hash.size() != 32 || before.Hash.toHex() != words[7]) return false;
    }
    // A Held entry notes nothing of the file; a Taking one the file the
    // record left; a Returning one the file, or that there was none.
    if (before.Exists == before.Hash.isEmpty()) return false;
    if (!before.Exists && !(before == SFileState())) return false;
    if (entry.Phase == EPhase::Held ? before.Exists : entry.Phase == EPhase::Taking && !before.Exists) return false;
    // The file noted as about to hold its item, kept in every phase; or
    // the room an earlier version kept in a held entry for that note,
    // whatever a note in the making left there.
    if (wordsEnd >= 0) {
      const QByteArray tail = lines[i].mid(wordsEnd + 1);
      const QByteArray word = tail.left(kIntoWord.size());
      QByteArray note = tail.mid(kIntoWord.size() + 1);
      if (tail.mid(kIntoWord.size(), 1) != " ") return false;
      if (word == kRoomWord) {
        if (entry.Phase != EPhase::Held || note.size() != kEntryRoomBytes) return false;
      } else if (word != kIntoWord) {
        return false;
      } else {
        // One written in place fills the held entry's room, blanks after it.
        if (note.size() == kEntryRoomBytes && note.endsWith(' ')) {
          if (entry.Phase != EPhase::Held) return false;
          while (note.endsWith(' ')) note.chop(1);
        }
        if (!SafeFile::SPublished::FromText(note, entry.Into)) return false;
      }
    }
    const QString header = QString::fromUtf8(lines[i + 1]);
    if (header.toUtf8() != lines[i + 1]) return false;
    entry.Header = header;
    entry.Captions = lines[i + 2];
    entry.Line = lines[i + 3];
    // An entry ended in place has gone.
    if (words[0] == kEntryWord) entries.append(entry);
    if (before.Exists) noting.insert(entry.Id, words[0] != kEntryWord);
  }
  // A birth time is only ever noted for a file an entry notes.
  for (const auto& [id, birth] : births) {
    if (!noting.contains(id)) return false;
    for (SEntry& entry : entries) {
      if (entry.Id != id) continue;
      entry.Before.Born = true;
      entry.Before.BirthSeconds = birth.BirthSeconds;
      entry.Before.BirthNanoseconds = birth.BirthNanoseconds;
    }
  }
  // The room's note, written in place after the entries', is the later.
  for (SEntry& entry : entries)
    if (InRanges(roomIds, entry.Id)) entry.Into = roomNote;
  pEntries = entries;
  return true;
}

QString HeldRecords::JournalFolder(const QString& pPath) {
  const QString path = CFileUtil::FullPath(pPath);
  return path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

int32_t HeldRecords::Add(const CLock& pLock, const QString& pPath, const SEntry& pEntry, quint64& pId) {
  return OwnJournal(pPath).Add(pLock, pEntry, pId);
}

HeldRecords::IJournal& HeldRecords::Own(const QString& pPath) { return OwnJournal(pPath); }

int32_t HeldRecords::NoteInto(const QString& pPath, const QList<quint64>& pIds, const SafeFile::SPublished& pInto) {
  return OwnJournal(pPath).Into(pIds, pInto);
}

int32_t HeldRecords::CLock::Acquire(const QString& pPath, int pTries) {
  mHeld = false;
  mNoted.clear();
  mReadOnly.clear();
  mPath = Beside(pPath, QStringLiteral(".Lock"));
  const QString& path = mPath;
  int32_t error = 0;
  // Made by one account, opened by every other of the store's group; the
  // lock needs no write access. When it cannot be opened for reading
  // either, the first failure says why (no lock file where the account
  // may not make it is no missing file).
  const QString before = PlatformError::Context();
  mFd = CDescriptor(SafeFile::OpenRegular(path, O_RDWR | O_CREAT, error));
  if (mFd.Get() < 0 && error == PlatformError::PathFileAccess) {
    const QString why = PlatformError::Context();
    int32_t readOnly = 0;
    mFd = CDescriptor(SafeFile::OpenRegular(path, O_RDONLY, readOnly));
    PlatformError::SetContext(mFd.Get() < 0 ? why : before);
    mReadOnly = why;
  }
  if (mFd.Get() < 0) return error;
  IAppClock& clock = CAppClock::Instance();
  for (int look = 0; look < pTries; ++look) {
    if (look > 0) clock.WaitUntilMs(clock.NowMs() + kLockPauseMs);
    if (::flock(mFd.Get(), LOCK_EX | LOCK_NB) == 0) {
      mHeld = true;
      return 0;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return PlatformError::SystemFailure(path, errno);
  }
  return 0;
}

int32_t HeldRecords::CLock::NoteChange(const QString& pStem) const {
  if (!mHeld) return PlatformError::SystemFailure(mPath, ENOLCK);
  if (mNoted == pStem) return 0;
  const QByteArray text = kChangeWord + pStem.toUtf8() + '\n';
  if (NotedChange() == pStem) {
    mNoted = pStem;
    return 0;
  }
  // An account that may only read the lock file takes no record: the
  // next holder of the lock could not find what it has on its way.
  if (!mReadOnly.isEmpty()) return PlatformError::FileFailure(PlatformError::PathFileAccess, mPath,
                                                              mReadOnly.mid(mReadOnly.lastIndexOf(QStringLiteral(": ")) + 2));
  const int fd = mFd.Get();
  if (::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size() || ::ftruncate(fd, text.size()) != 0 ||
      ::fdatasync(fd) != 0)
    return PlatformError::FileFailure(PlatformError::DeviceIO, mPath, PlatformError::SystemReason(errno));
  mNoted = pStem;
  return 0;
}

int32_t HeldRecords::CLock::ClearChange() const {
  if (!mHeld) return PlatformError::SystemFailure(mPath, ENOLCK);
  const int fd = mFd.Get();
  if (::ftruncate(fd, 0) != 0 || ::fdatasync(fd) != 0)
    return PlatformError::FileFailure(PlatformError::DeviceIO, mPath, PlatformError::SystemReason(errno));
  mNoted.clear();
  return 0;
}

QString HeldRecords::CLock::NotedChange() const {
  QByteArray text(kChangeWord.size() + kStemLimit + 2, Qt::Uninitialized);
  const ssize_t got = ::pread(mFd.Get(), text.data(), size_t(text.size()), 0);
  if (got <= 0) return QString();
  text.truncate(got);
  if (!text.startsWith(kChangeWord) || !text.endsWith('\n')) return QString();
  const QByteArray stem = text.mid(kChangeWord.size(), text.size() - kChangeWord.size() - 1);
  return ValidStem(stem) ? QString::fromLatin1(stem) : QString();
}

bool HeldRecords::AnyJournal(const QString& pPath) {
  const QFileInfo prefix(JournalPrefix(pPath));
  int32_t error = 0;
  const CDescriptor folder(SafeFile::OpenFolder(prefix.path(), error));
  if (folder.Get() < 0) return false;
  const QByteArray start = QFile::encodeName(prefix.fileName());
  bool any = false;
  // The whole folder: this look comes at a start only.
  FolderWalk::Walk(folder.Get(), "owner files", INT_MAX, [&](const char* pName, unsigned char pType) {
    QByteArray stem;
    quint64 pid = 0;
    any = JournalName(pName, pType, start, stem) &&
          (QByteArray(pName).endsWith(kOwnerSuffix) || ProcessIn(stem, pid) >= 0);
    return !any;
  });
  return any;
}

HeldRecords::CAbandoned::CAbandoned(QString pJournal, QString pOwner, QString pStem, CDescriptor pOwnerFd,
                                    QList<SEntry> pEntries)
    : mJournal(std::move(pJournal)),
      mOwner(std::move(pOwner)),
      mStem(std::move(pStem)),
      mOwnerFd(std::move(pOwnerFd)),
      mEntries(std::move(pEntries)),
      mWritten(mEntries) {}

bool HeldRecords::CAbandoned::OnItsWay(quint64 pId) const {
  if (mWriteFailed) return true;
  for (const SEntry& entry : mWritten)
    if (entry.Id == pId) return entry.Phase != EPhase::Held;
  return false;
}

int32_t HeldRecords::CAbandoned::Mark(const CLock& pLock, quint64 pId, EPhase pPhase, const SFileState& pBefore) {
  QList<SEntry> entries = mEntries;
  if (!SetPhase(entries, pId, pPhase, pBefore)) return 0;
  if (pPhase != EPhase::Held)
    if (const int32_t error = pLock.NoteChange(mStem)) return error;
  mEntries = entries;
  return Write();
}

int32_t HeldRecords::CAbandoned::Drop(quint64 pId) {
  return DropEntry(mEntries, pId) ? Write() : 0;
}

int32_t HeldRecords::CAbandoned::Write() {
  AtJournalWrite(false, false);
  const int32_t error = WriteJournal(mJournal, mOwner, mEntries);
  AtJournalWrite(false, true);
  mWriteFailed = error != 0;
  if (!mWriteFailed) mWritten = mEntries;
  return error;
}

int32_t HeldRecords::ForEachAbandoned(const CLock& pLock, const QString& pPath,
                                      const std::function<int32_t(CAbandoned&)>& pEach, SLook& pLook) {
  if (!pLock.Held()) return PlatformError::PathFileAccess;
  int32_t error = 0;
  const CDescriptor folder(SafeFile::OpenFolder(QFileInfo(JournalPrefix(pPath)).path(), error));
  if (folder.Get() < 0) return 0;
  CLook look(pPath, folder.Get(), pEach, pLook);
  // A file the walk could not open, or a record that stays held, leaves
  // no reason behind for a later failure to name; a failure that ends the
  // walk keeps its own.
  const QString context = PlatformError::Context();
  // The journal whose change of the file came last first: only it may
  // have a record on its way. Where this program's own journal could not
  // yet say what its change did, it is written first: nothing else may
  // change the file before.
  const QByteArray noted = pLock.NotedChange().toLatin1();
  error = OwnJournal(pPath).Finish(QString::fromLatin1(noted));
  if (error != 0) return error;
  if (!noted.isEmpty()) {
    error = look.Journal(noted, true);
    if (error != 0) return error;
    PlatformError::SetContext(context);
    if (!pLook.Unfinished.isEmpty()) return 0;
  }
  // The other names, a piece of the folder's listing each look, going on
  // where the last look stopped.
  QSet<QByteArray> looked{noted};
  FolderWalk::Walk(folder.Get(), "held records", FolderWalk::kNamesAWalk, [&](const char* pName, unsigned char pType) {
    QByteArray stem;
    if (!JournalName(pName, pType, look.Prefix(), stem) || looked.contains(stem)) return true;
    looked.insert(stem);
    error = look.Journal(stem, false);
    if (error != 0) return false;
    PlatformError::SetContext(context);
    return looked.size() <= kNamesALook;
  });
  return error;
}

HeldRecords::FOwnerHook HeldRecords::SetOwnerHook(FOwnerHook pHook) {
  return std::exchange(OwnerHook(), std::move(pHook));
}

HeldRecords::FJournalHook HeldRecords::SetJournalHook(FJournalHook pHook) {
  return std::exchange(JournalHook(), std::move(pHook));
}
