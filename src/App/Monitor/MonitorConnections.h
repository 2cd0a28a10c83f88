#pragma once
// The connections sheet of the network page: the process it is open for, its socket connections listed
// off the GUI thread (a listing of a sheet that closed meanwhile is dropped), the search over them and
// the rows shown. GUI thread only.

#include "App/Design/RowListModel.h"
#include "Monitor/MetricSamples.h"
#include "Monitor/ProcessConnections.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace nerul {

class MonitorConnections : public QObject {
    Q_OBJECT

public:
    /// Listings run through `runner`.
    explicit MonitorConnections(std::shared_ptr<CommandRunner> runner, QObject* parent = nullptr);
    ~MonitorConnections() override;

    /// Opens the sheet for `record` and lists its connections.
    void open(const ProcessNetworkRecord& record);
    void refresh();
    /// The newest reading of the process the sheet is open for: its traffic line follows it. A reading of
    /// another process (or of an earlier one with the same pid) changes nothing.
    void follow(const std::vector<ProcessNetworkRecord>& records);
    void close();
    bool isOpen() const { return record_.has_value(); }
    bool loading() const { return loads_ > 0 || firstLoadPending_; }
    /// The sheet's header without the process's icon: {pid, name, pidText, traffic, count}.
    QVariantMap header() const;
    /// The process the sheet is open for.
    const std::optional<ProcessNetworkRecord>& record() const { return record_; }
    QString query() const { return query_; }
    void setQuery(const QString& query);
    RowListModel* rows() { return &rows_; }
    /// Blocks until no listing runs; their results are then queued to this thread.
    void waitForListings() { listings_.clear(); }

signals:
    void changed();

private:
    void load();
    void rebuild();

    std::shared_ptr<CommandRunner> runner_;
    std::optional<ProcessNetworkRecord> record_;
    std::vector<ProcessSocketConnection> list_;
    QString query_;
    RowListModel rows_;
    int loads_ = 0;
    bool firstLoadPending_ = false;
    std::uint64_t generation_ = 0;
    std::vector<std::jthread> listings_;
};

} // namespace nerul
