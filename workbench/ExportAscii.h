#pragma once
#include <cstdint>
#include <memory>
#include <QString>

class CAcqData;
class CStringList;

// The text export of a result's acquisition data ("Ascii Data", ".txt"):
// the run's automatic text copy and the result export write it.
namespace ExportAscii {
// The export's lines for pData; 0 or the error number, and then pLines
// is left as it was.
int32_t DataLines(const std::shared_ptr<CAcqData>& pData, CStringList& pLines);
// Writes pData at pPath; 0 or the error number.
int32_t ExportDataAscii(const QString& pPath, const std::shared_ptr<CAcqData>& pData);
}  // namespace ExportAscii
