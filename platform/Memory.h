#pragma once

// Keeps the memory the program frees for its next use instead of handing
// it back to the system at once. A list of thousands of rows, a record
// file or an export text is made and dropped again and again; memory the
// system hands out anew comes a 4 KB page at a time, each at the cost of
// a fault (about 10 microseconds on a virtual machine), so that growing a
// list of 32000 rows into fresh memory cost four times the list's own
// work. Freed memory above a limit still goes back, so that one very
// large piece of work does not keep its memory for the program's life.
// Process-wide and done once; later calls do nothing.
void KeepFreedMemory();
