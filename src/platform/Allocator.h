#pragma once
// Memory for long answers: a list of 100,000 holders is tens of megabytes
// that arrive, are read and are freed again.
#include <QtGlobal>

// Asks for transparent huge pages for [data, data + bytes): memory touched for
// the first time then costs one page fault per 2 MB instead of one per 4 KB.
// Only whole huge pages inside the range are advised; nothing where the system
// does not offer them.
void PreferHugePages(const void* data, qsizetype bytes);

// Hands the allocator's free memory back to the system. Takes a while: run it
// where nothing waits.
void GiveBackFreeMemory();
