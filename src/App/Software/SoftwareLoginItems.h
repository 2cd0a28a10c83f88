#pragma once
// The software page's login items tab: the items that start with the session, loaded once, and switching
// one on or off (a system item stays as it is). GUI thread only.

#include "App/Software/SoftwareViewModel.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nerul {

class SoftwareLoginListModel;
class SoftwareWorkers;

class SoftwareLoginItems : public QObject {
    Q_OBJECT

public:
    /// A switch that failed is reported through `reportError`.
    SoftwareLoginItems(std::shared_ptr<SoftwareViewModel::Engine> engine, SoftwareWorkers& workers,
                       SoftwareLoginListModel* list, std::function<void(const std::string&)> reportError,
                       QObject* parent = nullptr);

    /// Loads the items when there are none yet.
    void load();
    void toggle(const LoginItemRecord& item);
    void toggleRow(int row);
    void revealRow(int row);
    const std::vector<LoginItemRecord>& items() const { return items_; }
    bool loading() const { return loading_; }

signals:
    void changed();

private:
    std::shared_ptr<SoftwareViewModel::Engine> engine_;
    SoftwareWorkers& workers_;
    SoftwareLoginListModel* list_;
    std::function<void(const std::string&)> reportError_;
    std::vector<LoginItemRecord> items_;
    bool loading_ = false;
};

} // namespace nerul
