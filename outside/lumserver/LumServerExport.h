#pragma once
// The simulated instrument, its in-process server and the lumserver client
// live in one shared object, so a process that loads several control
// libraries still shares one in-process instrument.
#define LUMSERVER_EXPORT __attribute__((visibility("default")))
