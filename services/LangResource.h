#pragma once
#include <QByteArray>
#include <QString>

class CGuiResource;
class CStringList;

// The language resource file of a program or module:
//   Long  a value that readers pass over (the writer puts 0)
//   Long  n, the upper index of the data block
//   n + 1 bytes: a data buffer holding the message list, the error-message
//         list and the window-text table, one after the other, each as its
//         class writes itself into a buffer
//   Long  a value that readers pass over (the writer puts 0)
// all little-endian. No program of the suite writes these files; the writer
// serves installation and tests.
class CLangResource {
 public:
  // The bytes of a whole resource file.
  static QByteArray FileBytes(const CStringList& pMsg, const CStringList& pErrMsg, const CGuiResource& pTable);
  // Writes a resource file (temporary file, then renamed); raises on failure.
  static void WriteFile(const QString& pPath, const CStringList& pMsg, const CStringList& pErrMsg,
                        const CGuiResource& pTable);
};
