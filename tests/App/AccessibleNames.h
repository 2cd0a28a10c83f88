#pragma once
// What an assistive tool hears of a page: every control a user can press or check (buttons, tool buttons,
// check boxes, switches, tabs) in the visible item tree, and the name the accessibility tree gives it.

#include <QAccessible>
#include <QQuickItem>
#include <QString>
#include <QStringList>

namespace nerul::test {

/// Tells every control made so far that an assistive tool listens, as a screen reader's presence does.
inline void activateAccessibility() {
    QAccessible::setActive(true);
}

/// The name an assistive tool hears for `item`: its accessible name, or for a control with a text of its
/// own, that text (a control names itself after its text once the platform's accessibility bridge is on;
/// this test platform has none, so that step is taken here).
inline QString spokenName(QQuickItem* item) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    const QString name = iface ? iface->text(QAccessible::Name) : QString();
    return name.trimmed().isEmpty() ? item->property("text").toString() : name;
}

/// The controls shown under `root` whose accessible name is empty, each as its type with the object names
/// of its ancestors.
inline QStringList unnamedControls(QQuickItem* root) {
    QStringList out;
    const auto describe = [](QQuickItem* item) {
        QStringList path;
        for (QQuickItem* i = item; i; i = i->parentItem())
            if (!i->objectName().isEmpty()) path.prepend(i->objectName());
        return QString::fromLatin1(item->metaObject()->className()) + " in " + path.join('/');
    };
    const auto walk = [&](const auto& self, QQuickItem* item) -> void {
        if (!item->isVisible() || item->opacity() <= 0) return;
        if (item->inherits("QQuickAbstractButton")) {
            if (spokenName(item).trimmed().isEmpty()) out << describe(item);
        }
        for (QQuickItem* child : item->childItems())
            self(self, child);
    };
    activateAccessibility();
    if (root) walk(walk, root);
    return out;
}

} // namespace nerul::test
