// A month's event log as the store grows it, against a model of the events
// it holds. The input is a program of steps: append an event (of a few
// bytes, or rarely of more than the end an appender searches), cut the
// last event short, fill the file's end with zeros as a power failure
// leaves it (over the last event, or after it), change a bit of the last
// event's byte count (which the reader and an appender refuse; the log is
// then put back), and open the log again to append to it. After every
// step the reader reads the events the model holds, and an appender opened
// anew ends in the last of them.
#include <QFile>
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CEventEntry.h"
#include "kvbase/CEventLog.h"
#include "kvbase/CRecordFile.h"
#include "kvbase/testsupport/ErrorOf.h"

namespace {
QString LogPath() {
  static QTemporaryDir* dir = new QTemporaryDir();
  return dir->filePath(QStringLiteral("log.evt"));
}

QByteArray ReadAll() {
  QFile file(LogPath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QByteArray& pBytes) {
  QFile file(LogPath());
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(pBytes);
}

// The log's events, as their texts.
QStringList Texts(const std::shared_ptr<CRecord>& pRecord) {
  QStringList texts;
  const auto log = std::dynamic_pointer_cast<CEventLog>(pRecord);
  FuzzExpect(log != nullptr, "the log reads as an event log");
  for (int32_t i = 1; i <= log->Count(); ++i) texts << log->Entry(i)->Text();
  return texts;
}

void ExpectHolds(const QStringList& pModel) {
  std::shared_ptr<CRecord> read;
  try {
    CRecordFile::Load(LogPath(), read);
  } catch (const KvError&) {
    FuzzExpect(false, "the log reads");
  }
  FuzzExpect(Texts(read) == pModel, "the log holds the events appended whole");
  CRecordFile::CAppender appender;
  try {
    FuzzExpect(appender.Open(LogPath()), "the log opens to append to it");
    const auto last = std::dynamic_pointer_cast<CEventEntry>(appender.LastItem());
    FuzzExpect(pModel.isEmpty() ? !last : last && last->Text() == pModel.back(),
               "an appender ends in the last event appended whole");
  } catch (const KvError&) {
    FuzzExpect(false, "the log opens to append to it");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  const QByteArray program = FuzzBytes(pData, pSize);
  QStringList model;
  // Whether the file ends in the last event's bytes (not in a write cut
  // off or in zeros, which the next append replaces).
  bool endsInLast = false;
  auto appender = std::make_unique<CRecordFile::CAppender>();
  appender->Create(LogPath(), CEventLog(), SafeFile::EAccess::Private);
  for (qsizetype at = 0; at + 1 < program.size() && at < 64; at += 2) {
    const int step = static_cast<uchar>(program[at]) % 5;
    const int amount = static_cast<uchar>(program[at + 1]);
    if (step <= 1) {
      CEventEntry event;
      const qsizetype length = step == 1 && amount == 255 ? 300 * 1024 : amount * 3;
      const QChar letter(static_cast<char16_t>(u'a' + model.size() % 26));
      event.SetText(QString(length, letter) + QString::number(model.size()));
      if (!appender->IsOpen()) {
        appender = std::make_unique<CRecordFile::CAppender>();
        FuzzExpect(appender->Open(LogPath()), "the log opens to append to it");
      }
      appender->Append(event);
      model << event.Text();
      endsInLast = true;
    } else if (step <= 3) {
      // The last event's write cut off: its end missing, or zeros in its
      // place as far as the cut reached.
      if (model.isEmpty() || !endsInLast) continue;
      appender->Close();
      CRecordFile::CAppender probe;
      probe.Open(LogPath());
      CDataBuffer block;
      probe.LastItem()->Save(block);
      const qsizetype pairBytes = 4 + block.GetBytes().size() + 4 + 32;
      const qsizetype lost = 1 + amount % pairBytes;
      QByteArray bytes = ReadAll();
      // Zeros lost, or zeros put in place of zeros, can come back whole.
      if (bytes.right(lost).count('\0') == lost) continue;
      if (step == 2)
        bytes.chop(lost);
      else if (lost >= 8)
        bytes.replace(bytes.size() - lost, lost, QByteArray(lost, 0));
      else
        continue;
      WriteAll(bytes);
      model.removeLast();
      endsInLast = false;
    } else {
      // Zeros after the end, the log opened again, or a bit of the last
      // event's byte count changed: a whole event with a changed count is
      // damage, never a write cut short, and the log is refused until it
      // is put back.
      appender->Close();
      if (amount % 2 == 0) {
        WriteAll(ReadAll() + QByteArray(8 + amount * 16, 0));
        endsInLast = false;
      } else if (amount % 4 == 3 && endsInLast) {
        CRecordFile::CAppender probe;
        probe.Open(LogPath());
        CDataBuffer block;
        probe.LastItem()->Save(block);
        const QByteArray whole = ReadAll();
        const qsizetype countAt = whole.size() - (4 + block.GetBytes().size() + 4 + 32);
        const int bit = amount / 4 % 32;
        QByteArray changed = whole;
        changed[countAt + bit / 8] = static_cast<char>(changed[countAt + bit / 8] ^ (1 << (bit % 8)));
        WriteAll(changed);
        std::shared_ptr<CRecord> read;
        FuzzExpect(ErrorOf([&] { CRecordFile::Load(LogPath(), read); }) == RecordError::Tampered(),
                   "a changed count of the last event is refused");
        CRecordFile::CAppender refused;
        FuzzExpect(ErrorOf([&] { refused.Open(LogPath()); }) == RecordError::Tampered(),
                   "a log whose last event's count changed is not appended to");
        WriteAll(whole);
      }
    }
    ExpectHolds(model);
  }
  return 0;
}
