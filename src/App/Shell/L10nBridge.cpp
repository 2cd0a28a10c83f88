/*
 * Hands QML the texts and numbers of L10n and Format, converting between QString and std::string
 * on the way. No text is kept here, so each call looks it up anew. The unnamed last parameter is
 * ignored: it is there so that a binding reads the language property and runs again on
 * languageChanged. A change of language arrives as a notification, sets the layout direction and
 * is then signalled to QML.
 */
#include "App/Shell/L10nBridge.h"

#include "App/Shell/SharedObject.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/NotificationCenter.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QVariantList>

namespace nerul {

L10nBridge::L10nBridge(QObject* parent) : QObject(parent) {
    auto& center = NotificationCenter::shared();
    languageObserver_ = ObserverRegistration(
        center, center.addObserver(Notifications::languageChanged, [this](const Notification&) {
            // Queued, so the work runs later in this object's thread, whichever thread posted the
            // notification, and is dropped if the object is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The direction is set before the signal, so bindings that run on it already
                    // find the new layout direction.
                    applyLayoutDirection();
                    emit languageChanged();
                },
                Qt::QueuedConnection);
        }));
    // The language in force at the start sends no notification, so its direction is set here.
    applyLayoutDirection();
}

bool L10nBridge::isRightToLeft(const QString& languageCode) {
    // "ar" gives true and "en" false; an empty code counts as left to right.
    return !languageCode.isEmpty() && QLocale(languageCode).textDirection() == Qt::RightToLeft;
}

bool L10nBridge::rightToLeft() const {
    return isRightToLeft(language());
}

void L10nBridge::applyLayoutDirection() const {
    if (qGuiApp) QGuiApplication::setLayoutDirection(rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

L10nBridge* L10nBridge::instance() {
    return &SharedObject<L10nBridge>::get([] { return new L10nBridge(); });
}

L10nBridge* L10nBridge::create(QQmlEngine*, QJSEngine*) {
    auto* b = instance();
    QQmlEngine::setObjectOwnership(b, QQmlEngine::CppOwnership);
    return b;
}

QString L10nBridge::language() const {
    return QString::fromStdString(L10n::language());
}

QString L10nBridge::tr(const QString& key, const QString&) const {
    return QString::fromStdString(L10n::tr(key.toStdString()));
}

QString L10nBridge::title(const QString& key, const QString&) const {
    return QString::fromStdString(withoutDirectionMarks(L10n::tr(key.toStdString())));
}

QString L10nBridge::integer(qint64 value, const QString&) const {
    return QString::fromStdString(Format::integer(value));
}

QString L10nBridge::itemUnit(qint64 count, const QString&) const {
    return QString::fromStdString(Format::itemUnit(count));
}

QString L10nBridge::countLabel(const QString& key, qint64 count, const QString&) const {
    return QString::fromStdString(Format::countLabel(key.toStdString(), count));
}

QString L10nBridge::itemCount(qint64 count, const QString&) const {
    return QString::fromStdString(Format::itemCount(count));
}

QString L10nBridge::format(const QString& key, const QVariantList& args, const QString&) const {
    const std::string text = L10n::tr(key.toStdString());
    std::vector<FormatArg> converted;
    for (const auto& a : args) {
        // Formatting takes three kinds of argument: integers widened to 64 bits, floating-point
        // numbers as double, and the rest as text. So 2.5 goes in as a double, while a boolean
        // becomes the text "true" or "false".
        switch (a.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            converted.emplace_back(a.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            converted.emplace_back(a.toDouble());
            break;
        default:
            converted.emplace_back(a.toString().toStdString());
            break;
        }
    }
    const std::string out = formatText(text, converted);
    return QString::fromStdString(out);
}

} // namespace nerul
