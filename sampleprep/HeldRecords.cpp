#include "HeldRecords.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include "kvbase/AppClock.h"
#include "kvbase/CFileUtil.h"
#include "platform/FileErrors.h"
#include "platform/PlatformErrors.h"
#include "platform/SafeFile.h"

namespace {
using HeldRecords::EPhase;
using HeldRecords::SEntry;
using HeldRecords::SFileState;

const QByteArray kJournalMark = "Tavrix held records 1";
constexpr char kOwnerSuffix[] = ".Owner";
// Milliseconds between two looks at a lock another program holds.
constexpr int64_t kLockPauseMs = 10;

// The names beside the file, after its base name: ".SampleInfo.Lock".
QString Beside(const QString& pPath, const QString& pSuffix) {
  const QFileInfo file(pPath);
  return file.dir().filePath(QLatin1Char('.') + file.completeBaseName() + pSuffix);
}
QString JournalPrefix(const QString& pPath) { return Beside(pPath, QStringLiteral(".Held.")); }
QString DamagedPrefix(const QString& pPath) { return Beside(pPath, QStringLiteral(".Damaged.")); }

// The names in the file's folder that start as journals' names do and
// end in pEnd, folders left out, in name order: one pass over the folder
// that looks at nothing but the names.
QStringList JournalNames(const QString& pPath, const QByteArray& pEnd = QByteArray()) {
  const QFileInfo prefix(JournalPrefix(pPath));
  const QByteArray start = QFile::encodeName(prefix.fileName());
  QStringList names;
  DIR* folder = ::opendir(QFile::encodeName(prefix.path()).constData());
  if (!folder) return names;
  while (const dirent* entry = ::readdir(folder)) {
    const QByteArray name = QByteArray::fromRawData(entry->d_name, qsizetype(std::strlen(entry->d_name)));
    if (entry->d_type != DT_DIR && name.startsWith(start) && name.endsWith(pEnd))
      names.append(QFile::decodeName(name));
  }
  ::closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

HeldRecords::FOwnerHook& OwnerHook() {
  static HeldRecords::FOwnerHook hook;
  return hook;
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

// A line of the journal holds no line end of its own.
bool OneLine(const QByteArray& pLine) { return !pLine.contains('\n') && !pLine.contains('\r'); }

// Removes the file at pPath, whatever it is, without following a link in
// its place: 0 also when it is gone already.
int32_t Remove(const QString& pPath) {
  if (::unlink(QFile::encodeName(pPath).constData()) == 0 || errno == ENOENT) return 0;
  return PlatformError::SystemFailure(pPath, errno);
}

// Writes pEntries as the journal pJournal, or removes it and its owner
// file once none is left. A journal past the limit is never written, so
// that one that large is known as no program's. pWritten, when given,
// learns which file the journal is once written.
int32_t WriteJournal(const QString& pJournal, const QString& pOwner, const QList<SEntry>& pEntries,
                     SafeFile::SFileId* pWritten = nullptr) {
  if (pEntries.isEmpty()) {
    // The journal goes first: an owner file without a journal holds nothing.
    const int32_t error = Remove(pJournal);
    return error != 0 ? error : Remove(pOwner);
  }
  const QByteArray text = HeldRecords::JournalText(pEntries);
  if (text.size() > HeldRecords::kJournalLimit)
    return PlatformError::FileFailure(PlatformError::DeviceIO, pJournal,
                                      QStringLiteral("more held records than a journal keeps"));
  SafeFile::SFileId written;
  const int32_t error = SafeFile::Replace(pJournal, text, SafeFile::ELinks::Refuse, SafeFile::EAccess::Shared, written);
  if (error == 0 && pWritten) *pWritten = written;
  return error;
}

// Removes the entry pId from pEntries: whether there was one.
bool DropEntry(QList<SEntry>& pEntries, quint64 pId) {
  return pEntries.removeIf([pId](const SEntry& pEntry) { return pEntry.Id == pId; }) > 0;
}

// Sets the phase of the entry pId in pEntries: whether that changed it
// (an entry that is so already needs no write).
bool SetPhase(QList<SEntry>& pEntries, quint64 pId, EPhase pPhase, const SFileState& pBefore) {
  for (SEntry& entry : pEntries) {
    if (entry.Id != pId) continue;
    const SFileState before = pPhase == EPhase::Held ? SFileState() : pBefore;
    if (entry.Phase == pPhase && entry.Before == before) return false;
    entry.Phase = pPhase;
    entry.Before = before;
    return true;
  }
  return false;
}

// Whether something is at pPath that is no regular file (a link, a
// folder, a pipe), which no program made as a journal or owner file.
bool NoRegularFile(const QString& pPath) {
  struct stat info {};
  return ::lstat(QFile::encodeName(pPath).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Sets aside the journal named pStem beside pPath and its owner file,
// whichever of them is there, under the names of damaged ones, never in
// place of one set aside before. What cannot be moved stays.
void SetAside(const QString& pPath, const QString& pStem) {
  const QString from = JournalPrefix(pPath) + pStem;
  QString to = DamagedPrefix(pPath) + pStem;
  const auto taken = [](const QString& pName) {
    struct stat info {};
    return ::lstat(QFile::encodeName(pName).constData(), &info) == 0;
  };
  while (taken(to) || taken(to + QLatin1String(kOwnerSuffix)))
    to = DamagedPrefix(pPath) + pStem + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 36);
  for (const QLatin1String suffix : {QLatin1String(""), QLatin1String(kOwnerSuffix)})
    SafeFile::Move(from + suffix, to + suffix);
}

// This program's journal beside one file.
class COwnJournal : public HeldRecords::IJournal {
 public:
  explicit COwnJournal(QString pPath) : mPath(std::move(pPath)) {}

  int32_t Add(const SEntry& pEntry, quint64& pId) {
    const std::lock_guard<std::mutex> guard(mMutex);
    if (mOwnerFd.Get() < 0) {
      const int32_t error = MakeOwner();
      if (error != 0) return error;
    }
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

  int32_t Mark(quint64 pId, EPhase pPhase, const SFileState& pBefore) override {
    const std::lock_guard<std::mutex> guard(mMutex);
    return SetPhase(mEntries, pId, pPhase, pBefore) ? WriteLocked(EChange::Other) : 0;
  }

  int32_t Drop(quint64 pId) override {
    const std::lock_guard<std::mutex> guard(mMutex);
    // An entry whose let-go could not be written stays out of memory; the
    // journal is written again until it is without it, at the next change
    // or the next let-go, so that no measured record comes back.
    if (!DropEntry(mEntries, pId) && !mUnwritten) return 0;
    return WriteLocked(EChange::LetGo);
  }

 private:
  // The owner file is made and locked while the program holds the file's
  // lock (every Add does), so no recovery finds it unlocked.
  int32_t MakeOwner() {
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString stem = JournalPrefix(mPath) + host + QLatin1Char('-') +
                         QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                         QString::number(QRandomGenerator::global()->generate64(), 36);
    int32_t error = 0;
    CDescriptor owner(SafeFile::OpenRegular(stem + QLatin1String(kOwnerSuffix), O_RDWR | O_CREAT, error));
    if (owner.Get() < 0) return error;
    if (OwnerHook()) OwnerHook()();
    if (::flock(owner.Get(), LOCK_EX | LOCK_NB) != 0)
      return PlatformError::SystemFailure(stem + QLatin1String(kOwnerSuffix), errno);
    mJournal = stem;
    mOwnerFd = std::move(owner);
    return 0;
  }

  // A let-go, which only makes the journal shorter, or another change.
  enum class EChange { LetGo, Other };

  int32_t WriteLocked(EChange pChange) {
    const QString context = PlatformError::Context();
    int32_t error = WriteJournal(mJournal, mJournal + QLatin1String(kOwnerSuffix), mEntries, &mWritten);
    if (error != 0 && pChange == EChange::LetGo && OverwrittenInPlace()) {
      PlatformError::SetContext(context);
      error = 0;
    }
    mUnwritten = error != 0;
    // With nothing held the owner file has gone, or stays beside a journal
    // without entries, which a recovery removes once this program has let
    // go of it; the next record makes a journal of another name.
    if (error == 0 && mEntries.isEmpty()) mOwnerFd = CDescriptor();
    return error;
  }

  // A let-go the journal could not be replaced (or removed) for, where no
  // file can be made or removed in its folder (one made read-only for the
  // account, a full disk): the file this program wrote as its journal is
  // overwritten in place with what the journal now holds, so that no
  // measured record stays in it to be given back, and measured again, after
  // the program ends. A crash in the middle of that write leaves a journal
  // that starts with a NUL: the recovery cannot read it, sets it aside as
  // damaged, and gives none of its records back; they stay in the damaged
  // journal for the store's administrator. Where the journal cannot be
  // overwritten either, the replace's failure stays the one named.
  bool OverwrittenInPlace() {
    const QString why = PlatformError::Context();
    const QByteArray text = HeldRecords::JournalText(mEntries);
    if (text.size() <= HeldRecords::kJournalLimit && SafeFile::Overwrite(mJournal, text, mWritten) == 0) return true;
    PlatformError::SetContext(why);
    return false;
  }

  std::mutex mMutex;
  QString mPath;
  QString mJournal;
  CDescriptor mOwnerFd;
  QList<SEntry> mEntries;
  // The journal on disk is not what mEntries says: its last write failed.
  bool mUnwritten = false;
  // The file the journal's last replace wrote.
  SafeFile::SFileId mWritten;
  quint64 mNextId = 1;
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
}  // namespace

HeldRecords::SFileState HeldRecords::StateOf(const QString& pPath, const QByteArray& pBytes, bool pExists) {
  SFileState state;
  if (!pExists) return state;
  struct stat info {};
  state.Exists = true;
  if (::stat(QFile::encodeName(pPath).constData(), &info) == 0) {
    state.Device = info.st_dev;
    state.Inode = info.st_ino;
  }
  state.Size = pBytes.size();
  state.Hash = Sha256(pBytes);
  return state;
}

bool HeldRecords::Unchanged(const QString& pPath, const SFileState& pState) {
  QByteArray bytes;
  const int32_t error = SafeFile::ReadRegular(pPath, bytes);
  if (error == PlatformError::FileNotFound) return !pState.Exists;
  if (error != 0 || !pState.Exists) return false;
  struct stat info {};
  if (::stat(QFile::encodeName(pPath).constData(), &info) != 0) return false;
  return info.st_dev == pState.Device && info.st_ino == pState.Inode && bytes.size() >= pState.Size &&
         Sha256(bytes.left(pState.Size)) == pState.Hash;
}

QByteArray HeldRecords::JournalText(const QList<SEntry>& pEntries) {
  QByteArray text = kJournalMark + '\n';
  for (const SEntry& entry : pEntries) {
    const SFileState& before = entry.Before;
    text += "entry " + QByteArray::number(entry.Id) + ' ' + PhaseWord(entry.Phase) + ' ' +
            (before.Exists ? "1 " : "0 ") + QByteArray::number(before.Device) + ' ' +
            QByteArray::number(before.Inode) + ' ' + QByteArray::number(before.Size) + ' ' +
            (before.Hash.isEmpty() ? QByteArray("-") : before.Hash.toHex()) + '\n';
    text += entry.Header.toUtf8() + '\n' + entry.Captions + '\n' + entry.Line + '\n';
  }
  return text;
}

bool HeldRecords::ReadJournal(const QByteArray& pText, QList<SEntry>& pEntries) {
  pEntries.clear();
  if (!pText.endsWith('\n')) return false;
  const QList<QByteArray> lines = pText.left(pText.size() - 1).split('\n');
  if (lines.value(0) != kJournalMark || (lines.size() - 1) % 4 != 0) return false;
  QList<SEntry> entries;
  for (qsizetype i = 1; i < lines.size(); i += 4) {
    const QList<QByteArray> words = lines[i].split(' ');
    SEntry entry;
    SFileState& before = entry.Before;
    quint64 exists = 0;
    quint64 size = 0;
    if (words.size() != 8 || words[0] != "entry" || !Number(words[1], entry.Id) || !PhaseOf(words[2], entry.Phase) ||
        !Number(words[3], exists) || exists > 1 || !Number(words[4], before.Device) ||
        !Number(words[5], before.Inode) || !Number(words[6], size) || size > quint64(1) << 40)
      return false;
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
    const QString header = QString::fromUtf8(lines[i + 1]);
    if (header.toUtf8() != lines[i + 1] || header.isEmpty() || lines[i + 2].isEmpty() || lines[i + 3].isEmpty())
      return false;
    entry.Header = header;
    entry.Captions = lines[i + 2];
    entry.Line = lines[i + 3];
    for (const QByteArray& part : {lines[i + 1], entry.Captions, entry.Line})
      if (!OneLine(part)) return false;
    entries.append(entry);
  }
  pEntries = entries;
  return true;
}

int32_t HeldRecords::Add(const QString& pPath, const SEntry& pEntry, quint64& pId) {
  return OwnJournal(pPath).Add(pEntry, pId);
}

HeldRecords::IJournal& HeldRecords::Own(const QString& pPath) { return OwnJournal(pPath); }

int32_t HeldRecords::CLock::Acquire(const QString& pPath, int pTries) {
  mHeld = false;
  mPath = Beside(pPath, QStringLiteral(".Lock"));
  const QString& path = mPath;
  int32_t error = 0;
  // Made by one account, opened by every other of the store's group; the
  // lock needs no write access. When it cannot be opened for reading
  // either, the first failure says why (no lock file where the account
  // may not make one is no missing file).
  const QString before = PlatformError::Context();
  mFd = CDescriptor(SafeFile::OpenRegular(path, O_RDWR | O_CREAT, error));
  if (mFd.Get() < 0 && error == PlatformError::PathFileAccess) {
    const QString why = PlatformError::Context();
    int32_t readOnly = 0;
    mFd = CDescriptor(SafeFile::OpenRegular(path, O_RDONLY, readOnly));
    PlatformError::SetContext(mFd.Get() < 0 ? why : before);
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

bool HeldRecords::AnyOwnerFile(const QString& pPath) { return !JournalNames(pPath, kOwnerSuffix).isEmpty(); }

HeldRecords::CAbandoned::CAbandoned(QString pJournal, QString pOwner, CDescriptor pOwnerFd, QList<SEntry> pEntries)
    : mJournal(std::move(pJournal)),
      mOwner(std::move(pOwner)),
      mOwnerFd(std::move(pOwnerFd)),
      mEntries(std::move(pEntries)),
      mWritten(mEntries) {}

bool HeldRecords::CAbandoned::OnItsWay(quint64 pId) const {
  if (mWriteFailed) return true;
  for (const SEntry& entry : mWritten)
    if (entry.Id == pId) return entry.Phase != EPhase::Held;
  return false;
}

int32_t HeldRecords::CAbandoned::Mark(quint64 pId, EPhase pPhase, const SFileState& pBefore) {
  return SetPhase(mEntries, pId, pPhase, pBefore) ? Write() : 0;
}

int32_t HeldRecords::CAbandoned::Drop(quint64 pId) {
  return DropEntry(mEntries, pId) ? Write() : 0;
}

int32_t HeldRecords::CAbandoned::Write() {
  const int32_t error = WriteJournal(mJournal, mOwner, mEntries);
  mWriteFailed = error != 0;
  if (!mWriteFailed) mWritten = mEntries;
  return error;
}

int32_t HeldRecords::ForEachAbandoned(const CLock& pLock, const QString& pPath,
                                      const std::function<int32_t(CAbandoned&)>& pEach) {
  if (!pLock.Held()) return PlatformError::PathFileAccess;
  const QFileInfo prefix(JournalPrefix(pPath));
  const QDir folder = prefix.dir();
  const QStringList names = JournalNames(pPath);
  // What lies beside the file costs a look at its name only, unless it is
  // a journal with its owner file, or an owner file.
  const QSet<QString> present(names.cbegin(), names.cend());
  const QString suffix = QLatin1String(kOwnerSuffix);
  // A file the walk could not open, or a record that stays held, leaves
  // no reason behind for a later failure to name.
  const QString context = PlatformError::Context();
  for (const QString& name : names) {
    PlatformError::SetContext(context);
    const bool ownerFile = name.endsWith(suffix);
    const QString journalName = ownerFile ? name.chopped(suffix.size()) : name;
    // An owner file with its journal is looked at with the journal; a
    // journal without its owner file is none a program keeps (its program
    // made the owner file first and removes it last).
    if (ownerFile ? present.contains(journalName) : !present.contains(name + suffix)) continue;
    const QString journal = folder.filePath(journalName);
    const QString owner = journal + suffix;
    const QString stem = journalName.mid(prefix.fileName().size());
    int32_t error = 0;
    CDescriptor ownerFd(SafeFile::OpenRegular(owner, O_RDONLY, error));
    if (ownerFd.Get() < 0) {
      if (NoRegularFile(owner)) SetAside(pPath, stem);
      continue;
    }
    // Its program lives.
    if (::flock(ownerFd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat info {};
    if (::fstat(ownerFd.Get(), &info) != 0) continue;
    if (info.st_size > 0) {
      SetAside(pPath, stem);
      continue;
    }
    if (ownerFile) {
      Remove(owner);
      continue;
    }
    CDescriptor journalFd(SafeFile::OpenRegular(journal, O_RDONLY, error));
    if (journalFd.Get() < 0) {
      if (error == PlatformError::FileNotFound)
        Remove(owner);
      else if (NoRegularFile(journal))
        SetAside(pPath, stem);
      // A journal this account may not read stays for its own account.
      continue;
    }
    // One larger than a program writes is not read.
    if (::fstat(journalFd.Get(), &info) != 0) continue;
    QByteArray text;
    if (info.st_size <= kJournalLimit && SafeFile::ReadToEnd(journalFd.Get(), text) != 0) continue;
    QList<SEntry> entries;
    if (info.st_size > kJournalLimit || text.size() > kJournalLimit || !ReadJournal(text, entries)) {
      SetAside(pPath, stem);
      continue;
    }
    if (entries.isEmpty()) {
      WriteJournal(journal, owner, {});
      continue;
    }
    CAbandoned abandoned(journal, owner, std::move(ownerFd), entries);
    error = pEach(abandoned);
    if (error != 0) return error;
  }
  PlatformError::SetContext(context);
  return 0;
}

HeldRecords::FOwnerHook HeldRecords::SetOwnerHook(FOwnerHook pHook) {
  return std::exchange(OwnerHook(), std::move(pHook));
}
