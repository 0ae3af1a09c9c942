#pragma once

#include <QtGlobal>

// Tells the OS that the memory of data (size bytes), allocated but not yet written,
// will be filled once and then kept and read, such as a whole file read into memory.
// Large buffers are then backed by huge pages where the OS offers them: faulting in a
// buffer of tens of megabytes page by page costs more than filling it. Only advice:
// nothing changes for small buffers or where the OS declines.
void AdviseLargeBuffer(char *data, qsizetype size);
