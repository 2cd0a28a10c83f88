#pragma once
// The software page's leftovers tab: the data of applications no longer installed and where they were
// looked for, their order, the items checked for removal, and moving them to the Trash (what was not moved
// stays in the list with its reason; the run is reported as skipped or failed by what became of its items).
// GUI thread only.

#include "App/Software/SoftwareViewModel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace nerul {

class SoftwareLeftoverListModel;
class SoftwareWorkers;

class SoftwareLeftovers : public QObject {
    Q_OBJECT

public:
    /// A run that left items behind is reported through `report`.
    SoftwareLeftovers(std::shared_ptr<SoftwareViewModel::Engine> engine, SoftwareWorkers& workers,
                      SoftwareLeftoverListModel* list,
                      std::function<void(const SoftwarePageRules::LeftoverRunNotice&)> report,
                      QObject* parent = nullptr);

    /// Looks for leftovers of applications other than `installed` (by identifier), anew at each call,
    /// unless a scan or a clean is running.
    void load(std::set<std::string> installed);
    void selectConfirmed();
    void selectAll();
    void setSelected(std::unordered_set<Uuid> ids);
    /// The checkbox of a row of the shown (sorted) list.
    void setChecked(int row, bool checked);
    void toggleSort();
    void revealRow(int row);
    /// Moves the checked items to the Trash.
    void cleanSelected();

    const std::vector<ResidualItem>& items() const { return items_; }
    const std::vector<int>& order() const { return order_; }
    std::vector<ResidualItem> sorted() const;
    const std::unordered_set<Uuid>& selected() const { return selected_; }
    const std::map<Uuid, std::string>& failures() const { return failures_; }
    /// Where the last scan looked, as the page shows them.
    const std::vector<std::string>& places() const { return places_; }
    bool loading() const { return loading_; }
    bool cleaning() const { return cleaning_; }
    bool sortDescending() const { return sortDescending_; }
    QString selectedText() const;

signals:
    void changed();
    void selectionChanged();
    void orderChanged();

private:
    std::shared_ptr<SoftwareViewModel::Engine> engine_;
    SoftwareWorkers& workers_;
    SoftwareLeftoverListModel* list_;
    std::function<void(const SoftwarePageRules::LeftoverRunNotice&)> report_;

    std::vector<ResidualItem> items_;
    std::vector<std::string> places_;
    std::vector<int> order_;
    std::unordered_set<Uuid> selected_;
    std::map<Uuid, std::string> failures_;
    bool loading_ = false;
    bool cleaning_ = false;
    bool sortDescending_ = true;
};

} // namespace nerul
