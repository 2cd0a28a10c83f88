#pragma once
// The element of a page: six colours, a few fixed element texts (not localized) and whether the element
// counts as luminous. Six constant themes plus the neutral one.

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class ElementalTheme {
    Q_GADGET
    QML_VALUE_TYPE(elementalTheme)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString chineseName MEMBER chineseName CONSTANT)
    Q_PROPERTY(QString elementName MEMBER elementName CONSTANT)
    Q_PROPERTY(QString trigram MEMBER trigram CONSTANT)
    Q_PROPERTY(QString trigramName MEMBER trigramName CONSTANT)
    Q_PROPERTY(QString direction MEMBER direction CONSTANT)
    Q_PROPERTY(QColor base MEMBER base CONSTANT)
    Q_PROPERTY(QColor deep MEMBER deep CONSTANT)
    Q_PROPERTY(QColor band1 MEMBER band1 CONSTANT)
    Q_PROPERTY(QColor band2 MEMBER band2 CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor halo MEMBER halo CONSTANT)
    Q_PROPERTY(bool isLuminous MEMBER isLuminous CONSTANT)
public:
    QString name, chineseName, elementName, trigram, trigramName, direction;
    QColor base, deep, band1, band2, accent, halo;
    bool isLuminous = false;

    /// An accent that reads well on the given appearance: a darker shade for light backgrounds, the
    /// theme's own accent for dark ones; the neutral theme keeps its accent.
    Q_INVOKABLE QColor adaptiveAccent(bool dark) const;

    friend bool operator==(const ElementalTheme&, const ElementalTheme&) = default;

    static const ElementalTheme& taiji();
    static const ElementalTheme& water();
    static const ElementalTheme& wood();
    static const ElementalTheme& fire();
    static const ElementalTheme& metal();
    static const ElementalTheme& earth();
    static const ElementalTheme& none();
};

/// The constant themes for QML: `ElementalThemes.water`, `ElementalThemes.forPage("clean")`.
class ElementalThemes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(nerul::ElementalTheme taiji READ taiji CONSTANT)
    Q_PROPERTY(nerul::ElementalTheme water READ water CONSTANT)
    Q_PROPERTY(nerul::ElementalTheme wood READ wood CONSTANT)
    Q_PROPERTY(nerul::ElementalTheme fire READ fire CONSTANT)
    Q_PROPERTY(nerul::ElementalTheme metal READ metal CONSTANT)
    Q_PROPERTY(nerul::ElementalTheme earth READ earth CONSTANT)
    Q_PROPERTY(nerul::ElementalTheme none READ none CONSTANT)
public:
    explicit ElementalThemes(QObject* parent = nullptr) : QObject(parent) {}
    ElementalTheme taiji() const { return ElementalTheme::taiji(); }
    ElementalTheme water() const { return ElementalTheme::water(); }
    ElementalTheme wood() const { return ElementalTheme::wood(); }
    ElementalTheme fire() const { return ElementalTheme::fire(); }
    ElementalTheme metal() const { return ElementalTheme::metal(); }
    ElementalTheme earth() const { return ElementalTheme::earth(); }
    ElementalTheme none() const { return ElementalTheme::none(); }
    /// The theme of a page by its raw value; the neutral theme for anything else.
    Q_INVOKABLE nerul::ElementalTheme forPage(const QString& raw) const;
};

} // namespace nerul
