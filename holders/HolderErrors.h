#pragma once
#include <cstdint>

#include "HoldersExport.h"

// The messages of the holder geometry, registered with the error service on
// first use; each gives the number the process knows it by.
namespace HolderError {
// "HolderTooManyPos": a count beyond what the holder view can show.
HOLDERS_EXPORT int32_t TooManyPositions();
// "HolderBadID": an ID holding a field or list separator or a line break.
HOLDERS_EXPORT int32_t BadID();
// "HolderBadPos": a place, radius or depth that is missing or out of range.
HOLDERS_EXPORT int32_t BadPosition();
}  // namespace HolderError
