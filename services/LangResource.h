#pragma once
#include <QByteArray>
#include <QString>

class CDataBuffer;
class CGuiResource;
class CStringList;

// The language resource file of a program or module:
//   Long  a value that readers pass over (the writer puts 0)
//   Long  n, the upper index of the data block
//   n + 1 bytes: a data buffer holding the message list, the error-message
//         list and the window-text table, one after the other
//   Long  a value that readers pass over (the writer puts 0)
// all little-endian.
class CLangResource {
 public:
  // The window-text table in a buffer: framed by the tags "CGuiResource#1"
  // and "\CGuiResource", its text form in between.
  static void SaveGuiResource(CDataBuffer& pBuffer, const CGuiResource& pTable);
  // Reads what SaveGuiResource wrote at the read position; a foreign or
  // damaged block fails and leaves the table as it was.
  static void LoadGuiResource(CDataBuffer& pBuffer, CGuiResource& pTable);
  // The bytes of a whole resource file.
  static QByteArray FileBytes(const CStringList& pMsg, const CStringList& pErrMsg, const CGuiResource& pTable);
  // Writes a resource file (temporary file, then renamed); raises on failure.
  static void WriteFile(const QString& pPath, const CStringList& pMsg, const CStringList& pErrMsg,
                        const CGuiResource& pTable);
};
