#include "App/AppModel.h"

#include "App/Page.h"

#include <QQmlEngine>

namespace nerul {

AppModel::AppModel(QObject* parent) : QObject(parent) {}

AppModel* AppModel::instance() {
    static AppModel* model = new AppModel();
    return model;
}

AppModel* AppModel::create(QQmlEngine*, QJSEngine*) {
    auto* m = instance();
    QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
    return m;
}

void AppModel::setPage(const QString& raw) {
    if (!pageFromRaw(raw.toStdString())) return;
    if (page_ == raw) return;
    page_ = raw;
    emit pageChanged();
}

QStringList AppModel::pages() const {
    QStringList out;
    for (Page p : allPages) out << QString::fromUtf8(rawValue(p).data(), static_cast<int>(rawValue(p).size()));
    return out;
}

QString AppModel::pageLabel(const QString& raw, const QString&) const {
    const auto p = pageFromRaw(raw.toStdString());
    return p ? QString::fromStdString(label(*p)) : raw;
}

} // namespace nerul
