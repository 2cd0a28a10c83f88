// The software page's login items tab; see SoftwareLoginItems.h.

#include "App/Software/SoftwareLoginItems.h"

#include "App/Software/SoftwareListModels.h"
#include "App/Software/SoftwareWorkers.h"

namespace nerul {

// Only shared handles and references are stored here, and nothing is fetched until load() runs.
// The workers are held by reference and the list by plain pointer, so both have to outlive this
// object.
SoftwareLoginItems::SoftwareLoginItems(std::shared_ptr<SoftwareViewModel::Engine> engine,
                                       SoftwareWorkers& workers, SoftwareLoginListModel* list,
                                       std::function<void(const std::string&)> reportError, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), workers_(workers), list_(list),
      reportError_(std::move(reportError)) {}

void SoftwareLoginItems::load() {
    // An empty result counts as not loaded, so a later call asks the engine again.
    if (!items_.empty() || loading_) return;
    loading_ = true;
    emit changed();
    // The lambda holds its own shared pointer, which keeps the engine alive for as long as the
    // work runs.
    workers_.run([this, engine = engine_](std::stop_token) {
        auto items = engine->loginItems();
        deliver<SoftwareLoginItems>(this, [items = std::move(items)](SoftwareLoginItems& l) {
            // items_ is replaced between the two reset calls, as Qt requires, so a view never
            // reads rows of the old list against the new one.
            l.list_->beginReload();
            l.items_ = items;
            l.list_->endReload();
            l.loading_ = false;
            emit l.changed();
        });
    });
}

void SoftwareLoginItems::toggle(const LoginItemRecord& item) {
    if (item.origin == LoginItemOrigin::system) return;
    workers_.run([this, engine = engine_, item](std::stop_token) {
        auto error = engine->toggleLoginItem(item);
        // The items are read again even after a failed switch, so the rows show the state the
        // engine reports.
        auto items = engine->loginItems();
        deliver<SoftwareLoginItems>(
            this, [error = std::move(error), items = std::move(items)](SoftwareLoginItems& l) {
                if (error) l.reportError_(*error);
                l.list_->beginReload();
                l.items_ = items;
                l.list_->endReload();
                emit l.changed();
            });
    });
}

// A row outside the current list is ignored, which covers an index from before a reload.
void SoftwareLoginItems::toggleRow(int row) {
    if (row >= 0 && row < int(items_.size())) toggle(items_[size_t(row)]);
}

void SoftwareLoginItems::revealRow(int row) {
    if (row >= 0 && row < int(items_.size())) engine_->reveal(items_[size_t(row)].plistURL);
}

} // namespace nerul
