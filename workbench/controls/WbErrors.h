#pragma once
#include <cstdint>

// The messages of the workbench controls, registered with the error service
// on first use; each gives the number the process knows it by.
namespace WbError {
// "NameInUse": a run-time control of that name already exists.
int32_t NameInUse();
// "ZoomNotListed": a zoom factor the report toolbar's list does not hold.
int32_t ZoomNotListed();
}  // namespace WbError
