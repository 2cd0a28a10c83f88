#pragma once
// The shared application model: navigation between the six pages.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QStringList pages READ pages CONSTANT)
public:
    static AppModel* instance();
    static AppModel* create(QQmlEngine*, QJSEngine*);

    QString page() const { return page_; }
    void setPage(const QString& raw);
    QStringList pages() const;

    Q_INVOKABLE void open(const QString& raw) { setPage(raw); }
    Q_INVOKABLE QString pageLabel(const QString& raw, const QString& languageDependency = {}) const;

signals:
    void pageChanged();

private:
    explicit AppModel(QObject* parent = nullptr);
    QString page_ = QStringLiteral("home");
};

} // namespace nerul
