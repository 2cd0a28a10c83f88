/*
 * Publishes a tray item on D-Bus and keeps its host informed of changes. An adaptor exposes the
 * item's state as properties and turns host clicks into callbacks, while the item holds the state:
 * pictures, label, tool tip and an optional alert. publish() must succeed before a host can reach
 * any of it; registration with the watcher then runs asynchronously, and its outcome shows up
 * later through shownChanged. Content setters store the new value first and then emit a change
 * signal, because hosts answer such a signal by reading the property back.
 */
#include "App/Tray/StatusNotifierItem.h"

#include "App/Tray/DBusMenuExporter.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

namespace nerul {

namespace {
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// The static local runs the registrations once per process, however many items are constructed.
// They have to happen before any property of these types is marshalled.
void registerTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmapList>();
        qDBusRegisterMetaType<SniToolTip>();
        // The properties name the list by its alias; introspection looks types up by that name.
        qRegisterMetaType<SniPixmapList>("nerul::SniPixmapList");
        return true;
    }();
    (void)once;
}
} // namespace

// The order of the fields is the wire format, a structure of width, height and pixel bytes, so it
// must stay the same here and in the reading operator.
QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& p) {
    arg.beginStructure();
    arg << p.width << p.height << p.argb;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& p) {
    arg.beginStructure();
    arg >> p.width >> p.height >> p.argb;
    arg.endStructure();
    return arg;
}

// Written as icon name, pictures, title, body, the order hosts expect for the ToolTip property.
// The picture list relies on the SniPixmap operators above.
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& t) {
    arg.beginStructure();
    arg << t.iconName << t.pixmaps << t.title << t.body;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& t) {
    arg.beginStructure();
    arg >> t.iconName >> t.pixmaps >> t.title >> t.body;
    arg.endStructure();
    return arg;
}

// The result holds four bytes per pixel in the order A, R, G, B, rows packed without padding, so a
// 22 by 22 image gives 1936 bytes. A premultiplied pixel 0x33330000 becomes 0x33FF0000 and is
// stored as 33 FF 00 00 on any machine.
SniPixmap toSniPixmap(const QImage& image) {
    // One pass to straight ARGB in network byte order: from the painter's premultiplied pixels (or any
    // other format, converted to them first) unpremultiplied on the way, from straight ARGB as it is.
    const bool straight = image.format() == QImage::Format_ARGB32;
    const QImage src = straight || image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    SniPixmap p{src.width(), src.height(), {}};
    // Widened before multiplying, so the byte count is not computed in int.
    p.argb.resize(static_cast<qsizetype>(src.width()) * src.height() * 4);
    auto* out = reinterpret_cast<quint32*>(p.argb.data());
    for (int y = 0; y < src.height(); ++y) {
        // Rows are fetched one at a time since an image's scan lines may be padded, while the
        // output pointer simply runs on.
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x)
            *out++ = qToBigEndian(quint32(straight ? line[x] : qUnpremultiply(line[x])));
    }
    return p;
}

