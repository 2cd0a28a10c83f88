/*
 * Publishes a menu tree as numbered D-Bus items and turns a host's clicks back into action names.
 * refresh() flattens the provider's tree into nodes_, where an item's index is its id and 0 is the
 * root; the adaptor passes the host's calls to the exporter's methods, which answer from that
 * vector. Each refresh() numbers the items afresh, so an id has meaning only for the tree it was
 * read from. When the compared parts of the tree differ, the revision rises and LayoutUpdated
 * tells hosts to read the menu again.
 */
#include "App/Tray/DBusMenuExporter.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMetaType>

namespace nerul {

// Writes the structure (ia{sv}av). A D-Bus signature cannot describe a type that contains itself,
// so each child travels inside a variant. The fields must keep the order in which operator>> reads
// them.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    // The element type is named up front so that an item without children still gives an array
    // with a known signature.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const auto& child : item.children)
        arg << child;
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    // Emptied first, so reading into an item that was used before does not add to its old
    // children.
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        item.children.append(child);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

// Wire form (ia{sv}): the id, then the property map.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemProperties& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

// Wire form (ias): the id, then the property names.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& item) {
    arg.beginStructure();
    arg << item.id << item.names;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& item) {
    arg.beginStructure();
    arg >> item.id >> item.names;
    arg.endStructure();
    return arg;
}

namespace {

void registerTypes() {
    // The static's initializer runs once, however many exporters are made. The constructor calls
    // this before anything is exported, because Qt can neither marshal nor introspect these types
    // until they are registered.
    static const bool once = [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<QList<QStringList>>();
        // The signal names its list types by their aliases; introspection looks types up by those names.
        qRegisterMetaType<DBusMenuItemPropertiesList>("nerul::DBusMenuItemPropertiesList");
        qRegisterMetaType<DBusMenuItemKeysList>("nerul::DBusMenuItemKeysList");
        return true;
    }();
    (void)once;
}

} // namespace

// The object a host talks to. It keeps no menu state, only a pointer to the exporter, which is
// also its QObject parent and so deletes it.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuAdaptor(DBusMenuExporter* menu) : QDBusAbstractAdaptor(menu), menu_(menu) {
        // Connects the parent's signals to the adaptor's signals of the same signature, which
        // sends them out on the bus. The signal declarations of the two classes must therefore
        // stay alike.
        setAutoRelaySignals(true);
    }
    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // Qt puts the return value first in the reply and the non-const reference parameter after it,
    // so the host receives the revision and then the layout.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   nerul::DBusMenuLayoutItem& layout) {
        layout = menu_->layout(parentId, recursionDepth, propertyNames);
        return menu_->revision();
    }
    nerul::DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& names) {
        return menu_->groupProperties(ids, names);
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        return QDBusVariant(menu_->properties(id, {name}).value(name));
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) { menu_->event(id, eventId); }
    bool AboutToShow(int id) { return menu_->aboutToShow(id); }
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        idErrors.clear();
        QList<int> updates;
        for (int id : ids)
            if (menu_->aboutToShow(id)) updates << id;
        return updates;
    }

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const nerul::DBusMenuItemPropertiesList& updated,
                                const nerul::DBusMenuItemKeysList& removed);

private:
    DBusMenuExporter* menu_;
};

DBusMenuExporter::DBusMenuExporter(QObject* parent) : QObject(parent) {
    registerTypes();
    // Gives id 0 a node at once, so the root can be looked up before the first refresh().
    nodes_.push_back({});
}

bool DBusMenuExporter::exportOn(QDBusConnection& bus, const QString& path) {
    new DBusMenuAdaptor(this);
    // Builds the tree before the object is registered, so the first host to ask finds it filled.
    refresh();
    return bus.registerObject(path, this, QDBusConnection::ExportAdaptors);
}

// Numbers items depth first: a submenu A holding B and C, followed by D, gives A=1, B=2, C=3, D=4,
// with children {1, 4} at the root and {2, 3} at A.
void DBusMenuExporter::add(const TrayRules::MenuEntry& entry, int parent) {
    const int id = static_cast<int>(nodes_.size());
    nodes_.push_back({entry, {}});
    // Nodes are reached by index each time, because push_back may move the vector's storage and
    // leave a reference dangling.
    nodes_[static_cast<std::size_t>(parent)].children.push_back(id);
    for (const auto& child : entry.children)
        add(child, id);
    // The structure now lives in Node::children, so the entry's own copy of the subtree is
    // dropped.
    nodes_[static_cast<std::size_t>(id)].entry.children.clear();
}

