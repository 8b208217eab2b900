#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <QByteArray>
#include <QString>

// File writes and moves that a crash, a second process or a planted link
// cannot turn into a half-written file or a write somewhere else. Every
// call answers 0 or a classic file error number: 52 no name, a folder
// named or a name too long, 76 a folder of the path is missing (or a file
// in its place), 75 no access or a symbolic link that is refused, 57 a
// failed write or a full disk, 58 a name that Create or Move finds taken;
// a failure the system answered is numbered as PlatformError::OfErrno
// says. A failure names the file and why in the error context: "<file>:
// <reason>", or "<file>: <name>: <reason>" for a folder or link on the
// path that failed.
//
// A write follows a symbolic link on its path, in place of a folder before
// the file's name too, only when no other account can have planted it: one
// of the saving account's own (or root's), or one in a folder that no
// account but the link's own (or the saving account, or root) can write,
// such as a link the store's administrator left in a folder only the
// administrator writes; every link of a chain of them so. Another is
// refused with 75 and the context "<path>: <reason>" for a link that is
// the path's own last name, else "<path>: <link>: <reason>" naming the
// link refused on the way. The path is walked folder by folder as the
// kernel walks it (".." after a link leads up from where the link led; a
// trailing "/" names a folder, never a file), each folder opened from the
// one before, and the write happens in the folder so opened: a link put
// in a folder's place after that is never followed.
//
// Whole files are written to a temporary file ".tavrix-save-<random>" in
// the target's folder, which the writer holds locked until it is renamed
// into place. A save killed half-way leaves its temporary behind; the next
// save into that folder removes it. Each save looks at a few hundred of
// the folder's names at most (FolderWalk.h), going on where the last one
// stopped, so that a folder others filled with many thousand names costs
// a save no more than a small one: in such a folder one of the next few
// saves removes it (RemoveStaleTemporaries removes all at once).
//
// Every name these calls give, take away or make (a file written into
// place, moved, removed or created, a folder made) reaches the disk before
// the call answers: its folder is synced (SyncFolder), as a database syncs
// the folder of its journal, so that after a power failure a step that
// came later and relied on the name (a journal's note, a crash copy's
// session) never finds the old name back or the new one gone. A change
// is made once its name is, whatever its folder's sync then answers: a
// call whose name changed answers as a change made, and its caller goes on
// from what the disk holds now. A sync that fails after it is reported
// (SetUnsyncedReport) as what it is, a change made that a power cut may
// undo, never answered as a change not made.
namespace SafeFile {
// Whether a symbolic link in the file's place is written through (a file
// the user chose, whose link may be intended), as far as the rule above
// allows, or refused (files inside the record store, where a planted link
// would carry a write out of the store).
enum class ELinks { Follow, Refuse };
// Who may read the file. A Shared one: a new file as the umask allows. A
// Private one (the user list): never others, and its group reads it at
// most. A folder with the set-group-id bit is shared with its group (a
// store several accounts use): a new file there gives the group what the
// folder gives it, only reading for a Private one. A rewritten file keeps
// its group and its reading and writing bits (never execute or set-id
// bits), a Private one without others' access or its group's write.
// An OwnerWrites one is read as a Shared one is, but written by its owner
// only, new or rewritten: neither its group nor others may write it, nor
// link it under another name (the system lets an account link only a file
// it owns or may write): a file only its own program writes, which another
// account may replace or remove as far as the folder lets it.
enum class EAccess { Shared, Private, OwnerWrites };

// Replaces pPath with pBytes whole or not at all: the bytes go to a new
// temporary file beside it, reach the disk, and the temporary file is
// renamed over pPath. A refused link stays as it is.
int32_t Replace(const QString& pPath, const QByteArray& pBytes, ELinks pLinks, EAccess pAccess);

// Which file a name gives: its device and inode.
struct SFileId {
  quint64 Device = 0;
  quint64 Inode = 0;
  bool operator==(const SFileId&) const = default;
};
// Replace, and pWritten learns which file the path names once it is
// replaced, for a later WriteInPlace.
int32_t Replace(const QString& pPath, const QByteArray& pBytes, ELinks pLinks, EAccess pAccess, SFileId& pWritten);

// Writes pBytes at pOffset into the file at pPath, in place, and makes
// them reach the disk: for a change that one small write makes whole (a
// few bytes inside one block, which a crash either made or did not), where
// no file can be made beside the file to replace it (a folder the account
// may no longer write, a full disk). Only into the regular file pFile
// names, opened as OpenRegular opens it (no symbolic link followed in its
// place); another there fails with 75 and stays as it is. 0, or the error
// number (57 for a write that failed), the context naming the file and
// why.
int32_t WriteInPlace(const QString& pPath, qint64 pOffset, const QByteArray& pBytes, const SFileId& pFile);

// What a write is about to make visible under a name: the file at Path,
// which will then hold Size bytes, the last of them (kTailBytes, or all of
// a shorter file) hashing to Tail (SHA-256). A note of it, made before the
// write, tells after a crash whether the write happened (StillHolds), by
// what the file holds: never by which file it is, since a store mounted
// again, moved or restored from a copy holds the same bytes in other files
// under other device and inode numbers, at another path.
struct SPublished {
  QString Path;
  qint64 Size = 0;
  QByteArray Tail;
  // The path from the folder the note is kept in ("../../System/Temp/x.res"
  // from a store's "Data/Exchange"; empty: none), which finds the file from
  // that folder wherever the folder is named later: in a store moved,
  // copied or mounted elsewhere, the same store's file.
  QString Relative;
  // Sets Relative for a note kept in the folder pFolder (absolute): the
  // part of Path below the folders the two paths share, after a ".." for
  // each of pFolder's names below them, all taken as written, so that a
  // link or ".." on the way to both stays for the system to walk. None
  // where one of those names of pFolder is "..", or for a path longer than
  // kPathLimit.
  void KeptIn(const QString& pFolder);
  // The file Relative names from the folder pFolder (absolute), the note's
  // folder as named now: pFolder without as many of its last names as
  // Relative begins with "..", then the rest. Empty where Relative is
  // empty, or those names of pFolder are not all plain names.
  QString FoundFrom(const QString& pFolder) const;
  // One line of text, and back: false for a text no SPublished gave. A
  // note in the text of an earlier version (which named the file by its
  // device and inode numbers too, and had no Relative) is read as well.
  // A note whose paths are within kPathLimit, as every one read is, has a
  // text of kTextLimit bytes at most.
  QByteArray Text() const;
  static bool FromText(const QByteArray& pText, SPublished& pPublished);
  bool operator==(const SPublished&) const = default;
};
constexpr qsizetype kTailBytes = 4096;
// The longest path a note keeps, in bytes of UTF-8, and so its longest
// text: the size (at most 2^50, 16 digits), the tail's 64 hexadecimal
// digits and both paths in hexadecimal, a blank between each two.
constexpr qsizetype kPathLimit = 1024;
constexpr qsizetype kTextLimit = 16 + 1 + 64 + 1 + 2 * kPathLimit + 1 + 2 * kPathLimit;

// While one lives, every whole-file write of this thread (Replace, Create
// and the others) tells its watch, right before the written file takes its
// name, what it publishes; so does every append a writer reports through
// Publishing. The watch is for a caller that must note where its data goes
// before it is there, as a database notes its intent in a journal first.
// Watches nest: the innermost one is told.
using FWatch = std::function<void(const SPublished& pPublished)>;
class CPublishWatch {
 public:
  explicit CPublishWatch(FWatch pWatch);
  ~CPublishWatch();
  CPublishWatch(const CPublishWatch&) = delete;
  CPublishWatch& operator=(const CPublishWatch&) = delete;