// The D-Bus face of the item. It keeps no state of its own: each property read asks the item, so a
// host sees whatever is stored at that moment. The property, slot and signal names are the
// protocol and cannot be renamed freely.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(nerul::SniPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(nerul::SniPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ iconName)
    Q_PROPERTY(nerul::SniPixmapList AttentionIconPixmap READ attentionIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(nerul::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ empty)
    Q_PROPERTY(QString IconThemePath READ empty)
public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {
        // Connects the item's signals to the adaptor's signals of the same name and signature,
        // which is how an emit in the item reaches the bus. A signal changed on one side only
        // would silently stop being relayed.
        setAutoRelaySignals(true);
    }
    QString category() const { return QStringLiteral("SystemServices"); }
    QString id() const { return QStringLiteral("dovrek"); }
    QString title() const { return QStringLiteral("Dovrek"); }
    QString status() const { return item_->status(); }
    int windowId() const { return 0; }
    // Until the first cells are drawn the host shows the application's themed icon.
    QString iconName() const {
        // The name goes empty as soon as pictures exist, so that a host which prefers names over
        // pictures does not keep showing the themed icon. AttentionIconName reads this too.
        return item_->iconPixmaps().isEmpty() ? QStringLiteral("io.dovrek.Dovrek") : QString();
    }
    SniPixmapList iconPixmap() const { return item_->iconPixmaps(); }
    // The cells marked for attention; before any, the application's icon as above.
    SniPixmapList attentionIconPixmap() const { return item_->attentionIconPixmaps(); }
    SniPixmapList noPixmaps() const { return {}; }
    QString empty() const { return {}; }
    SniToolTip toolTip() const { return item_->toolTip(); }
    // False tells the host that a primary click should call Activate rather than just open the
    // menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(StatusNotifierItem::kMenuPath); }
    QString label() const { return item_->label(); }

public slots:
    void Activate(int x, int y) {
        // The callbacks are optional; a click without one is ignored.
        if (item_->onActivate) item_->onActivate({x, y});
    }
    void SecondaryActivate(int x, int y) {
        if (item_->onSecondaryActivate) item_->onSecondaryActivate({x, y});
    }
    void ContextMenu(int x, int y) {
        if (item_->onContextMenu) item_->onContextMenu({x, y});
    }
    void Scroll(int, const QString&) {}

signals:
    void NewIcon();
    void NewAttentionIcon();
    void NewToolTip();
    void NewTitle();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // Not owned: the item is this adaptor's QObject parent and deletes it.
    StatusNotifierItem* item_;
};

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), menu_(std::make_unique<DBusMenuExporter>()) {
    registerTypes();
    // Numbers the items within the process, so two of them get distinct bus names: for process
    // 4242, names ending in -4242-1 and -4242-2.
    static int instance = 0;
    serviceName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(++instance);
}

StatusNotifierItem::~StatusNotifierItem() {
    // A publish() that failed has already taken back its own registrations, so there is only
    // something to undo after a successful one.
    if (!published_) return;
    bus_.unregisterObject(QString::fromLatin1(kObjectPath));
    bus_.unregisterObject(QString::fromLatin1(kMenuPath));
    bus_.unregisterService(serviceName_);
}

// True means the item is reachable on the bus, not that a host shows it yet. Calling it again
// after success does nothing, and each failing step undoes the registrations made before it.
bool StatusNotifierItem::publish() {
    if (published_) return true;
    if (!bus_.isConnected()) return false;
    // Must exist before registerObject, which exports the adaptors attached to the item. The item
    // owns it as its parent.
    new StatusNotifierItemAdaptor(this);
    if (!bus_.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!menu_->exportOn(bus_, QString::fromLatin1(kMenuPath))) {
        bus_.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    // The name is claimed last, so whoever finds it on the bus can already reach both the item and
    // its menu.
    if (!bus_.registerService(serviceName_)) {
        bus_.unregisterObject(QString::fromLatin1(kObjectPath));
        bus_.unregisterObject(QString::fromLatin1(kMenuPath));
        return false;
    }
    published_ = true;

    // A watcher that starts (or restarts with the panel) gets the item again; one that leaves hides it.
    auto* services =
        new QDBusServiceWatcher(kWatcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(services, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // An empty new owner means the watcher has left the bus.
                if (owner.isEmpty())
                    setRegistered(false, false);
                else
                    registerWithWatcher();
            });
    // Both host signals lead to a fresh read of the watcher's property instead of a count kept
    // here: if one of two hosts leaves, the property still says that one is present.
    bus_.connect(kWatcherService, kWatcherPath, kWatcherInterface,
                 QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(refreshHost()));
    bus_.connect(kWatcherService, kWatcherPath, kWatcherInterface,
                 QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(refreshHost()));
    // The service watcher reports only later changes of owner, so a watcher already running has to
    // be addressed here.
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::registerWithWatcher() {
    auto call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherInterface,
                                               QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    // Parented to the item, so a reply arriving after the item is destroyed calls nothing.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            setRegistered(false, false);
            return;
        }
        // Set directly, without a signal: refreshHost() needs it, and the host's answer then
        // passes through setRegistered(), which announces any change.
        registered_ = true;
        refreshHost();
    });
}

