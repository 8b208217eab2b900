#pragma once
#include <cstdint>
#include <functional>
#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/Descriptor.h"

// What the programs that take from one "SampleInfo.Txt" share beside it in
// the exchange folder: the lock every take and give-back holds while it
// reads, checks and replaces the file, and the records each program holds
// that have left the file while no item holds them yet.
//
// The lock is ".SampleInfo.Lock", an advisory whole-file lock (flock) that
// the system drops when its holder ends, killed or not.
//
// Each program that holds records keeps them in a journal of its own,
// ".SampleInfo.Held.<host>-<pid>-<random>", replaced whole at every change
// (a let-go that cannot replace it, where no file can be made in the
// folder, overwrites it in place: a crash in the middle of that leaves a
// journal that is set aside as damaged, its records not given back),
// beside an empty owner file of the same name and ".Owner" that the
// program holds locked as long as it lives: a journal whose owner file can
// be locked belongs to a program that ended. Both are made while the
// program holds the file's lock, and every other program changes journals
// and owner files it finds only while it holds that lock, so that nobody
// finds an owner file unlocked before its program locked it. A living
// program lets go of its own records without the file's lock: its owner
// file's lock keeps every other program away from its journal.
//
// A journal is never larger than kJournalLimit, and an owner file holds
// nothing: one that is larger, or no regular file, or no journal, is no
// file a program wrote. The first program that finds it after its owner
// ended sets it aside, without reading more of it, under the name
// ".SampleInfo.Damaged.<host>-<pid>-<random>" (its owner file beside it),
// for the store's administrator to look at; no later take looks at it
// again. A journal this account may not read stays where it is.
//
// A journal entry's phase says what the file held when its record was last
// on its way in or out: a take or give-back notes the file as it found it
// before it changes the file, so that after a crash at any step the file
// tells whether that change was made.
namespace HeldRecords {
// The file as a change found it: whether it was there, which file it was,
// and its size and SHA-256. Another program only ever appends to the file
// or gives the name a file while none has it, so a file that is still the
// one noted, its content starting with what was noted, was not changed.
struct SFileState {
  bool Exists = false;
  quint64 Device = 0;
  quint64 Inode = 0;
  qint64 Size = 0;
  QByteArray Hash;
  bool operator==(const SFileState&) const = default;
};
// pBytes: the file's content as just read (nothing when pExists is false).
SFileState StateOf(const QString& pPath, const QByteArray& pBytes, bool pExists);
// Whether the file at pPath is still the one pState noted, perhaps with
// lines appended since.
bool Unchanged(const QString& pPath, const SFileState& pState);

enum class EPhase { Taking, Held, Returning };

// A record held: its section's header, caption line and record line as the
// file held them, and what was last on its way (Taking: the file noted
// before the record left it; Returning: before it went back).
struct SEntry {
  quint64 Id = 0;
  EPhase Phase = EPhase::Held;
  SFileState Before;
  QString Header;
  QByteArray Captions;
  QByteArray Line;
  bool operator==(const SEntry&) const = default;
};

// The most a journal holds: a few records, each a line of the file.
constexpr qint64 kJournalLimit = qint64(1) << 20;

// A journal's content, and the journal read back: false for what no
// program wrote.
QByteArray JournalText(const QList<SEntry>& pEntries);
bool ReadJournal(const QByteArray& pText, QList<SEntry>& pEntries);

// Where a journal's changes go.
class IJournal {
 public:
  virtual ~IJournal() = default;
  // The entry pId in phase pPhase (pBefore for Taking and Returning): 0 or
  // the error number.
  virtual int32_t Mark(quint64 pId, EPhase pPhase, const SFileState& pBefore) = 0;
  // The entry pId goes: its record is in an item, or back in the file.
  virtual int32_t Drop(quint64 pId) = 0;
};

// This program's journal beside pPath (one for each file it takes from).
// Add notes a record about to leave the file in phase Taking, as pId.
int32_t Add(const QString& pPath, const SEntry& pEntry, quint64& pId);
IJournal& Own(const QString& pPath);

// The lock of the file at pPath, held from a successful Acquire until it
// goes.
class CLock {
 public:
  // Waits briefly (pTries looks, a few milliseconds apart on the
  // application clock) while another program holds it. 0 with Held() false
  // when it stays held; the error number when it cannot be opened.
  // A lock file that cannot be opened is named with the system's reason,
  // as the first open found it ("Permission denied" where the account may
  // not make it, a symbolic link planted in its place).
  int32_t Acquire(const QString& pPath, int pTries);
  bool Held() const { return mHeld; }
  // The lock file's path (after Acquire).
  const QString& Path() const { return mPath; }

 private:
  QString mPath;
  CDescriptor mFd;
  bool mHeld = false;
};

// Whether any owner file lies beside pPath: a look that changes nothing,
// for a program that gives back only when there may be something to give.
bool AnyOwnerFile(const QString& pPath);

// The journals beside pPath whose programs have ended, each as an
// IJournal of its own with its entries, locked against every other
// recovery while it lasts; the journal and its owner file go once its
// last entry has.
class CAbandoned : public IJournal {
 public:
  CAbandoned(QString pJournal, QString pOwner, CDescriptor pOwnerFd, QList<SEntry> pEntries);
  const QString& Name() const { return mJournal; }
  const QList<SEntry>& Entries() const { return mEntries; }
  // Whether the journal on disk may note the entry pId on its way in or
  // out of the file: its last change did, or could not be written.
  bool OnItsWay(quint64 pId) const;
  int32_t Mark(quint64 pId, EPhase pPhase, const SFileState& pBefore) override;
  int32_t Drop(quint64 pId) override;

 private:
  int32_t Write();
  QString mJournal;
  QString mOwner;
  CDescriptor mOwnerFd;
  QList<SEntry> mEntries;
  // The entries as the journal on disk holds them, as far as known.
  QList<SEntry> mWritten;
  bool mWriteFailed = false;
};
// Calls pEach for every abandoned journal beside pPath, while this
// program holds pLock, the file's lock (75 when it does not): owner files
// left without a journal go, journals without entries go, and what no
// program wrote is set aside. pEach's error ends the walk and is the
// answer.
int32_t ForEachAbandoned(const CLock& pLock, const QString& pPath,
                         const std::function<int32_t(CAbandoned&)>& pEach);

// Called while a program makes its owner file, between making it and
// locking it, for tests that let another program look in between.
// Installs pHook (empty: none) and gives back the one it replaces.
using FOwnerHook = std::function<void()>;
FOwnerHook SetOwnerHook(FOwnerHook pHook);
}  // namespace HeldRecords
