#pragma once

// What each system's interrupt hold tells the one rule of InterruptionPoint
// (platform/InterruptHold.cpp); asked on the thread that takes the holds.
namespace interrupt_system {

/// Whether a hold lives.
bool Holding();

/// Whether the watch noted a request.
bool Noted();

/// Whether a request that a watch would note came during the hold, or one
/// was noted before it.
bool WatchedDuringHold();

} // namespace interrupt_system
