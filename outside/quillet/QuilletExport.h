#pragma once
// The calculator link is one shared object, so the link a test installs is
// the one every library of the process reaches.
#define QUILLET_EXPORT __attribute__((visibility("default")))
