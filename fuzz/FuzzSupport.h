#pragma once
#include <cstddef>
#include <cstdint>
#include <QByteArray>

// What every fuzz target shares. A target defines LLVMFuzzerTestOneInput;
// the process is set up once, by LLVMFuzzerInitialize (FuzzSupport.cpp),
// which libFuzzer and the plain driver both call before the first input:
// the C locale, a virtual application clock, an application object on the
// offscreen platform and a record store that does not exist.
//
// A target gives every input to a reader as outside data would reach it and
// lets the reader's own errors (KvError) pass: only a crash, a sanitizer
// report or a broken expectation (FuzzExpect) is a finding.

// The input as bytes, without a copy; valid during the call.
QByteArray FuzzBytes(const uint8_t* pData, size_t pSize);

// Ends the process with pWhat on standard error when pHolds is false, so
// that the driver and libFuzzer both report the input.
void FuzzExpect(bool pHolds, const char* pWhat);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize);
