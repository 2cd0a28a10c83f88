/*
 * Settles whether the application draws dark from two inputs: the selection made through apply and
 * the system's scheme, taken from the desktop portal or, without a usable answer, from the
 * palette's window colour. The portal's first reply, its later change signals and the platform's
 * palette events all end in refreshFromSystem, which updates systemDark_ before it sets the
 * palette. The palette is thus both read and written here, and settingPalette_ keeps the
 * controller from answering its own writes.
 */
#include "App/Shell/AppearanceController.h"

#include "App/Shell/SharedObject.h"
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QWindow>

namespace nerul {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
// Group and key serve both the Read call and the filter on change signals, so the two must keep
// naming the same setting.
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Palettes of the standard controls for a fixed appearance.
QPalette darkPalette() {
    QPalette p;
    const QColor window(0x1e, 0x1f, 0x24), base(0x17, 0x18, 0x1c), text(0xeb, 0xeb, 0xee);
    // setColor without a colour group fills the active, inactive and disabled groups alike.
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8c, 0x94));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7e, 0xe6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

QPalette lightPalette() {
    QPalette p;
    const QColor window(0xf3, 0xf3, 0xf5), text(0x14, 0x17, 0x1c);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x26, 0x80, 0xe6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// The portal wraps the value in one or two variants, depending on its version.
std::optional<uint> schemeFromVariant(QVariant v) {
    // A value wrapped twice takes two rounds; the bound of three ends the loop whatever the
    // nesting.
    for (int depth = 0; depth < 3 && v.canConvert<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // A value that is no number gives none, which systemSchemeIsDark handles like a missing
    // answer.
    return ok ? std::optional<uint>(scheme) : std::nullopt;
}

} // namespace

AppearanceController::AppearanceController(QObject* parent) : QObject(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->installEventFilter(this);
        // The portal has not been asked yet, so the palette gives the first answer and stands
        // until a reply arrives.
        systemDark_ = systemSchemeIsDark(std::nullopt, QGuiApplication::palette().color(QPalette::Window));
        watchPortal();
    }
}

AppearanceController* AppearanceController::instance() {
    return &SharedObject<AppearanceController>::get([] { return new AppearanceController(); });
}

AppearanceController* AppearanceController::create(QQmlEngine*, QJSEngine*) {
    auto* c = instance();
    // Without this the QML engine would take ownership and could delete the object that C++
    // callers share through instance().
    QQmlEngine::setObjectOwnership(c, QQmlEngine::CppOwnership);
    return c;
}

QString AppearanceController::selectionFor(const QString& mode) {
    if (mode == QLatin1String("dark") || mode == QLatin1String("light")) return mode;
    return {};
}

bool AppearanceController::systemSchemeIsDark(std::optional<uint> portalColorScheme,
                                              const QColor& paletteWindow) {
    // An empty optional equals neither number, so a missing value and 0 both fall through to the
    // palette. There a window colour of 0x1e1f24 has a lightness of about 0.13 and counts as dark,
    // while 0xf3f3f5 has about 0.96 and counts as light.
    if (portalColorScheme == 1u) return true;
    if (portalColorScheme == 2u) return false;
    return paletteWindow.lightnessF() < 0.5;
}

void AppearanceController::apply(const QString& mode) {
    auto* self = instance();
    const QString selection = selectionFor(mode);
    if (selection != self->selection_) {
        self->selection_ = selection;
        emit self->changed();
    }
    // Runs even when the selection is unchanged, so the first apply sets the palette too.
    self->refreshPalette();
    for (QWindow* window : QGuiApplication::topLevelWindows())
        window->requestUpdate();
}

void AppearanceController::setSystemDark(bool on) {
    if (systemDark_ == on) return;
    systemDark_ = on;
    emit changed();
}

void AppearanceController::refreshFromSystem() {
    // The scheme is settled first because refreshPalette chooses its palette through dark().
    setSystemDark(systemSchemeIsDark(portalScheme_, QGuiApplication::palette().color(QPalette::Window)));
    refreshPalette();
}

void AppearanceController::refreshPalette() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // The standard controls follow a fixed appearance, or the portal's scheme; otherwise the platform's
    // own palette applies (and is what the system's scheme is read from).
    const bool fixed = !selection_.isEmpty() || (portalScheme_ && *portalScheme_ != 0);
    // Raised around the call so that eventFilter does not take the palette change it causes for
    // one made by the desktop.
    settingPalette_ = true;
    // With "light" selected and a portal value of 1, the selection wins and lightPalette is set.
    // An empty QPalette hands the colours back to the platform.
    QGuiApplication::setPalette(fixed ? (dark() ? darkPalette() : lightPalette()) : QPalette());
    settingPalette_ = false;
}

bool AppearanceController::eventFilter(QObject* watched, QEvent* event) {
    // Palette events count only while the platform's own palette applies; under a selection or a
    // non-zero portal scheme the colours are the controller's own. The event is passed on in
    // either case.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange &&
        !settingPalette_ && selection_.isEmpty() && !(portalScheme_ && *portalScheme_ != 0))
        refreshFromSystem();
    return QObject::eventFilter(watched, event);
}

void AppearanceController::watchPortal() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribing comes before reading, so a change made while the reply is under way is still
    // heard.
    bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    auto message =
        QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    message << appearanceGroup << colorSchemeKey;
    // The call is asynchronous, so a slow portal does not hold up the constructor. After 2000 ms
    // it ends as an error, which leaves the scheme as it was.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QVariant> reply = *w;
        if (!reply.isError()) {
            portalScheme_ = schemeFromVariant(reply.value());
            refreshFromSystem();
        }
        w->deleteLater();
    });
}

void AppearanceController::onPortalSettingChanged(const QString& group, const QString& key,
                                                  const QDBusVariant& value) {
    // The signal is sent for other settings of the portal as well.
    if (group != appearanceGroup || key != colorSchemeKey) return;
    portalScheme_ = schemeFromVariant(value.variant());
    refreshFromSystem();
}

} // namespace nerul