 private:
  FWatch mWatch;
  CPublishWatch* mOuter;
};
// Tells the watch (when one lives) that the file open as pFd, named pPath,
// is about to hold pSize bytes (-1: as many as it holds now), the last
// pTail of them given here (they are not yet written: the rest of the tail
// is read from the file).
void Publishing(const QString& pPath, int pFd, qint64 pSize, const QByteArray& pTail);

// Whether a file holds what pPublished noted, at least its size with the
// noted tail at that size: the file its Relative finds from pFolder (the
// folder the note is kept in, as named now: see FoundFrom), which decides
// wherever a regular file is there, else the one at its Path (asked only
// where the first finds nothing, so that a place a moved store has left
// has no say over the store's own file); at the name itself or, where the
// file was kept under another name beside it, under one of its kept names
// (KeptCopies.h), each looked at once, in a folder of thousands of names
// too. What the files hold decides, not which files they are. Unknown
// where a file that may hold it (a regular file under such a name, at
// least as long) or its folder cannot be read: the error context names the
// file and why.
enum class EHolds { Yes, No, Unknown };
EHolds StillHolds(const SPublished& pPublished, const QString& pFolder = QString());

// The bytes of a whole-file write given piece by piece, so that a large
// text need not be held whole in memory: the producer hands each piece to
// pPut in turn and answers 0, or the error number that ends the write.
// pPut answers false once a piece could not be written; the producer may
// stop then, and the write fails with 57 whatever it answers.
using FPut = std::function<bool(const char* pData, qsizetype pSize)>;
using FProduce = std::function<int32_t(const FPut& pPut)>;

// The producer of bytes that are whole already, in one piece; pBytes
// must outlive it.
FProduce WholeBytes(const QByteArray& pBytes);

// Replace with the bytes pProduce gives. A producer that fails (its error
// number, or an exception, which goes on to the caller) or a piece that
// cannot be written (57) leaves pPath as it was and no temporary behind.
int32_t ReplaceInPieces(const QString& pPath, const FProduce& pProduce, ELinks pLinks, EAccess pAccess);

// Asked right before a replacing rename: false keeps the file as it is.
using FStill = std::function<bool()>;

// Replace, but only while pStill answers true. It is asked once the bytes
// have reached the disk, right before the rename, so that what it checks
// of the file (that it still holds what the caller read) holds up to the
// moment the file is replaced, as nearly as a file system without a
// compare-and-rename allows. When it answers false the temporary goes and
// the file stays: 0 with pReplaced false.
int32_t ReplaceIf(const QString& pPath, const QByteArray& pBytes, ELinks pLinks, EAccess pAccess, const FStill& pStill,
                  bool& pReplaced);

// Whether Replace could write pPath, before anything is made to write:
// the path walked as Replace walks it, and the folder the file goes to one
// the account may write. 0, or the failure Replace would answer for it.
int32_t CheckReplace(const QString& pPath, ELinks pLinks);

// Writes pBytes whole as the new file pPath, never in place of anything:
// 58 when the name is taken (a file, a folder, or a symbolic link, also
// one that leads nowhere), which then stays as it is. Two processes that
// create the same name at once: one gets it, the other 58.
int32_t Create(const QString& pPath, const QByteArray& pBytes, EAccess pAccess);

// Gives the file at pFrom the name pTo, never in place of anything, in one
// step of the file system or not at all: never by a copy, so that no file
// is moved to another file system. A symbolic link at either name is not
// followed: one at pFrom moves as the link it is, and one at pTo, also one
// that leads nowhere or was made the moment before the move, is a taken
// name. A folder on the way to either is walked as a write walks it (a
// link in its place followed only as the rule above allows). 0; 58 when
// pTo is taken (a file, a folder or a link), 53 when nothing is at pFrom,
// 75 for a pTo on another file system, else as a write fails; the context
// names the file and why. pFrom stays where it is unless the move is made.
int32_t Move(const QString& pFrom, const QString& pTo);

// When a move's change of its two folders reaches the disk: before the
// move answers, or once the caller, which moves many files between the
// same folders and relies on none of them singly, syncs each folder
// (SyncFolder) after the last.
enum class ESync { Now, ByCaller };

// Move of the file pFrom of the open folder pFromFolder to the name pTo in
// the open folder pToFolder (descriptors as OpenFolder gives them; each
// name a single one, without "/"), for a caller that moves many files
// between the same two folders, which Move walks to from the root each
// time. pFromPath and pToPath are the two paths, which a failure names.
// Answers as Move; 52 for a name that is no single one.
int32_t MoveAt(int pFromFolder, const QByteArray& pFrom, int pToFolder, const QByteArray& pTo, const QString& pFromPath,
               const QString& pToPath, ESync pSync = ESync::Now);

// Removes the name pPath, a file or a symbolic link as it is (never what
// it leads to), in its folder walked as a write walks it: 0, 53 when
// nothing has the name, 52 for a folder, else as a write fails; the
// context names the file and why.
int32_t Remove(const QString& pPath);
// Remove of the name pName (a single one) of the open folder pFolder (a
// descriptor as OpenFolder gives it), for a caller that removes many
// files of one folder; pPath is the file's path, which a failure names.
int32_t RemoveAt(int pFolder, const QByteArray& pName, const QString& pPath, ESync pSync = ESync::Now);

// Makes the changes of names in the open folder pFolder (a descriptor as
// OpenFolder gives it) reach the disk: the one place where every change of
// a name these calls make is synced. 0, or 57 with the context
// "<pPath>: <reason>" (pPath: the file whose name changed), which is also
// reported (SetUnsyncedReport): the change it was to sync is made. A
// folder the account may not read cannot be opened to be synced, and a
// file system may keep no folder on a disk of its own: their changes reach
// the disk as the system writes them back.
int32_t SyncFolder(int pFolder, const QString& pPath);

// Where a sync that failed after its change was made is told, as the text
// "<file>: <reason>" saying so: a program shows it and records it where
// its user meets it. Without one it goes to the standard error, as a
// tool's messages do. Installs pReport (empty: none) and gives back the
// one it replaces.
using FUnsynced = std::function<void(const QString& pText)>;
FUnsynced SetUnsyncedReport(FUnsynced pReport);

// Called with the open folder right before SyncFolder syncs it, for tests
// and benches that count the syncs. Installs pHook (empty: none) and gives
// back the one it replaces.
using FFolderSync = std::function<void(int pFolder)>;
FFolderSync SetFolderSyncHook(FFolderSync pHook);

// Asked right before SyncFolder syncs the open folder, after the hook
// above, for tests that make a sync fail: the system's error number the
// sync then fails with, without syncing (0: it syncs). Installs pFault
// (empty: none) and gives back the one it replaces.
using FFolderSyncFault = std::function<int(int pFolder)>;
FFolderSyncFault SetFolderSyncFault(FFolderSyncFault pFault);

// Opens the folder pName of the open folder pFolder (descriptors as
// OpenFolder gives them), making it where nothing has the name. A folder
// made is shared as a new file is (EAccess::Shared): in a set-group-id
// folder its group gets what that folder gives the group, whatever the
// umask, so that every member of a store's group can put files into a
// folder one of them made. So is a folder found there that this account
// made (with its umask alone, as an earlier version did): its maker's
// program can give the group its access. A symbolic link or a file in its
// place is no such folder. Answers the descriptor, or -1 with pError set
// and the context naming pPath (the folder's path) and why.
int MakeFolderAt(int pFolder, const QByteArray& pName, const QString& pPath, int32_t& pError);

// Removes from pFolder the temporaries of whole-file writes that ended
// without finishing (a killed save), looking at all of its names. A
// temporary a live writer holds, and every file these writes did not
// make, stay. Answers how many went.
int RemoveStaleTemporaries(const QString& pFolder);

// Appends pBytes in one write to the regular file pPath, creating it when
// missing; a symbolic link, a folder or a device in its place is refused.
int32_t Append(const QString& pPath, const QByteArray& pBytes);

// The whole content of the regular file pPath (a symbolic link to one is
// followed): 53 when nothing is at the path, 75 for a folder, a device, a
// dangling link or a file that cannot be read, with the error context
// "<path>: <reason>"; 6 (Overflow) for a file of more than pMaxBytes, of
// which no more is read than the byte past them.
int32_t ReadRegular(const QString& pPath, QByteArray& pBytes,
                    qsizetype pMaxBytes = std::numeric_limits<qsizetype>::max());

// Reads an open descriptor from its current offset to the end: 0, 57, or
// 6 (Overflow) when more than pMaxBytes follow, of which no more is read
// than the byte past them.
int32_t ReadToEnd(int pFd, QByteArray& pBytes, qsizetype pMaxBytes = std::numeric_limits<qsizetype>::max());

// The folder pPath names, walked as a write walks it (the rule above),
// open as O_PATH for the system's *at calls: its descriptor, or -1 with
// pError set.
int OpenFolder(const QString& pPath, int32_t& pError);

// open(2) of a regular file without following a symbolic link in its last
// name, and one in a folder before it only as the rule above allows;
// pFlags as for open(2). With O_CREAT a missing file is made with
// mode 0666 less the umask, and shared with the group of a set-group-id
// folder as EAccess::Shared says (as pAccess says, when given). Answers the
// descriptor, or -1 with pError set.
int OpenRegular(const QString& pPath, int pFlags, int32_t& pError);
int OpenRegular(const QString& pPath, int pFlags, int32_t& pError, EAccess pAccess);

// Whether anything has the name pPath, looked up as the system walks it,
// the name itself not followed (a symbolic link is there wherever it
// leads): 0 when something has it; 53 (FileNotFound) only when the system
// says that nothing has it, every folder before the name searched: no such
// name (ENOENT), or a name on the way that is no folder (ENOTDIR). Any
// other answer cannot tell, and is no absence: a folder on the way that may
// not be searched, a loop of links, an I/O error fail as OfErrno numbers
// them, with the context "<path>: <reason>". A guard that lets more through
// for a missing file (a user list, a record a save would replace) takes
// only 53 for one.
int32_t LookUp(const QString& pPath);
}  // namespace SafeFile
