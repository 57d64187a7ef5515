#pragma once

#include "platform/FileStream.h"

#include <memory>

/// The file the index commands work on, in the current working directory.
inline constexpr const char* IndexFileName = "Anim.idx";

/// Opens "Anim.idx" held exclusively and, before anything else reads it,
/// undoes a copy that was interrupted in it (see Journal.h).
/// @throws EFOpenError, and the errors of RecoverInterruptedCopy
std::unique_ptr<TFileStream> OpenIndexFile();
