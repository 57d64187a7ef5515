#pragma once

#include "index/CopyPlan.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The ranges of a plan's copies: how many blocks they hold, their order in
// the file, where they meet, which copy fills a block, and what their
// numbers alone refuse.

/// The blocks of all `copies`.
std::int64_t CopiesBlocks(const std::vector<PlannedCopy>& copies);

/// One past the last number of the new range of `copy`.
std::int64_t NewEnd(const PlannedCopy& copy);

/// The refusal of `copy` that its numbers alone give: a range outside the
/// file of `fileSize` bytes, or a range that overlaps its source.
std::optional<std::string> PlaceRefusal(const PlannedCopy& copy, std::int64_t fileSize);

/// The places of `copies` in the order of the file of their `ranges`.
std::vector<std::size_t> InOrderOf(const std::vector<PlannedCopy>& copies, std::int32_t PlannedCopy::*ranges);

/// Whether any two of the new ranges of `copies` meet; when two do, the
/// first of them meets the one that follows it in `inTargetOrder`, so a look
/// at neighbours tells.
bool AnyNewRangesMeet(const std::vector<PlannedCopy>& copies, const std::vector<std::size_t>& inTargetOrder);

/// The new blocks that a plan's copies fill, added in the plan's order, as
/// runs of numbers: the first → one past the last; for the first copy whose
/// new range meets an earlier one's. The runs added so far do not overlap.
class FilledBlocks {
public:
    void Add(std::int64_t first, std::int64_t count) { runs_[first] = first + count; }

    /// The first filled number of the `count` from `first` on, if any.
    std::optional<std::int64_t> FirstIn(std::int64_t first, std::int64_t count) const
    {
        const auto next = runs_.upper_bound(first);
        if (next != runs_.begin() && std::prev(next)->second > first)
            return first;
        if (next != runs_.end() && next->first < first + count)
            return next->first;
        return std::nullopt;
    }

private:
    std::map<std::int64_t, std::int64_t> runs_;
};

/// The new ranges of a plan's first copies, none overlapping another, for
/// the copy that fills a block.
class NewRanges {
public:
    NewRanges(const std::vector<PlannedCopy>& copies, const std::vector<std::size_t>& inTargetOrder, std::size_t count)
        : copies_(copies)
    {
        std::copy_if(inTargetOrder.begin(), inTargetOrder.end(), std::back_inserter(order_),
                     [&](std::size_t copy) { return copy < count; });
    }

    /// The copy whose new range holds `number`, if any.
    std::optional<std::size_t> Filling(std::int64_t number) const
    {
        const auto next = std::upper_bound(order_.begin(), order_.end(), number,
                                           [&](std::int64_t n, std::size_t copy) { return n < copies_[copy].target; });
        if (next == order_.begin())
            return std::nullopt;
        if (number >= NewEnd(copies_[*std::prev(next)]))
            return std::nullopt;
        return *std::prev(next);
    }

    /// One past the last number of the new range of `copy`.
    std::int64_t EndOf(std::size_t copy) const { return NewEnd(copies_[copy]); }

private:
    const std::vector<PlannedCopy>& copies_;
    std::vector<std::size_t> order_;
};
