/*
 * Defines the copy run's shared globals once; both pointers start null.
 */
#include "index/IndexState.h"

std::unique_ptr<TFileStream> IndexFile;
std::int32_t SourceNumber = 0;
std::int32_t NewNumber = 0;
std::unique_ptr<unsigned char[]> EntryBuffer;
