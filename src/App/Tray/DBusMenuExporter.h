#pragma once
// Exports a menu tree through com.canonical.dbusmenu, the menu protocol tray hosts speak. The tree is
// rebuilt from `provider` each time a host is about to show the menu, so it carries the latest figures;
// a click on an item calls `onAction` with the item's action name.

#include "App/Tray/TrayRules.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace nerul {

struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<QDBusVariant> children;
};
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& item);

class DBusMenuExporter : public QObject {
    Q_OBJECT
public:
    explicit DBusMenuExporter(QObject* parent = nullptr);

    /// Builds the tree; called when a host opens the menu (and once at the start).
    std::function<std::vector<TrayRules::MenuEntry>()> provider;
    /// A click on an item with an action.
    std::function<void(const std::string&)> onAction;

    bool exportOn(QDBusConnection& bus, const QString& path);
    /// Takes a fresh tree from the provider; tells hosts when its layout changed.
    void refresh();
    unsigned revision() const { return revision_; }

    // The protocol, called by the adaptor.
    DBusMenuLayoutItem layout(int parentId, int depth, const QStringList& names) const;
    DBusMenuItemPropertiesList groupProperties(const QList<int>& ids, const QStringList& names) const;
    QVariantMap properties(int id, const QStringList& names = {}) const;
    void event(int id, const QString& eventId);
    bool aboutToShow(int id);

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const nerul::DBusMenuItemPropertiesList& updated,
                                const nerul::DBusMenuItemKeysList& removed);

private:
    struct Node {
        TrayRules::MenuEntry entry;
        std::vector<int> children;
    };
    void add(const TrayRules::MenuEntry& entry, int parent);
    std::vector<Node> nodes_; ///< index = item id; 0 is the root
    unsigned revision_ = 0;
    QString signature_;
};

} // namespace nerul

Q_DECLARE_METATYPE(nerul::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(nerul::DBusMenuItemProperties)
Q_DECLARE_METATYPE(nerul::DBusMenuItemKeys)
