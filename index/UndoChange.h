#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// A change that the history beside "Anim.idx" records, as it is told.
struct RecordedChange {
    std::int64_t time = 0;  // seconds since 1970, UTC
    std::string origin;     // what made it: "window", "copy 201 210", "apply PLAN"
    std::int64_t copies = 0;
    std::int64_t blocks = 0;
    std::int64_t first = 0;  // of a single copy or range: its new blocks
    std::int64_t last = 0;
    bool damaged = false;    // its record cannot be read; `time` is known when `origin` is not empty

    bool operator==(const RecordedChange&) const = default;
};

/// Its new blocks: "950", "970-973", or a plan's "3 copies, 4 blocks".
std::string NewBlocksText(const RecordedChange& change);

/// When it was made, in local time: "2026-12-17 14:02:11".
std::string LocalTimeText(std::int64_t time);

/// What made a change, or a part of it (a plan's name), as a line or a
/// question shows it: on one line, and read in its own order. C0 controls
/// and DEL are escaped as C writes them ("\\n", "\\t", "\\r", else in
/// octal: "\\033"); C1 controls (U+0080 to U+009F, a terminal's CSI among
/// them), the bidirectional formatting characters (U+061C, U+200E, U+200F,
/// U+202A to U+202E, U+2066 to U+2069) and the line and paragraph
/// separators (U+2028, U+2029) as "\\u" and four hexadecimal digits
/// ("\\u202e"); each byte that is not part of valid UTF-8 in octal
/// ("\\377"). Everything else stays as it is: other letters, and
/// backslashes, for Windows' paths.
std::string ShownOrigin(const std::string& origin);

/// One line for it: when it was made (local time), what made it (escaped
/// as ShownOrigin says: "\\n", "\\033", "\\u202e", "\\377"), and its
/// new blocks, apart by two spaces. A damaged one: when, if its head tells,
/// and "(damaged: cannot be read)".
std::string ChangeLine(const RecordedChange& change);

/// Whether the history beside "Anim.idx" holds anything: false when there
/// is none, or an empty one. A look at the file's name and the history's
/// size alone, whatever the history's length.
/// @throws as OpenIndexFileForReading
bool AnyChangeRecorded();

/// The changes the history records, newest first, damaged ones among them.
/// A look: "Anim.idx" is held shared, and nothing changes.
/// @throws as OpenIndexFileForReading, EReadError
std::vector<RecordedChange> RecordedChanges();

enum class UndoMode {
    Undo,    // take the newest change back
    DryRun,  // say what would be taken back, change nothing
    Forget,  // drop the newest change from the history, leave the file
};

/// What came of an undo: nothing recorded; a refusal (a new block of the
/// change no longer holds what it wrote, or its record cannot be read); or
/// the change taken back (would be, in a dry run; dropped, for Forget: a
/// damaged one too).
struct UndoOutcome {
    std::optional<RecordedChange> change;  // none: nothing to take back
    std::optional<std::string> refusal;
    std::optional<std::int64_t> changedBlock;  // the block the refusal names
};

/// Takes back the newest change the history records, as one change of its
/// own under one exclusive hold of "Anim.idx": first every new block of it
/// must still hold what the change wrote (else the refusal, and nothing
/// changes); then it is marked Undoing and that flushed, its old blocks are
/// written back and flushed, and its record goes. Cut off anywhere, the
/// next open finishes it. A dry run holds the file shared and only checks.
/// With `expected`, the change a user agreed to take back: should the
/// newest be another by now (another program made a change meanwhile),
/// nothing changes, and the refusal says so.
/// @throws as OpenIndexFile, EReadError, EWriteError
UndoOutcome UndoNewestChange(UndoMode mode, const std::optional<RecordedChange>& expected = std::nullopt);
