#pragma once
// The software page's updates tab: one check at a time over the installed applications (the feeds, the
// casks and the desktop's own sources) and the updates it found. GUI thread only.

#include "App/Software/SoftwareViewModel.h"

#include <QObject>

#include <memory>
#include <vector>

namespace nerul {

class SoftwareUpdateListModel;
class SoftwareWorkers;

class SoftwareUpdates : public QObject {
    Q_OBJECT

public:
    SoftwareUpdates(std::shared_ptr<SoftwareViewModel::Engine> engine, SoftwareWorkers& workers,
                    SoftwareUpdateListModel* list, QObject* parent = nullptr);

    /// Checks `apps` for updates; nothing while a check runs.
    void check(const std::vector<AppRecord>& apps);
    const std::vector<UpdateInfo>& updates() const { return updates_; }
    bool checking() const { return checking_; }
    bool checkDone() const { return checkDone_; }
    /// The sources the last finished check consulted; none before the first.
    const UpdateSources& checkedSources() const { return checkedSources_; }

signals:
    void changed();

private:
    std::shared_ptr<SoftwareViewModel::Engine> engine_;
    SoftwareWorkers& workers_;
    SoftwareUpdateListModel* list_;
    std::vector<UpdateInfo> updates_;
    bool checking_ = false;
    bool checkDone_ = false;
    UpdateSources checkedSources_;
};

} // namespace nerul
