#pragma once

#include <cstdint>
#include <string>

/// What makes the changes of this run, as the history tells it: the window
/// (the default) or the command line.
enum class ChangeMaker { Window, CommandLine };

void SetChangeMaker(ChangeMaker maker);

/// What made a single copy from `source` onto `target`: the window or the
/// command, and its numbers ("window 401 950", "copy 201 210").
std::string SingleCopyOrigin(std::int32_t source, std::int32_t target);

/// What made a copy of `count` blocks from `source` onto `target`: the
/// window or the command, its numbers and its count ("window 401 950
/// --count 30", "copy 201 210 --count 3").
std::string RangeCopyOrigin(std::int32_t source, std::int32_t target, std::int32_t count);