void DBusMenuExporter::refresh() {
    std::vector<TrayRules::MenuEntry> tree;
    // Without a provider the menu is the bare root.
    if (provider) tree = provider();
    auto previous = std::move(nodes_);
    nodes_.clear();
    nodes_.push_back({});
    for (const auto& entry : tree)
        add(entry, 0);
    // The revision moves only when something a host shows changed.
    QString signature;
    // Joins each item's text, kind, checked and enabled marks and child count, closed by a null
    // character. An unchecked, enabled "Quit" without children gives "Quit", its kind character,
    // "010" and the null.
    for (std::size_t i = 1; i < nodes_.size(); ++i) {
        const auto& e = nodes_[i].entry;
        signature += QString::fromStdString(e.text) + QChar(int(e.kind)) + QChar(e.checked ? '1' : '0') +
                     QChar(e.enabled ? '1' : '0') + QString::number(nodes_[i].children.size()) + QChar(0);
    }
    if (signature != signature_) {
        signature_ = signature;
        ++revision_;
        // Parent 0 says that the whole tree is to be read again, not one submenu.
        emit LayoutUpdated(revision_, 0);
    }
}

QVariantMap DBusMenuExporter::properties(int id, const QStringList& names) const {
    QVariantMap p;
    // The root has a single property, which marks it as a container; an id outside the tree gives
    // an empty map.
    if (id <= 0 || static_cast<std::size_t>(id) >= nodes_.size()) {
        if (id == 0) p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return p;
    }
    const auto& node = nodes_[static_cast<std::size_t>(id)];
    const auto& e = node.entry;
    using K = TrayRules::MenuEntry::Kind;
    if (e.kind == K::separator) {
        p.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        // The protocol takes a single underscore as the mark of an access key; doubled, it shows
        // as itself, so "disk_1" is sent as "disk__1".
        p.insert(QStringLiteral("label"), QString::fromStdString(e.text).replace('_', QStringLiteral("__")));
        // A submenu stays enabled whatever its entry says, so its children can be reached.
        p.insert(QStringLiteral("enabled"), e.enabled || e.kind == K::submenu);
        if (e.kind == K::submenu) p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        if (e.checkable) {
            // The keep-awake modes exclude one another, so they are shown as radio items; other
            // checkable items get a check mark.
            const bool radio = e.action.rfind("keepAwake:", 0) == 0;
            p.insert(QStringLiteral("toggle-type"),
                     radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
            p.insert(QStringLiteral("toggle-state"), e.checked ? 1 : 0);
        }
        if (!e.shortcut.empty()) {
            const QStringList keys = QString::fromStdString(e.shortcut).split('+');
            // The protocol wants a list of key presses, each a list of key names of its own:
            // "Ctrl+," splits into "Ctrl" and "," and is sent as {"Control", "comma"}.
            QList<QStringList> shortcut{
                {keys.first() == QStringLiteral("Ctrl") ? QStringLiteral("Control") : keys.first(),
                 keys.last() == QStringLiteral(",") ? QStringLiteral("comma") : keys.last()}};
            p.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcut));
        }
    }
    // An empty name list asks for every property; otherwise names the item lacks are left out.
    if (names.isEmpty()) return p;
    QVariantMap filtered;
    for (const auto& name : names)
        if (p.contains(name)) filtered.insert(name, p.value(name));
    return filtered;
}

// A depth of 0 gives the item alone, 1 adds its direct children, and a negative depth, passed down
// as -1, gives the whole subtree. An unknown id comes back as a bare item with that id.
DBusMenuLayoutItem DBusMenuExporter::layout(int parentId, int depth, const QStringList& names) const {
    DBusMenuLayoutItem item;
    item.id = parentId;
    if (parentId < 0 || static_cast<std::size_t>(parentId) >= nodes_.size()) return item;
    item.properties = properties(parentId, names);
    if (depth == 0) return item;
    for (int child : nodes_[static_cast<std::size_t>(parentId)].children)
        item.children.append(
            QDBusVariant(QVariant::fromValue(layout(child, depth < 0 ? -1 : depth - 1, names))));
    return item;
}

DBusMenuItemPropertiesList DBusMenuExporter::groupProperties(const QList<int>& ids,
                                                             const QStringList& names) const {
    DBusMenuItemPropertiesList out;
    for (int id : ids)
        if (id >= 0 && static_cast<std::size_t>(id) < nodes_.size()) out.append({id, properties(id, names)});
    return out;
}

void DBusMenuExporter::event(int id, const QString& eventId) {
    // Hosts also report hovering, opening and closing; these need no answer here.
    if (eventId != QStringLiteral("clicked")) return;
    if (id <= 0 || static_cast<std::size_t>(id) >= nodes_.size()) return;
    const auto& e = nodes_[static_cast<std::size_t>(id)].entry;
    if (e.action.empty() || !e.enabled) return;
    const std::string action = e.action; // the callback may rebuild the tree
    if (onAction) onAction(action);
}

bool DBusMenuExporter::aboutToShow(int id) {
    // Only opening the root rebuilds the tree, so opening a submenu does not renumber the items.
    if (id != 0) return false;
    const unsigned before = revision_;
    refresh();
    // True tells the host that the layout it holds is out of date and must be fetched again.
    return revision_ != before;
}

} // namespace nerul

#include "DBusMenuExporter.moc"
