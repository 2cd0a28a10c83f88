#pragma once
// The cards of a monitor page: each card's figures as a map whose values notify one by one, only when they
// change (a card without its sample holds "loaded" false), and the lists the cards hold (the per-core
// tiles, the volumes, the disk images, the temperature sensors and the accessory batteries). GUI thread
// only.

#include "App/Design/RowListModel.h"
#include "Core/SettingsTypes.h"
#include "Monitor/MetricSamples.h"

#include <QQmlPropertyMap>
#include <QString>
#include <QVariantMap>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace nerul {

class MonitorCards {
public:
    /// Every figure a card can show exists from the start, each card in its loading state.
    MonitorCards();

    /// Shows `snapshot`: the per-core tiles only when `perCore` is on, the volumes of `ejecting` (by
    /// identifier) as being ejected, temperatures in `unit`.
    void show(const MetricSnapshot& snapshot, bool perCore, const std::set<std::string>& ejecting,
              TemperatureUnit unit);

    /// The cards by name ("cpu", "memory", "gpu", "disk", "temperature", "network", "battery").
    QQmlPropertyMap* map() { return &map_; }
    /// The values of card `name` (empty for no such card).
    QVariantMap card(const QString& name) const;
    RowListModel* coreTiles() { return &coreTiles_; }
    RowListModel* volumes() { return &volumes_; }
    RowListModel* imageVolumes() { return &imageVolumes_; }
    RowListModel* sensors() { return &sensors_; }
    RowListModel* accessories() { return &accessories_; }

private:
    /// The rows of the list models the cards hold.
    struct Lists {
        std::vector<QVariantMap> tiles, volumes, imageVolumes, sensors, accessories;
    };

    static QVariantMap values(const MetricSnapshot& snapshot, Lists& lists,
                              const std::set<std::string>& ejecting, TemperatureUnit unit);
    static std::vector<QVariantMap> volumeRows(const std::vector<DiskVolume>& volumes,
                                               const std::set<std::string>& ejecting);
    void publish(const QVariantMap& cards);

    QQmlPropertyMap map_;
    std::map<QString, QQmlPropertyMap*> cardMaps_;
    RowListModel coreTiles_;
    RowListModel volumes_;
    RowListModel imageVolumes_;
    RowListModel sensors_;
    RowListModel accessories_;
};

} // namespace nerul
