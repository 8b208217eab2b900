#pragma once
#include <cstdint>
#include <functional>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>

#include "platform/Descriptor.h"
#include "platform/SafeFile.h"

// What the programs that take from one "SampleInfo.Txt" share beside it
// in the exchange folder: the lock every take and give-back holds while it
// reads, checks and replaces the file, and the records each program holds
// that have left the file while no file on disk holds their items yet.
//
// The lock is ".SampleInfo.Lock", an advisory whole-file lock (flock) that
// the system drops when its holder ends, killed or not. The lock file also
// names the journal whose change of the file came last (NoteChange): a
// program that changes the file notes its journal there before the change,
// so that the next holder of the lock finds what may be on its way in or
// out of the file without reading every journal beside it.
//
// Each program that holds records keeps them in a journal of its own,
// ".SampleInfo.Held.<host>-<pid>-<random>", replaced whole at every change,
// beside an empty owner file of the same name and ".Owner" that the
// program holds locked as long as it lives: a journal whose owner file can
// be locked belongs to a program that ended. Only their program writes
// them: another account of the store's group reads them, and may not
// write them nor link them under another name (the system lets an account
// link only a file it owns or may write), so that no member makes another
// program's owner file stand for a journal of hers. Both are made while the
// program holds the file's lock, and every other program changes journals
// and owner files it finds only while it holds that lock, so that nobody
// finds an owner file unlocked before its program locked it. A living
// program lets go of its own records without the file's lock: its owner
// file's lock keeps every other program away from its journal. A let-go
// that cannot replace the journal, where no file can be made in the folder,
// marks the entries it drops as ended in place, a word each ("entry" becomes
// "ended"), so that every other entry stays readable at every instant.
// While it holds a held record whose item no file is noted for, a journal
// keeps one room at its end for the note of the file about to hold items
// (Into), which a program that cannot replace its journal writes there in
// place with the ids of the entries it is for (a batch's, all noting the
// same file): the note first, into the room, then the room's word ("room"
// becomes "into"), so that the note counts only once whole. The room is as
// long as such a note needs (a file of the store, or the longest note the
// journal made), so that a batch's journal costs little more to write than
// one without it; it is written as an ended entry, which a program of an
// earlier version skips, and gives way to records where a journal would
// pass its limit. A journal an earlier version wrote, whose held entries
// each kept a room of their own, still reads. The birth times of the files
// the entries on their way noted (SFileState) are an ended entry of their
// own as well, which an earlier version skips, reading the rest as it did.
// A recovery writes the journals of ended programs only by replacing or
// removing them, which the folder allows, never in place.
//
// A journal without its owner file (a clean-up of empty files removed it,
// or it was renamed away) has no lock to tell whether its program lives:
// its name does, "<host>-<process>-<random>", where the host is this one
// and no process of that number is (a process of that number may be
// another program's now, and another host's cannot be asked). What its
// program held goes back once it has ended; else its records stay, and a
// look names them, as it does the ones it gives back. It never holds a
// take back, a record on its way or not: any member can write a journal
// without an owner file and name it in the lock file.
//
// A journal is never larger than kJournalLimit, and an owner file holds
// nothing: one that is larger, or no regular file, or no journal, is no
// file a program wrote. The first program that finds it after its owner
// ended moves it aside, without reading more of it, into the folder
// ".SampleInfo.Damaged" beside the file (its owner file with it, or
// neither), for the store's administrator to look at; no later take lists
// it again. Whichever member's program makes that folder, it is the
// store's group's as the folder beside it is, so that every member's
// program moves files into it; one an earlier version made with its
// maker's umask is given the group's access by its maker's program, and
// where another member's set-aside into it fails, the failure names the
// folder's mode. So does it with a journal that is a
// program's by its name and its owner file but whose text it cannot read
// (damaged on the disk), which it names as such, not as a file no program
// wrote: no program can give back the records it holds, which stay in it
// for the administrator to put back by hand. A journal this account may
// not read stays where it is.
//
// A journal entry's phase says what the file held when its record was last
// on its way in or out: a take or give-back notes the file as it found it
// before it changes the file, so that after a crash at any step the file
// tells whether that change was made. Only a program that holds the lock
// notes a record on its way, and it names its journal in the lock file
// first; a holder of the lock that finds the journal the lock file names
// with a record on its way, its owner file still locked, waits: the
// program that noted it has ended or is ending (the system may free its
// lock on the file before the one on its owner file), and the file tells
// whether its change was made only until another change is made. A take
// notes a record on its way out only where its journal keeps it once it
// is held: else it fails with the reason, the record still in the file.
// A program whose journal could not note its record held once it had left
// the file writes it again at its next look, before anything else, and
// that look fails with the reason where it still cannot. Meanwhile its
// journal notes the take as on its way out, with the file as the take
// found it, but no other program waits on it: the take names no journal
// in the lock file any more (ClearChange: the lock file emptied in place,
// where the journal needed a file made anew). That note reads as a take
// made after whatever change of the file comes next: the file no longer
// begins as noted, or, where the take would leave it beginning so too, it
// is another file. Only a record of the very same line given back into
// the taken one's place puts the file back as noted: should this program
// end before it writes its journal then, the record it took is lost. A
// change that may not have been made, and a give-back (which a take of
// the record given back would undo as the file tells it), still hold
// every other program back while their journal cannot say how they ended.
//
// A held entry may also name the file that is about to hold its record's
// item with points (Into): the program notes it before it writes that file
// and lets go of the entry once the file is written, so that after a crash
// between the two the file says whether the item is there, and a record
// whose item a file holds is not given back.
namespace HeldRecords {
// The file as a change found it: whether it was there, and its size and
// SHA-256; also which file it was (device and inode, and its birth time
// where its file system keeps one), which decides only where what the
// file holds cannot.
//
// Whether a change noted so was made is read from what the file holds
// now, not from which file it is: a store mounted again under another
// device number, moved, or restored from a copy holds the same bytes in
// other files. Another program only ever appends to the file, or gives
// the name a file while none has it, so a file that no longer begins with
// what was noted was changed, and one that does was not, unless it would
// begin so with the change made too. That is so where every line from the
// record's place to the end of the file is the record's own line (the
// record the file's last line, or a standard repeated to its end): a take
// not made reads as one made after which a writer appended the same line,
// and a give-back made as one not made after which a writer appended it.
// A take that removed the file (its last record) is one too: every file a
// writer makes anew begins as the file it removed did without the record.
// Record lines carry no id that tells two such lines apart. There the
// file's identity decides (Replaced): the very file noted (the same inode,
// also under a device number given anew) was never replaced, so the
// change, which always replaces or removes the file, was not made; another
// file on the same device was made by it. A file made after the noted one
// was removed often gets its freed inode number again, so where both
// birth times are known (the note's and the file's: a store mounted again
// keeps them) they must be the same too; a note without one (an earlier
// version wrote it) or a file system without birth times has the inode
// alone to tell. On another device (a store copied elsewhere) nothing
// tells, and the reading that needs fewer bytes appended is taken: a take
// not made, a give-back made. So a store copied onto its own device, or a
// writer that appends that very line to a store copied elsewhere, between
// a kill and the next start, can leave such a line in the file once too
// often or once too few.
struct SFileState {
  bool Exists = false;
  quint64 Device = 0;
  quint64 Inode = 0;
  qint64 Size = 0;
  QByteArray Hash;
  // The file's birth time (statx's), seconds and nanoseconds since the
  // epoch, where Born says that it is known.
  bool Born = false;
  qint64 BirthSeconds = 0;
  quint32 BirthNanoseconds = 0;
  bool operator==(const SFileState&) const = default;
};
// pBytes: the file's content as just read (nothing when pExists is false).
SFileState StateOf(const QString& pPath, const QByteArray& pBytes, bool pExists);
// Whether a file's content pBytes begins with what pState noted of a file
// that was there: the file as noted, perhaps with lines appended since.
bool BeginsAs(const QByteArray& pBytes, const SFileState& pState);
// For a file at pPath whose content reads alike whether a change was made
// or not: whether it is another file than the one pState noted (see
// above); pElse where nothing tells.
bool Replaced(const QString& pPath, const SFileState& pState, bool pElse);

enum class EPhase { Taking, Held, Returning };

// A record held: its section's header, caption line and record line as the
// file held them, and what was last on its way (Taking: the file noted
// before the record left it; Returning: before it went back). Into: the
// file noted as about to hold the record's item with points (a Held
// entry's; no path: none).
struct SEntry {
  quint64 Id = 0;
  EPhase Phase = EPhase::Held;
  SFileState Before;
  QString Header;
  QByteArray Captions;
  QByteArray Line;
  SafeFile::SPublished Into = {};
  bool operator==(const SEntry&) const = default;
};

// The most a journal holds: records of the file, each a line (some 9,000
// of five columns).
constexpr qint64 kJournalLimit = qint64(1) << 20;

// A journal's content, with pRoom bytes of room for a note where an entry
// is held without one (0: none), and the journal read back: false for what
// no program wrote. Entries ended in place are read as gone; a note written
// in place counts once its word says "into". Every journal a program
// writes, in every phase, reads back as it was written, and so does one
// an older program wrote (without room for a note, or with a room in each
// held entry).
QByteArray JournalText(const QList<SEntry>& pEntries, qsizetype pRoom = 0);
bool ReadJournal(const QByteArray& pText, QList<SEntry>& pEntries);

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
  // Names the journal pStem (its name after ".SampleInfo.Held.") in the
  // lock file as the one whose change of the file comes now, on the disk
  // before the change is noted: 0, or the error number naming the lock
  // file (one this account may only read cannot name it).
  int32_t NoteChange(const QString& pStem) const;
  // Names no journal in the lock file any more: for a take that has made
  // its change of the file but whose journal could not then note its
  // record held, so that no other program waits on it (see above). 0, or
  // the error number naming the lock file.
  int32_t ClearChange() const;
  // The journal the lock file names (empty: none, or no name a program
  // wrote).
  QString NotedChange() const;

