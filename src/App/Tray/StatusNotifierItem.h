#pragma once
// The tray item as a StatusNotifierItem of our own on the session bus: an icon pixmap drawn from the
// status cells, the cells' text as a label and tool tip, a click that opens the drop-down panel at the
// pointer and a menu exported through com.canonical.dbusmenu. While an alert is up the item asks for
// attention. The item registers with the desktop's StatusNotifierWatcher and registers again when a new
// watcher appears.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace nerul {

class DBusMenuExporter;
struct MenuEntryList;

struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb; ///< ARGB32 in network byte order
};
using SniPixmapList = QList<SniPixmap>;

struct SniToolTip {
    QString iconName;
    SniPixmapList pixmaps;
    QString title;
    QString body;
};

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& p);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& p);
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& t);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& t);

/// An image as the bus carries it.
SniPixmap toSniPixmap(const QImage& image);

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kObjectPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";

    explicit StatusNotifierItem(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    /// Claims the item's bus name, exports the item and the menu and registers with the watcher.
    /// False when the bus or the object path is not ours.
    bool publish();
    /// Registered with a watcher that answered, and that watcher reports a host showing items.
    bool isShown() const { return registered_ && hostPresent_; }
    QString serviceName() const { return serviceName_; }

    /// New icon images (one per size), the attention icon's images that go with them, label and tool tip;
    /// sends NewIcon (and NewAttentionIcon while an alert is up) / XAyatanaNewLabel / NewToolTip only for
    /// what changed.
    void setContent(const QList<QImage>& icons, const QList<QImage>& attentionIcons, const QString& label,
                    const QString& toolTip);
    /// While an alert is up the item asks for attention (status "NeedsAttention"), with an attention icon
    /// for hosts that draw one, and its tool tip carries the alert's title and message; `clearAlert`
    /// brings back the normal status and tool tip. Each sends NewStatus and NewToolTip when something
    /// changed, and NewAttentionIcon as the alert comes up and whenever the picture changes during it.
    void showAlert(const QString& title, const QString& message);
    void clearAlert();
    bool showsAlert() const { return alert_.has_value(); }
    /// How many change signals the item has sent (NewIcon, NewAttentionIcon, NewToolTip, NewStatus and the
    /// label signal each count one).
    int updatesSent() const { return updatesSent_; }

    DBusMenuExporter& menu() { return *menu_; }

    /// Called by the host.
    std::function<void(QPoint)> onActivate;
    std::function<void(QPoint)> onSecondaryActivate;
    std::function<void(QPoint)> onContextMenu;

    // Read by the adaptor.
    SniPixmapList iconPixmaps() const { return pixmaps_; }
    SniPixmapList attentionIconPixmaps() const { return attentionPixmaps_; }
    QString label() const { return label_; }
    QString status() const;
    SniToolTip toolTip() const;

signals:
    /// Whether the item is shown by a host changed.
    void shownChanged(bool shown);
    void NewIcon();
    void NewAttentionIcon();
    void NewToolTip();
    void NewTitle();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private slots:
    void refreshHost();

private:
    void registerWithWatcher();
    void setRegistered(bool registered, bool host);

    QDBusConnection bus_;
    QString serviceName_;
    std::unique_ptr<DBusMenuExporter> menu_;
    SniPixmapList pixmaps_;
    SniPixmapList attentionPixmaps_;
    QString label_;
    QString toolTipText_;
    struct Alert {
        QString title;
        QString message;
    };
    std::optional<Alert> alert_;
    int updatesSent_ = 0;
    bool registered_ = false;
    bool hostPresent_ = false;
    bool published_ = false;
};

} // namespace nerul

Q_DECLARE_METATYPE(nerul::SniPixmap)
Q_DECLARE_METATYPE(nerul::SniToolTip)
