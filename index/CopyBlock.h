#pragma once

#include "index/OpenIndexFile.h"

#include <string>

/// Copies the block of the source number onto the block of the new number in
/// "Anim.idx", when the source block is in use and the new block is empty.
///
/// The file is opened and held exclusively for the run (a copy interrupted
/// before is undone first) and closed on every way out. Both texts are converted (source first) before any block is
/// read; a number whose block is not wholly inside the file is refused. The
/// outcome is shown with ShowMessage: a refusal while the file is still
/// held, "Усё!" only after the copy is flushed and the file closed. The
/// block's old bytes go to a record of the history first
/// (history/JournalWriter.h), so that the copy is all or nothing even when
/// the process or the machine stops, and can be taken back.
///
/// @throws EFOpenError, EFCreateError, EConvertError, EReadError, EWriteError
void CopyBlock(const std::string& sourceText, const std::string& newText);