 private:
  QString mPath;
  CDescriptor mFd;
  bool mHeld = false;
  // Why the lock file could not be opened for writing (empty: it was).
  QString mReadOnly;
  mutable QString mNoted;
};

// Where a journal's changes go.
class IJournal {
 public:
  virtual ~IJournal() = default;
  // The entry pId in phase pPhase (pBefore for Taking and Returning),
  // while this program holds pLock: 0 or the error number.
  virtual int32_t Mark(const CLock& pLock, quint64 pId, EPhase pPhase, const SFileState& pBefore) = 0;
  // The entry pId goes: its record is in an item, or back in the file.
  virtual int32_t Drop(quint64 pId) = 0;
};

// This program's journal beside pPath (one for each file it takes from).
// Add notes a record about to leave the file in phase Taking, as pId,
// while this program holds pLock.
int32_t Add(const CLock& pLock, const QString& pPath, const SEntry& pEntry, quint64& pId);
IJournal& Own(const QString& pPath);
// Notes pInto as the file about to hold the items of the entries pIds of
// this program's journal beside pPath, before that file is written, found
// from the journal's folder too (SPublished::KeptIn): 0 or the error
// number of a journal that could not be written.
int32_t NoteInto(const QString& pPath, const QList<quint64>& pIds, const SafeFile::SPublished& pInto);

