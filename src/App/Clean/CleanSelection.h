#pragma once
// The clean page's selection over a scan result: one flag per item, aligned with the result's candidates
// and items (checking a candidate of 100,000 items writes flags instead of hashing identifiers), the
// look-up from an item's identifier to its place, and the figures the page shows of the selection,
// worked out once per change.

#include "Cleaning/CleanModels.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nerul {

class CleanSelection {
public:
    /// What the page shows of the selection.
    struct Figures {
        int count = 0;
        std::int64_t bytes = 0;
        int costlyCount = 0;                         ///< selected items of the expensive tier
        std::vector<int> perCandidate;               ///< selected items per candidate, in candidate order
        std::vector<std::int64_t> filesPerCandidate; ///< files of all items per candidate
    };

    /// Selects nothing of `result` (none: no result). The result must stay where it is until the next
    /// reset.
    void reset(const CleanScanResult* result);

    bool isSelected(const Uuid& id) const;
    /// The selected items' identifiers.
    std::unordered_set<Uuid> ids() const;
    /// Selects exactly the given items; identifiers the result does not hold are ignored.
    void set(const std::unordered_set<Uuid>& ids);
    /// The selected items, in candidate order.
    std::vector<FileItem> items() const;
    /// Every item; false without a result.
    bool selectAll();
    /// Flips one item; false when the result does not hold it.
    bool toggle(const Uuid& id);
    /// Every item of the candidate at `row` selected or cleared; false for a row the result does not have.
    bool setCandidate(int row, bool selected);

    const Figures& figures() const;
    /// How many items of the candidate at `row` are selected.
    int selectedInCandidate(int row) const;
    /// How many files the items of the candidate at `row` hold together.
    std::int64_t filesInCandidate(int row) const;

private:
    struct ItemPlace {
        std::uint32_t candidate = 0;
        std::uint32_t item = 0;
    };
    /// Where the item sits in the result; the table is built on the first look-up.
    const ItemPlace* placeOf(const Uuid& id) const;
    void clearFlags();

    const CleanScanResult* result_ = nullptr;
    std::vector<std::vector<std::uint8_t>> selected_;
    mutable std::unordered_map<Uuid, ItemPlace> places_;
    mutable std::optional<Figures> figures_;
};

} // namespace nerul
