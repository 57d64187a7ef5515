#pragma once

/// While an InterruptHold lives, the requests to end the process that a user
/// or the system makes wait: on POSIX SIGINT, SIGTERM, SIGHUP and SIGQUIT;
/// on Windows the console's control events (Ctrl-C, Ctrl-Break, closing the
/// console, logoff, shutdown). When the outermost hold ends, a request that
/// came meanwhile takes its usual effect: the process ends as that request
/// ends it. A signal the process ignores stays ignored. Holds nest; they are
/// taken on one thread at a time. Nothing holds SIGKILL or a forced end.
class InterruptHold {
public:
    InterruptHold();
    ~InterruptHold();
    InterruptHold(const InterruptHold&) = delete;
    InterruptHold& operator=(const InterruptHold&) = delete;
};
