#include "ExportAscii.h"

#include "platform/PlatformErrors.h"

namespace ExportAscii {

int32_t ExportDataAscii(const QString&, const std::shared_ptr<CAcqData>&) {
  // The text layout is not in this build yet: the caller learns that no
  // file was written instead of recording one that does not exist.
  return PlatformError::InvalidCall;
}

}  // namespace ExportAscii
