// The journal of records a program held, as the next program on the store
// reads it after that program ended: the entries read are written back the
// same, and giving them back (the journal beside a file, its owner file
// unlocked) ends without a crash, whatever the journal holds; a journal
// that is none a program wrote is set aside as it is.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "sampleprep/HeldRecords.h"
#include "sampleprep/SampleInfoFile.h"

namespace {
void WriteFile(const QString& pPath, const QByteArray& pBytes) {
  QFile file(pPath);
  if (file.open(QIODevice::WriteOnly)) file.write(pBytes);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  const QByteArray text = FuzzBytes(pData, pSize);
  QList<HeldRecords::SEntry> entries;
  if (HeldRecords::ReadJournal(text, entries)) {
    QList<HeldRecords::SEntry> again;
    FuzzExpect(HeldRecords::ReadJournal(HeldRecords::JournalText(entries), again) && again == entries,
               "a journal read is written back the same");
  }
  static QTemporaryDir folder;
  const QString path = SampleInfoFile::Path(folder.path());
  const QString journal = QDir(folder.path()).filePath(QStringLiteral(".SampleInfo.Held.fuzz-1-a"));
  WriteFile(path, "[Samples]\r\nSample ID\r\nA\r\n");
  WriteFile(journal, text);
  WriteFile(journal + QStringLiteral(".Owner"), QByteArray());
  SampleInfoFile::GiveBackAbandoned(path);
  if (!HeldRecords::ReadJournal(text, entries) || text.size() > HeldRecords::kJournalLimit) {
    QFile aside(QDir(folder.path()).filePath(QStringLiteral(".SampleInfo.Damaged/.SampleInfo.Held.fuzz-1-a")));
    FuzzExpect(aside.open(QIODevice::ReadOnly) && aside.readAll() == text, "what no program wrote is set aside");
  }
  for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(QDir(folder.path()).filePath(name));
  QDir(QDir(folder.path()).filePath(QStringLiteral(".SampleInfo.Damaged"))).removeRecursively();
  return 0;
}
