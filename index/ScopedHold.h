#pragma once

#include <utility>

/// Fills a module-level owner (a unique_ptr) for the length of a scope and
/// empties it on every way out, so module state never outlives the routine
/// that set it, even when that routine is left by an error.
template <class Owner>
class ScopedHold {
public:
    ScopedHold(Owner& owner, Owner value) : owner_(owner) { owner_ = std::move(value); }
    ~ScopedHold() { owner_.reset(); }

    ScopedHold(const ScopedHold&) = delete;
    ScopedHold& operator=(const ScopedHold&) = delete;

private:
    Owner& owner_;
};
