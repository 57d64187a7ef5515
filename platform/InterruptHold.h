#pragma once

/// While an InterruptHold lives, the requests to end the process that a user
/// or the system makes wait: on POSIX SIGINT, SIGTERM, SIGHUP and SIGQUIT;
/// on Windows the console's control events (Ctrl-C, Ctrl-Break, closing the
/// console). When the outermost hold ends, a request that came meanwhile
/// takes its usual effect: the process ends as that request ends it, unless
/// an InterruptWatch lives, which then notes it. A signal the process
/// ignores stays ignored. Holds nest; they are taken on one thread at a
/// time. Nothing holds SIGKILL or a forced end.
class InterruptHold {
public:
    InterruptHold();
    ~InterruptHold();
    InterruptHold(const InterruptHold&) = delete;
    InterruptHold& operator=(const InterruptHold&) = delete;
};

/// While an InterruptWatch lives, a request to end the process (those a hold
/// holds; on Windows Ctrl-C and Ctrl-Break) does not end it: the first is
/// noted, and long work stops at its next point of progress with
/// EInterrupted (InterruptionPoint), or, inside a hold, once the hold ends
/// and the work is whole. The program then says what became of its work,
/// and ends as the request would have ended it (EndAsRequested). One watch
/// lives at a time, on the thread that takes the holds. A request noted and
/// not acted on takes its usual effect when the watch ends.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    /// Whether a request was noted; may be asked on any thread.
    static bool Requested();

    /// Ends the process as the noted request ends it: on POSIX by its
    /// signal, its usual action restored; on Windows with the status of a
    /// process ended by Ctrl-C.
    [[noreturn]] static void EndAsRequested();
};

/// While an InterruptRollback lives inside a hold, the work under the hold
/// can still be put back whole (a change before its commit point): a
/// request that a watch would note stops it at its next point, and the hold
/// lasts on while the work is put back; once the hold ends, the watch notes
/// the request. Without a watch (a window) it changes nothing. Rollbacks
/// nest, on the thread that takes the holds.
class InterruptRollback {
public:
    InterruptRollback();
    ~InterruptRollback();
    InterruptRollback(const InterruptRollback&) = delete;
    InterruptRollback& operator=(const InterruptRollback&) = delete;
};

/// A request to stop that the program makes itself, while its work runs on
/// another thread (a window's stop button): once asked, the work meets it
/// at its points as it meets a request that a watch noted, without a watch
/// or a signal: outside a hold it stops there; inside one, while a rollback
/// lives, it stops the work, which is then put back; else it waits for the
/// hold's end, and the work ends as made. Asking changes nothing of how
/// the process answers a signal. One lives at a time, for one piece of
/// work.
class InterruptRequest {
public:
    InterruptRequest();
    ~InterruptRequest();
    InterruptRequest(const InterruptRequest&) = delete;
    InterruptRequest& operator=(const InterruptRequest&) = delete;

    /// Asks the work to stop; may be called on any thread.
    void Ask();

    /// Whether it was asked; may be asked on any thread.
    bool Asked() const;
};

/// Whether long work has been asked to stop, by a request a watch noted or
/// by the program's own (InterruptRequest); may be asked on any thread, by
/// work on a thread of its own, which meets no InterruptionPoint.
bool StopAsked();

/// A point where long work may stop: outside every hold, a request that a
/// watch noted, or an InterruptRequest asked, stops it; inside one, while
/// an InterruptRollback lives, one that a watch noted before the hold, or
/// would note, or a request asked, does.
/// @throws EInterrupted
void InterruptionPoint();
