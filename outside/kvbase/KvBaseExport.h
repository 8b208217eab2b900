#pragma once
// Classes of the base library are exported from one shared object so that
// the process-wide services exist once, also with plug-ins loaded.
#define KVBASE_EXPORT __attribute__((visibility("default")))
