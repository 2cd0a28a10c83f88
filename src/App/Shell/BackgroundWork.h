#pragma once
// A Qt-side object that runs work on other threads (a scan, a clean, a search). Every live one is asked to
// end its work when the application quits. GUI thread only.

namespace nerul {

class BackgroundWork {
public:
    BackgroundWork();
    virtual ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    /// Cancels what runs and waits for its threads to end. Results they queued to this object's thread may
    /// still be pending when it returns.
    virtual void endWork() = 0;

    /// Quitting: ends the work of every live BackgroundWork, newest first. A running scan or clean is
    /// cancelled and waited for, and what it posted (the clean's history record and result) is delivered
    /// before this returns. Safe to call more than once.
    static void endAll();
};

} // namespace nerul
