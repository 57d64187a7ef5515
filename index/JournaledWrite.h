#pragma once

#include "index/history/JournalWriter.h"
#include "platform/FileStream.h"

#include <functional>

/// Runs `write`, which writes the new bytes of the range that the committed
/// `journal` covers, flushes the file and removes the journal: the copy is
/// made. Should anything fail (a read, a write, the flush, memory), the
/// range's old bytes are put back from the journal and the first error
/// leaves (or UndoPendingText, when putting back fails too). From the first
/// write until the file is whole again, requests to end the process wait
/// (InterruptHold): the journal makes the copy all or nothing, the hold
/// spares the next open a recovery. One that a watch notes (the command
/// line's Ctrl-C) before the first write (while the record was committed)
/// stops the change there, the record withdrawn; one during the writing
/// stops it before the commit point, and the range is put back: EInterrupted
/// then leaves, nothing changed.
/// @throws EReadError, EWriteError, EInterrupted
void WriteUnderJournal(TFileStream& file, JournalWriter& journal, const std::function<void()>& write);
