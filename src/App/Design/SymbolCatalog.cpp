/*
 * Maps the interface's symbol names to icon files in the Qt resource system. A constant array of
 * name and file pairs is the single source: a hash built from it on first use answers lookups by
 * name, while the list of names is read straight from the array and so keeps its order. A lookup
 * returns only a path string; whether the file exists is found out when the caller opens it.
 * Adding a symbol takes one new row, and neither function needs changing.
 */
#include "App/Design/SymbolCatalog.h"

#include <QHash>

namespace nerul::SymbolCatalog {

namespace {

// One line of the table. Both members point at string literals, so the array is a compile-time
// constant and needs no set-up before use.
struct Row {
    // The lookup key, matched exactly and with case. It is read as Latin-1, so a character outside
    // ASCII in a UTF-8 source would come out garbled.
    const char* symbol;
    // Base name only; the directory and ".svg" are added when the hash is built. Several symbols
    // may name the same file, as "pin" and "pin.fill" do.
    const char* file;
};

// Symbol name → file in assets/icons (outline icons; filled variants share their outline's file).
constexpr Row rows[] = {
    {"app.badge.fill", "app-window"},
    {"arrow.clockwise", "rotate-cw"},
    {"arrow.down", "arrow-down"},
    {"arrow.down.circle.fill", "circle-arrow-down"},
    {"arrow.left", "arrow-left"},
    {"arrow.right", "arrow-right"},
    {"arrow.turn.down.right", "corner-down-right"},
    {"arrow.up", "arrow-up"},
    {"arrow.up.circle", "circle-arrow-up"},
    {"arrow.up.circle.fill", "circle-arrow-up"},
    {"arrow.up.left", "arrow-up-left"},
    {"arrow.up.right", "arrow-up-right"},
    {"arrow.up.right.square", "square-arrow-up-right"},
    {"arrow.uturn.backward", "undo-2"},
    {"arrow.uturn.backward.circle", "undo-2"},
    {"battery.100.bolt", "battery-charging"},
    {"battery.25", "battery-low"},
    {"battery.75", "battery-medium"},
    {"bell.badge", "bell-dot"},
    {"bolt.trianglebadge.exclamationmark.fill", "zap"},
    {"brain.head.profile", "brain"},
    {"checkmark.circle", "circle-check"},
    {"checkmark.circle.fill", "circle-check"},
    {"checkmark.seal", "badge-check"},
    {"checkmark.seal.fill", "badge-check"},
    {"chevron.down.circle", "circle-chevron-down"},
    {"chevron.left", "chevron-left"},
    {"chevron.right", "chevron-right"},
    {"chevron.up.circle", "circle-chevron-up"},
    {"circle.grid.3x3", "grip"},
    {"circle.hexagongrid.fill", "hexagon"},
    {"clock.arrow.circlepath", "history"},
    {"cpu", "cpu"},
    {"cup.and.saucer", "coffee"},
    {"cup.and.saucer.fill", "coffee"},
    {"desktopcomputer", "monitor"},
    {"disc", "disc"},
    {"display", "monitor"},
    {"doc", "file"},
    {"doc.badge.clock", "file-clock"},
    {"doc.badge.gearshape", "file-cog"},
    {"doc.on.doc", "copy"},
    {"doc.on.doc.fill", "copy"},
    {"doc.text", "file-text"},
    {"eject.fill", "eject"},
    {"ellipsis.circle", "circle-ellipsis"},
    {"exclamationmark.octagon.fill", "octagon-alert"},
    {"exclamationmark.triangle", "triangle-alert"},
    {"exclamationmark.triangle.fill", "triangle-alert"},
    {"externaldrive", "hard-drive"},
    {"externaldrive.badge.timemachine", "hard-drive-download"},
    {"eye", "eye"},
    {"fanblades.fill", "fan"},
    {"flame", "flame"},
    {"folder", "folder"},
    {"folder.badge.gearshape", "folder-cog"},
    {"folder.fill", "folder"},
    {"gauge.with.needle.50percent", "gauge"},
    {"gear", "cog"},
    {"gearshape", "settings"},
    {"gearshape.2", "cog"},
    {"globe", "globe"},
    {"hammer", "hammer"},
    {"hourglass", "hourglass"},
    {"house.fill", "house"},
    {"infinity.circle", "infinity"},
    {"info.circle", "info"},
    {"info.circle.fill", "info"},
    {"internaldrive", "hard-drive"},
    {"internaldrive.fill", "hard-drive"},
    {"laptopcomputer.and.arrow.down", "laptop"},
    {"list.bullet.clipboard", "clipboard-list"},
    {"list.bullet.rectangle", "list"},
    {"lock.fill", "lock"},
    {"lock.open.fill", "lock-open"},
    {"lock.shield", "shield-lock"},
    {"lock.shield.fill", "shield-lock"},
    {"macwindow.and.cursorarrow", "app-window"},
    {"macwindow.on.rectangle", "app-window"},
    {"magnifyingglass", "search"},
    {"memorychip", "memory-stick"},
    {"menubar.rectangle", "panel-top"},
    {"message.badge.filled.fill", "message-circle-more"},
    {"minus.circle", "circle-minus"},
    {"network", "network"},
    {"network.slash", "wifi-off"},
    {"number", "hash"},
    {"person.2", "users"},
    {"person.crop.circle.badge.clock", "user-round-clock"},
    {"person.crop.rectangle", "contact"},
    {"personalhotspot", "link"},
    {"pin", "pin"},
    {"pin.fill", "pin"},
    {"pin.slash", "pin-off"},
    {"play.circle", "circle-play"},
    {"play.fill", "play"},
    {"power", "power"},
    {"powerplug.fill", "plug"},
    {"rectangle.compress.vertical", "fold-vertical"},
    {"rectangle.expand.vertical", "unfold-vertical"},
    {"rectangle.split.3x1", "columns-3"},
    {"safari", "compass"},
    {"shield.checkered", "shield"},
    {"shield.lefthalf.filled", "shield-half"},
    {"shippingbox", "package"},
    {"sparkle", "sparkle"},
    {"sparkles", "sparkles"},
    {"square.grid.2x2", "layout-grid"},
    {"square.grid.3x3.fill.square", "grid-3x3"},
    {"square.grid.3x3.topleft.fill", "grid-3x3"},
    {"stop.circle", "circle-stop"},
    {"text.book.closed", "book"},
    {"thermometer.medium", "thermometer"},
    {"trash", "trash-2"},
    {"trash.circle.fill", "trash-2"},
    {"trash.slash", "trash-off"},
    {"tray", "inbox"},
    {"waveform.path.ecg", "activity"},
    {"wind.slash", "wind"},
    {"wrench.adjustable", "wrench"},
    {"wrench.and.screwdriver", "wrench"},
    {"xmark", "x"},
    {"xmark.circle", "circle-x"},
    {"xmark.circle.fill", "circle-x"},
    {"xmark.shield.fill", "shield-x"},
};

// The hash is built once, on the first call, and shared from then on; C++ makes the initialisation
// of a local static safe when threads race to it. The returned reference stays valid until static
// objects are destroyed at exit.
const QHash<QString, QString>& table() {
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        // Keys must be unique: a repeated symbol would silently replace the earlier row's path
        // here, yet appear twice in names(). As an example, the row "house.fill", "house" becomes
        // ":/qt-project.org/imports/Nerul/assets/icons/house.svg".
        for (const auto& r : rows)
            h.insert(QString::fromLatin1(r.symbol), QStringLiteral(":/qt-project.org/imports/Nerul/assets/icons/") +
                                                        QString::fromLatin1(r.file) + QStringLiteral(".svg"));
        return h;
    }();
    return t;
}

} // namespace

// An unknown name, the empty one included, yields a null QString, because value() falls back to a
// default-constructed one and inserts nothing. Callers test for isEmpty().
QString resourcePath(const QString& symbolName) {
    return table().value(symbolName);
}

// Walks the array, not the hash, whose iteration order is arbitrary. Each call builds a new list,
// so a caller that needs it repeatedly should keep it.
QStringList names() {
    QStringList out;
    for (const auto& r : rows)
        out << QString::fromLatin1(r.symbol);
    return out;
}

} // namespace nerul::SymbolCatalog
