#pragma once
#include <cstdint>
#include <QIODevice>
#include <QString>

class QFileDevice;

// The classic number for a file that failed, so that every reader and
// writer reports the same failure the same way.
namespace PlatformError {
// After open() failed: 52 no name, 76 the folder is missing, 53 a file to
// read is missing, 75 anything else (no access, a folder in its place).
int32_t OfFileOpen(const QFileDevice& pFile, QIODevice::OpenMode pMode);
// After a read, write or commit failed on an open file: 57.
int32_t OfFileTransfer(const QFileDevice& pFile);

// The system's reason for the failure pErrno: "No space left on device",
// "Permission denied". What the user can act on; the number alone says
// only that a write or an access failed.
QString SystemReason(int pErrno);
// pNumber, with the context "<file>: <reason>" that names the file that
// failed and why, as every file failure is told.
int32_t FileFailure(int32_t pNumber, const QString& pFile, const QString& pReason);

// The number of a file's open, creation, rename or a folder of its path
// that the system refused for the reason pErrno: one cause answers one
// number, whichever save meets it and wherever on the path. 76 a folder
// of the path is missing or a file is in its place; 52 a name too long;
// 57 no room left (a full disk, a quota) or the device failed; 75
// everything else: no access, a read-only file system, no descriptor
// left, too many links. (70 stays a file another holds locked.)
int32_t OfErrno(int pErrno);
// OfErrno's number, with the context "<file>: <where>: <reason>", or
// "<file>: <reason>" without pWhere: pWhere names the folder or link on
// the way that failed.
int32_t SystemFailure(const QString& pFile, int pErrno, const QString& pWhere = QString());

// The context of one save (or load) of a file: a failure on its way that
// said which file failed and why keeps that (a link of a chain that is
// refused names that link); one that said nothing names the file. The
// save starts with no context, so that a failure's text never carries a
// context an earlier failure left; a save that ends well leaves the
// context as it was before it.
class CFileContext {
 public:
  // pFile: the file a failure names, also one that leaves as an exception.
  explicit CFileContext(const QString& pFile = QString());
  ~CFileContext();
  CFileContext(const CFileContext&) = delete;
  CFileContext& operator=(const CFileContext&) = delete;

  // pNumber, the failure of the save; 0 is no failure.
  int32_t Failed(int32_t pNumber);
  // The same, for a file known only once the save is under way.
  int32_t Failed(int32_t pNumber, const QString& pFile);

 private:
  QString mFile;
  QString mBefore;
  int mUnwinding = 0;
  bool mFailed = false;
};
}  // namespace PlatformError
