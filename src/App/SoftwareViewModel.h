#pragma once
// The software page's view model: one shared instance for the life of the process
// (`AppModel::sharedSoftwareVM()`). The inventory it loads arrives with the software page; until then
// the loader is replaceable and gives no applications.

#include <QObject>
#include <QStringList>

#include <functional>

namespace nerul {

class SoftwareViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    using InventoryLoader = std::function<QStringList()>;

    explicit SoftwareViewModel(QObject* parent = nullptr);

    bool loading() const { return loading_; }
    /// The names of the installed applications, once loaded.
    const QStringList& apps() const { return apps_; }

    /// Does nothing when the application list is filled; otherwise sets `loading` and loads the
    /// inventory on a later turn of the event loop.
    void load();
    void setInventoryLoader(InventoryLoader loader) { loader_ = std::move(loader); }

signals:
    void loadingChanged();
    void appsChanged();

private:
    InventoryLoader loader_;
    QStringList apps_;
    bool loading_ = false;
};

} // namespace nerul
