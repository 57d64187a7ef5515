#pragma once

#include "index/CopyPlan.h"
#include "index/plan/PlanCheck.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// The digests of the new blocks of `copies`, in the order of their new
/// ranges, from those of their sources as checked. A source block that an
/// earlier copy fills (`chained`) gets the bytes that copy writes there.
/// `digests` is used up.
std::vector<std::uint32_t> NewBlockDigests(const std::vector<PlannedCopy>& copies,
                                           const std::vector<std::size_t>& inTargetOrder, bool chained,
                                           CopyDigests& digests);
