#pragma once
#include <cstdint>
#include <memory>
#include <QString>

class CAcqData;
class QByteArray;

// The text export of a result's acquisition data ("Ascii Data", ".txt"):
// the run's automatic text copy and the result export write it.
namespace ExportAscii {
// The export's text for pData, as a text file holds it (CFileUtil's
// encoding, every line ended by CR LF); 0 or the error number, and then
// pText is left as it was.
int32_t DataText(const std::shared_ptr<CAcqData>& pData, QByteArray& pText);
// Writes pData at pPath; 0 or the error number.
int32_t ExportDataAscii(const QString& pPath, const std::shared_ptr<CAcqData>& pData);
}  // namespace ExportAscii
