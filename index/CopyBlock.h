#pragma once

#include <string>

/// The file the copy command works on, in the current working directory.
inline constexpr const char* IndexFileName = "Anim.idx";

/// Copies the block of the source number onto the block of the new number in
/// "Anim.idx", when the source block is in use and the new block is empty.
///
/// The file is opened and held exclusively for the run and closed on every
/// way out. Both texts are converted (source first) before any block is
/// read; a number whose block is not wholly inside the file is refused. The
/// outcome is shown with ShowMessage: a refusal while the file is still
/// held, "Усё!" only after the copy is flushed and the file closed.
///
/// @throws EFOpenError, EConvertError, EReadError, EWriteError
void CopyBlock(const std::string& sourceText, const std::string& newText);
