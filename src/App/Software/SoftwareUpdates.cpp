// The software page's updates tab; see SoftwareUpdates.h.

#include "App/Software/SoftwareUpdates.h"

#include "App/Software/SoftwareListModels.h"
#include "App/Software/SoftwareWorkers.h"

namespace nerul {

namespace Rules = SoftwarePageRules;

// list_ and workers_ are only borrowed, so both must outlive this object.
SoftwareUpdates::SoftwareUpdates(std::shared_ptr<SoftwareViewModel::Engine> engine, SoftwareWorkers& workers,
                                 SoftwareUpdateListModel* list, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), workers_(workers), list_(list) {}

void SoftwareUpdates::check(const std::vector<AppRecord>& installed) {
    // A call during a running check is dropped, not queued; checking_ falls back to false only
    // when the results are delivered.
    if (checking_) return;
    checking_ = true;
    checkDone_ = false;
    list_->beginReload();
    updates_.clear();
    list_->endReload();
    emit changed();
    // The worker gets its own copies of the engine pointer and the application list, since the
    // caller's list may change meanwhile.
    workers_.run([this, engine = engine_, apps = installed](std::stop_token) {
        const auto casks = engine->outdatedCasks();
        const auto candidates = Rules::updateCandidates(apps);
        // Feeds and sources see only the candidates, while the desktop query gets every installed
        // application; the merge then joins all answers into one list.
        const auto feeds = engine->feedUpdates(candidates);
        const auto desktop = engine->desktopUpdates(apps);
        const auto sources = engine->updateSources(candidates);
        auto merged = Rules::mergeUpdates(candidates, casks, feeds, desktop);
        deliver<SoftwareUpdates>(this, [merged = std::move(merged), sources](SoftwareUpdates& u) {
            u.list_->beginReload();
            u.updates_ = merged;
            u.list_->endReload();
            u.checkedSources_ = sources;
            u.checking_ = false;
            u.checkDone_ = true;
            emit u.changed();
        });
    });
}

} // namespace nerul
