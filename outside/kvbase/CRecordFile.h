#pragma once
#include <limits>
#include <memory>
#include <QByteArray>
#include <QString>

#include "platform/SafeFile.h"
#include "KvBaseExport.h"

class CRecord;

// Record files: one record per file, as the record store keeps them.
//
// Layout, little-endian, items in the data buffer's encoding:
//   4 bytes  "TVRX"
//   Long     file format version, 1 or 2
//   String   class identifier of the record
//   Bytes    the record's block
// Version 2 goes on with
//   Bytes    SHA-256 of everything from the version up to here
// and then any number of appended items (only records that take them, such
// as the event log, have any), each
//   Bytes    one record block
//   Bytes    SHA-256 of that block
// and nothing else. Version 1 (no checksum, no appended items) is read as
// it always was; every file is written as version 2.
//
// A checksum that does not match fails with "DBRecTampered" and loads
// nothing. An appended item cut short at the end of the file is one whose
// write never finished: readers pass over it and the next append replaces
// it. So is an appended item whose checksum fails where the file ends in
// zeros (eight or more) that reach into it: what a power failure leaves
// of a write that extended the file. A file that still ends in a whole
// item after one cut short was not cut: a byte count before its end was
// changed, and it fails with "DBRecTampered".
class KVBASE_EXPORT CRecordFile {
 public:
  // The bytes of the record's file.
  static QByteArray Bytes(const CRecord& pRecord);
  // Reads a record file's bytes into pRecord. With pRecord empty, a record
  // of the file's class is made and handed back; a record of another class
  // fails with "DBInvRecType". A failed read leaves pRecord as it was.
  static void FromBytes(const QByteArray& pBytes, std::shared_ptr<CRecord>& pRecord);

  // The most bytes one block can hold: its byte count is a Long. A record
  // or an appended item that writes more fails with Overflow (6) before
  // any file is touched. Tests lower it to reach it without gigabytes.
  static qsizetype MaxBlockBytes;

  // Writes the file whole or not at all (see SafeFile::Replace).
  static void Save(const QString& pPath, const CRecord& pRecord, SafeFile::ELinks pLinks, SafeFile::EAccess pAccess);
  // Writes the file whole as a new one, never in place of anything (see
  // SafeFile::Create): a name that is taken fails with FileExists (58).
  static void SaveNew(const QString& pPath, const CRecord& pRecord, SafeFile::EAccess pAccess);
  // Reads a regular file (a symbolic link to one is followed): 53 when
  // nothing is at the path, 75 for a folder, a device or a dangling link,
  // Overflow (6) for a file of more than pMaxBytes, which is not read.
  static void Load(const QString& pPath, std::shared_ptr<CRecord>& pRecord,
                   qsizetype pMaxBytes = std::numeric_limits<qsizetype>::max());

  // A version 2 record file opened to append items: its record and its
  // last appended item checked on opening (the cost of an append does not
  // grow with the items before it), held open until the appender goes,
  // written only at its end, never through a symbolic link.
  class KVBASE_EXPORT CAppender {
   public:
    CAppender() = default;
    ~CAppender();
    CAppender(const CAppender&) = delete;
    CAppender& operator=(const CAppender&) = delete;

    // False, with nothing opened, when there is no file at pPath or one of
    // an older version: the caller then saves the whole record. A damaged
    // file, or one whose record takes no appended items, raises its error.
    bool Open(const QString& pPath);
    // Writes pRecord's file anew at pPath, whole or not at all and never
    // through a symbolic link, and holds it open to append items after it.
    // A record that takes no appended items raises "DBBadRecord".
    void Create(const QString& pPath, const CRecord& pRecord, SafeFile::EAccess pAccess);
    bool IsOpen() const { return mFd >= 0; }
    void Close();
    // The last item appended so far, nullptr when there is none.
    std::shared_ptr<CRecord> LastItem() const;
    // The whole record with the items appended before it was opened (by
    // Open).
    std::shared_ptr<CRecord> Record() const;
    // Adds pItem's block in one write. A failed write leaves the file as
    // it was.
    void Append(const CRecord& pItem);
    // Makes what was appended so far reach the disk.
    void Sync();

   private:
    // Raises 57 for the open file, naming it with the system's reason.
    void Lost(int pErrno) const;

    int mFd = -1;
    QString mPath;
    QByteArray mBytes;
    QByteArray mLastBlock;
    qsizetype mWholeEnd = 0;
    bool mCutShort = false;
  };
};
