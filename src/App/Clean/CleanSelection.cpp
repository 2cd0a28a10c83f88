// The clean page's selection over a scan result; see CleanSelection.h.

#include "App/Clean/CleanSelection.h"

#include "App/Clean/CleanPageRules.h"

#include <algorithm>

namespace nerul {

// Everything derived from the previous result goes with it. The place table in particular must be
// emptied, because placeOf builds it only when it is empty and old positions would index into the
// new result.
void CleanSelection::reset(const CleanScanResult* result) {
    result_ = result;
    places_.clear();
    clearFlags();
    figures_.reset();
}

// Builds one zero per item in the shape of the result, which is what lets the other methods use
// the same two indices for flags and items. The figures are left alone, so callers have to drop
// them.
void CleanSelection::clearFlags() {
    selected_.clear();
    if (!result_) return;
    selected_.reserve(result_->candidates.size());
    for (const auto& c : result_->candidates)
        selected_.emplace_back(c.items.size(), std::uint8_t{0});
}

const CleanSelection::ItemPlace* CleanSelection::placeOf(const Uuid& id) const {
    if (!result_) return nullptr;
    if (places_.empty()) {
        std::size_t total = 0;
        for (const auto& c : result_->candidates)
            total += c.items.size();
        places_.reserve(total);
        for (std::uint32_t ci = 0; ci < result_->candidates.size(); ++ci) {
            const auto& items = result_->candidates[ci].items;
            // With a repeated identifier the first place wins, so a look-up leads to that item
            // only.
            for (std::uint32_t ii = 0; ii < items.size(); ++ii)
                places_.try_emplace(items[ii].id, ItemPlace{ci, ii});
        }
    }
    const auto it = places_.find(id);
    return it == places_.end() ? nullptr : &it->second;
}

bool CleanSelection::isSelected(const Uuid& id) const {
    const ItemPlace* place = placeOf(id);
    return place && selected_[place->candidate][place->item] != 0;
}

std::unordered_set<Uuid> CleanSelection::ids() const {
    std::unordered_set<Uuid> ids;
    if (!result_) return ids;
    for (std::size_t ci = 0; ci < selected_.size(); ++ci)
        for (std::size_t ii = 0; ii < selected_[ci].size(); ++ii)
            if (selected_[ci][ii]) ids.insert(result_->candidates[ci].items[ii].id);
    return ids;
}

// Clears first, so the given set replaces the selection instead of adding to it.
void CleanSelection::set(const std::unordered_set<Uuid>& ids) {
    clearFlags();
    for (const auto& id : ids)
        if (const ItemPlace* place = placeOf(id)) selected_[place->candidate][place->item] = 1;
    figures_.reset();
}

std::vector<FileItem> CleanSelection::items() const {
    std::vector<FileItem> items;
    if (!result_) return items;
    // The count of selected items is the exact final size, so the list allocates once.
    items.reserve(static_cast<std::size_t>(figures().count));
    for (std::size_t ci = 0; ci < selected_.size(); ++ci)
        for (std::size_t ii = 0; ii < selected_[ci].size(); ++ii)
            if (selected_[ci][ii]) items.push_back(result_->candidates[ci].items[ii]);
    return items;
}

bool CleanSelection::selectAll() {
    if (!result_) return false;
    for (auto& flags : selected_)
        std::fill(flags.begin(), flags.end(), std::uint8_t{1});
    figures_.reset();
    return true;
}

bool CleanSelection::toggle(const Uuid& id) {
    const ItemPlace* place = placeOf(id);
    if (!place) return false;
    auto& flag = selected_[place->candidate][place->item];
    flag = flag ? 0 : 1;
    figures_.reset();
    return true;
}

// Brings the cached figures up to date instead of dropping them. They are fetched before any flag
// is written; fetched later, they could already hold the change and it would be counted twice.
bool CleanSelection::setCandidate(int row, bool selected) {
    if (!result_ || row < 0 || row >= static_cast<int>(result_->candidates.size())) return false;
    const auto& items = result_->candidates[static_cast<std::size_t>(row)].items;
    // The figures follow the items that actually changed, so a large candidate costs one pass.
    Figures figures = this->figures();
    int changed = 0;
    std::int64_t bytes = 0;
    int costly = 0;
    auto& flags = selected_[static_cast<std::size_t>(row)];
    const std::uint8_t wanted = selected ? 1 : 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items already in the wanted state don't count. Selecting a candidate of 5 items with 2
        // selected gives 3 changes, so its figure goes from 2 to 5; clearing it afterwards takes
        // off 5.
        if (flags[i] == wanted) continue;
        flags[i] = wanted;
        const auto& item = items[i];
        ++changed;
        bytes += item.size;
        if (item.tier == RiskTier::expensive) ++costly;
    }
    const int sign = selected ? 1 : -1;
    figures.count += sign * changed;
    figures.bytes += sign * bytes;
    figures.costlyCount += sign * costly;
    figures.perCandidate[static_cast<std::size_t>(row)] += sign * changed;
    figures_ = std::move(figures);
    return true;
}

// Works the figures out on the first call after a change and keeps them. The returned reference
// points into that cache, so it must not be held across a change of the selection.
const CleanSelection::Figures& CleanSelection::figures() const {
    if (figures_) return *figures_;
    Figures f;
    if (result_) {
        f.perCandidate.reserve(result_->candidates.size());
        f.filesPerCandidate.reserve(result_->candidates.size());
        for (const auto& c : result_->candidates) {
            int inCandidate = 0;
            // Counts the files of all items, selected or not, so setCandidate has no need to touch
            // this figure.
            f.filesPerCandidate.push_back(CleanPageRules::totalFiles(c.items));
            // One entry is pushed per finished candidate, so the size so far is the index of the
            // current one. This holds only while the push stays at the end of the loop body.
            const auto& flags = selected_[f.perCandidate.size()];
            for (std::size_t i = 0; i < c.items.size(); ++i) {
                const auto& item = c.items[i];
                if (!flags[i]) continue;
                ++inCandidate;
                f.bytes += item.size;
                if (item.tier == RiskTier::expensive) ++f.costlyCount;
            }
            f.count += inCandidate;
            f.perCandidate.push_back(inCandidate);
        }
    }
    return figures_.emplace(std::move(f));
}

// Rows outside the result, and any row when there is no result, give 0.
int CleanSelection::selectedInCandidate(int row) const {
    const auto& per = figures().perCandidate;
    return row >= 0 && row < static_cast<int>(per.size()) ? per[static_cast<std::size_t>(row)] : 0;
}

std::int64_t CleanSelection::filesInCandidate(int row) const {
    const auto& files = figures().filesPerCandidate;
    return row >= 0 && row < static_cast<int>(files.size()) ? files[static_cast<std::size_t>(row)] : 0;
}

} // namespace nerul