void StatusNotifierItem::refreshHost() {
    if (!registered_) return;
    auto get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"));
    get << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // registered_ is read when the reply arrives, not when the question was sent, so a watcher
        // lost in between is not marked as registered again. A failed read counts as no host.
        setRegistered(registered_, !reply.isError() && reply.value().variant().toBool());
    });
}

void StatusNotifierItem::setRegistered(bool registered, bool host) {
    const bool before = isShown();
    registered_ = registered;
    hostPresent_ = host;
    // Compares the combined state before and after, so repeated replies with the same outcome emit
    // nothing.
    if (isShown() != before) emit shownChanged(isShown());
}

QString StatusNotifierItem::status() const {
    return alert_ ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

SniToolTip StatusNotifierItem::toolTip() const {
    // The alert only covers the normal text, which stays in toolTipText_ and returns once the
    // alert is cleared.
    if (alert_) return {QString(), {}, alert_->title, alert_->message};
    return {QString(), {}, QStringLiteral("Dovrek"), toolTipText_};
}

// The first alert sends three signals, a changed text during an alert only the tool tip, and an
// identical one nothing. updatesSent_ counts the signals accordingly.
void StatusNotifierItem::showAlert(const QString& title, const QString& message) {
    const bool wasShown = alert_.has_value();
    if (wasShown && alert_->title == title && alert_->message == message) return;
    // Stored before the emits, since status() and toolTip() derive their answers from it.
    alert_ = Alert{title, message};
    if (!wasShown) {
        // The attention picture first, so a host that swaps pictures on the new status has it.
        updatesSent_ += 2;
        emit NewAttentionIcon();
        emit NewStatus(status());
    }
    ++updatesSent_;
    emit NewToolTip();
}

void StatusNotifierItem::clearAlert() {
    if (!alert_) return;
    alert_.reset();
    updatesSent_ += 2;
    emit NewStatus(status());
    emit NewToolTip();
}

// Compares each part with what was last stored and signals only the parts that differ, so it can
// be called on every refresh.
void StatusNotifierItem::setContent(const QList<QImage>& icons, const QList<QImage>& attentionIcons,
                                    const QString& label, const QString& toolTip) {
    SniPixmapList pixmaps;
    for (const auto& icon : icons)
        if (!icon.isNull()) pixmaps.append(toSniPixmap(icon));
    // The sizes are compared first because std::equal walks the old list to the length of the new
    // one.
    const bool iconChanged =
        pixmaps.size() != pixmaps_.size() ||
        !std::equal(pixmaps.begin(), pixmaps.end(), pixmaps_.begin(),
                    [](const SniPixmap& a, const SniPixmap& b) {
                        return a.width == b.width && a.height == b.height && a.argb == b.argb;
                    });
    if (iconChanged) {
        // The attention pictures are rebuilt only along with the normal ones; a call that changes
        // just attentionIcons has no effect.
        attentionPixmaps_.clear();
        for (const auto& icon : attentionIcons)
            if (!icon.isNull()) attentionPixmaps_.append(toSniPixmap(icon));
        pixmaps_ = std::move(pixmaps);
        ++updatesSent_;
        emit NewIcon();
        // Without an alert the new attention pictures are stored unannounced; showAlert()
        // announces them when they are needed.
        if (alert_) {
            ++updatesSent_;
            emit NewAttentionIcon();
        }
    }
    if (label != label_) {
        label_ = label;
        ++updatesSent_;
        emit XAyatanaNewLabel(label_, QString());
    }
    if (toolTip != toolTipText_) {
        toolTipText_ = toolTip;
        // While an alert is up the tool tip shows the alert; the new text is shown when it clears.
        if (!alert_) {
            ++updatesSent_;
            emit NewToolTip();
        }
    }
}

} // namespace nerul

#include "StatusNotifierItem.moc"
