#pragma once
// The holder library is linked into the instrument panel and the sample
// preparation library; its classes are exported whatever visibility those
// libraries build their own code with.
#define HOLDERS_EXPORT __attribute__((visibility("default")))
