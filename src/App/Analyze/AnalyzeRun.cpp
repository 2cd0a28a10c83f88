// The analyze page's scan and search runs; see AnalyzeRun.h.

#include "App/Analyze/AnalyzeRun.h"

#include "App/Shell/Page.h"
#include "App/Shell/TaskActivityCenter.h"

namespace nerul {

void AnalyzeRunRetirement::retire(std::unique_ptr<AnalyzeRun> run) {
    if (!run) return;
    if (run->activityOpen) activity_->end(Page::analyze);
    run->activityOpen = false;
    // The pointer stays valid after the move below, which passes on ownership and leaves the run
    // where it is.
    AnalyzeRun* r = run.get();
    r->closer = std::jthread([r] {
        // The stream is cancelled first so that the reading thread can end and the join returns.
        r->cancelStream();
        if (r->consumer.joinable()) r->consumer.join();
        r->finished->store(true);
    });
    std::erase_if(retired_, [](const std::unique_ptr<AnalyzeRun>& x) { return x->finished->load(); });
    retired_.push_back(std::move(run));
}

} // namespace nerul