// The folder of the journals beside pPath, as pPath names it: absolute,
// a ".." in it kept for the system to walk.
QString JournalFolder(const QString& pPath);

// Whether any owner file, or a journal of a name a program makes, lies
// beside pPath: a look that changes nothing, for a program that gives back
// only when there may be something to give.
bool AnyJournal(const QString& pPath);

// The journals beside pPath whose programs have ended, each as an
// IJournal of its own with its entries, locked against every other
// recovery while it lasts; the journal and its owner file go once its
// last entry has.
class CAbandoned : public IJournal {
 public:
  // pStem: the journal's name after its prefix.
  CAbandoned(QString pJournal, QString pOwner, QString pStem, CDescriptor pOwnerFd, QList<SEntry> pEntries);
  const QString& Name() const { return mJournal; }
  const QList<SEntry>& Entries() const { return mEntries; }
  // Whether the journal on disk may note the entry pId on its way in or
  // out of the file: its last change did, or could not be written.
  bool OnItsWay(quint64 pId) const;
  int32_t Mark(const CLock& pLock, quint64 pId, EPhase pPhase, const SFileState& pBefore) override;
  int32_t Drop(quint64 pId) override;

 private:
  int32_t Write();
  QString mJournal;
  QString mOwner;
  QString mStem;
  CDescriptor mOwnerFd;
  QList<SEntry> mEntries;
  // The entries as the journal on disk holds them, as far as known.
  QList<SEntry> mWritten;
  bool mWriteFailed = false;
};

// What one look at the journals beside the file found.
struct SLook {
  // The journal the lock file names notes a record on its way while its
  // program still holds its owner file: the file may not change yet.
  QString Unfinished;
  // The files no program wrote moved aside, where they went.
  QStringList SetAside;
  // The journals of held records whose text could not be read, a
  // program's by their names and owner files, moved aside with their owner
  // files: where they went.
  QStringList Unreadable;
  // The files no program wrote that stay beside the file, a journal's and
  // its owner file's together, each "<file>, <file>: <reason>", and the
  // folder they could not be moved into.
  QStringList NotSetAside;
  QString AsideFolder;
  // The journals without their owner files, each with the lines of the
  // records it holds: Ended where its program has ended and they go back,
  // else they stay.
  struct SOwnerless {
    QString Journal;
    QList<QByteArray> Records;
    bool Ended = false;
  };
  QList<SOwnerless> Ownerless;
};
// Calls pEach for abandoned journals beside pPath, while this program
// holds pLock, the file's lock (75 when it does not): first the journal the
// lock file names, then at most a few dozen of the other journals beside
// the file, found among a few hundred names of the folder's listing
// from where the last look of this program stopped (FolderWalk.h), so that
// what lies beside the file costs one look little whatever its number, and
// a few looks see every name. Owner files left without a journal go,
// journals without entries go, what no program wrote is set aside, and
// journals without owner files are named.
// pEach's error ends the walk and is the answer.
int32_t ForEachAbandoned(const CLock& pLock, const QString& pPath, const std::function<int32_t(CAbandoned&)>& pEach,
                         SLook& pLook);

// Called while a program makes its owner file, between making it and
// locking it, for tests that let another program look in between.
// Installs pHook (empty: none) and gives back the one it replaces.
using FOwnerHook = std::function<void()>;
FOwnerHook SetOwnerHook(FOwnerHook pHook);

// Called right before and right after each write of a journal (pAfter):
// of this program's own (pOwn), a replace or a word written in place, or of
// an ended program's by a recovery, for tests that end a program between
// two writes.
using FJournalHook = std::function<void(bool pOwn, bool pAfter)>;
FJournalHook SetJournalHook(FJournalHook pHook);
}  // namespace HeldRecords
