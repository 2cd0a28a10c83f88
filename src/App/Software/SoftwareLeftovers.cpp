// The software page's leftovers tab; see SoftwareLeftovers.h.

#include "App/Software/SoftwareLeftovers.h"

#include "App/Software/SoftwareListModels.h"
#include "App/Software/SoftwareWorkers.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <algorithm>

namespace nerul {

namespace Rules = SoftwarePageRules;

// The worker pool is held by reference and the list by plain pointer, so both must outlive this
// object.
SoftwareLeftovers::SoftwareLeftovers(std::shared_ptr<SoftwareViewModel::Engine> engine,
                                     SoftwareWorkers& workers, SoftwareLeftoverListModel* list,
                                     std::function<void(const Rules::LeftoverRunNotice&)> report,
                                     QObject* parent)
    : QObject(parent), engine_(std::move(engine)), workers_(workers), list_(list),
      report_(std::move(report)) {}

void SoftwareLeftovers::load(std::set<std::string> installed) {
    // Read again at each call: the folders may have gone (or come) since the last look. Not while a scan or
    // a clean runs: the clean's outcome is what the list shows then.
    if (loading_ || cleaning_) return;
    loading_ = true;
    emit changed();
    // The worker uses only the captured engine and identifiers. Members change inside the
    // delivered callback, which gets the object as l, so they need no lock.
    workers_.run([this, engine = engine_, installed = std::move(installed)](std::stop_token) {
        auto items = engine->orphanLeftovers(installed);
        auto places = engine->leftoverPlaces();
        deliver<SoftwareLeftovers>(
            this, [items = std::move(items), places = std::move(places)](SoftwareLeftovers& l) {
                // order_ holds indexes into items_, so both must change between beginReload and
                // endReload; a view reading in between could follow an old index into the new
                // vector.
                l.list_->beginReload();
                l.items_ = items;
                l.places_ = places;
                l.failures_.clear();
                l.order_ = Rules::leftoverOrder(l.items_, l.sortDescending_);
                l.list_->endReload();
                l.loading_ = false;
                emit l.changed();
                // Preselects the confirmed leftovers after each scan, replacing whatever was
                // checked before; the less certain ones wait for the user.
                l.selectConfirmed();
            });
    });
}

// All changes of the selection come through here. An equal set returns early, so the checkboxes
// are not redrawn and no signal is sent for nothing.
void SoftwareLeftovers::setSelected(std::unordered_set<Uuid> ids) {
    if (ids == selected_) return;
    selected_ = std::move(ids);
    list_->checksChanged();
    emit selectionChanged();
}

void SoftwareLeftovers::selectConfirmed() {
    std::unordered_set<Uuid> ids;
    for (const auto& i : items_)
        if (Rules::isConfirmed(i.confidence)) ids.insert(i.id);
    setSelected(std::move(ids));
}

void SoftwareLeftovers::selectAll() {
    std::unordered_set<Uuid> ids;
    for (const auto& i : items_)
        ids.insert(i.id);
    setSelected(std::move(ids));
}

// Works on a copy, because changing selected_ directly would make setSelected see no difference
// and stay silent.
void SoftwareLeftovers::setChecked(int row, bool checked) {
    if (row < 0 || row >= int(order_.size())) return;
    auto ids = selected_;
    // The row counts the sorted list: with order_ 2, 0, 1, row 0 stands for items_[2].
    const auto& id = items_[size_t(order_[size_t(row)])].id;
    if (checked)
        ids.insert(id);
    else
        ids.erase(id);
    setSelected(std::move(ids));
}

// Only the order is rebuilt; items_ stays put, and the selection and failures are kept by id, so
// they survive the new order.
void SoftwareLeftovers::toggleSort() {
    sortDescending_ = !sortDescending_;
    list_->beginReload();
    order_ = Rules::leftoverOrder(items_, sortDescending_);
    list_->endReload();
    emit orderChanged();
}

void SoftwareLeftovers::revealRow(int row) {
    if (row >= 0 && row < int(order_.size())) engine_->reveal(items_[size_t(order_[size_t(row)])].url);
}

std::vector<ResidualItem> SoftwareLeftovers::sorted() const {
    std::vector<ResidualItem> out;
    for (int i : order_)
        out.push_back(items_[size_t(i)]);
    return out;
}

// Sums over items_ rather than over selected_, so an id without an item adds nothing.
QString SoftwareLeftovers::selectedText() const {
    std::int64_t sum = 0;
    for (const auto& i : items_)
        if (selected_.count(i.id)) sum += i.size;
    return QString::fromStdString(L10n::tr("clean.selectedSize") + ": " + Rules::byteText(sum));
}

// Takes a snapshot of the checked items, so checking or unchecking during the run does not change
// what is moved. With nothing checked no run starts.
void SoftwareLeftovers::cleanSelected() {
    if (cleaning_) return;
    std::vector<ResidualItem> work;
    for (const auto& i : items_)
        if (selected_.count(i.id)) work.push_back(i);
    if (work.empty()) return;
    cleaning_ = true;
    emit changed();
    workers_.run([this, engine = engine_, work = std::move(work)](std::stop_token) {
        auto outcomes = engine->cleanLeftovers(work);
        // work is captured again because the outcomes carry ids only, and the names for the notice
        // come from the items.
        deliver<SoftwareLeftovers>(this, [outcomes = std::move(outcomes), work](SoftwareLeftovers& l) {
            // Only what was moved leaves the list; what stayed keeps its reason.
            std::set<Uuid> moved;
            // Collects the counts for the notice: three items with two moved and one refused give
            // removedCount 2 and one entry in skipped or failed.
            CleanResult run;
            for (const auto& o : outcomes) {
                const auto item =
                    std::find_if(work.begin(), work.end(), [&](const auto& i) { return i.id == o.id; });
                const std::string label =
                    item == work.end() ? std::string() : FSUtil::lastPathComponent(item->url);
                if (o.moved) {
                    moved.insert(o.id);
                    l.failures_.erase(o.id);
                    ++run.removedCount;
                } else {
                    (o.failed ? run.failed : run.skipped).push_back({label, o.reason});
                    l.failures_[o.id] = o.reason;
                }
            }
            // Failed items stay in items_, while indexes after a removed one shift, so order_ has
            // to be computed anew before the reload ends.
            l.list_->beginReload();
            std::erase_if(l.items_, [&](const ResidualItem& i) { return moved.count(i.id) > 0; });
            l.order_ = Rules::leftoverOrder(l.items_, l.sortDescending_);
            l.list_->endReload();
            l.cleaning_ = false;
            emit l.changed();
            l.setSelected({});
            if (auto notice = Rules::leftoverRunNotice(run)) l.report_(*notice);
        });
    });
}

} // namespace nerul
