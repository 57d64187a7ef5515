#pragma once

#include "platform/FileStream.h"

#include <memory>
#include <optional>
#include <string>

/// The file the index commands work on, in the current working directory.
inline constexpr const char* IndexFileName = "Anim.idx";

/// A file a user handed over: its name in the working folder, and its path
/// as handed, which errors name.
struct HandedFile {
    std::string name;
    std::string path;
};

/// Makes the index commands work on the handed file, opened by that very
/// name; with nothing, on "Anim.idx", or else on the one file of the working
/// folder whose name differs from it in letter case alone (the default).
void WorkOnHandedFile(std::optional<HandedFile> file);

/// The full path of the index file the commands work on, to name it to a
/// user: the handed file's, or "Anim.idx" in the working folder.
std::string IndexFilePath();

/// Opens the index file held exclusively and, before anything else reads
/// it, undoes a copy that was interrupted in it (history/Recovery.h); the notice
/// of that is shown with the file let go, and the file taken again.
/// @throws EFOpenError, and the errors of RecoverInterruptedCopy
std::unique_ptr<TFileStream> OpenIndexFile();

/// Opens "Anim.idx" for looking only, held shared: a read-only file, or one
/// on a read-only file system, can be looked at; a copy in progress keeps
/// it out, and it keeps a copy out. A copy interrupted in it is undone
/// first, as OpenIndexFile does, which needs the file writable; a record
/// cut off before it touched the file is left for the next copy to cut off,
/// and a journal of the earlier forms cut off so is removed.
/// @throws EFOpenError, also when another holds the file for longer than a
///         few seconds while a copy must be undone; EJournalError when a
///         copy must be undone and the file cannot be written; the errors of
///         RecoverInterruptedCopy
std::unique_ptr<TFileStream> OpenIndexFileForReading();
