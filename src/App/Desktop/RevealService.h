#pragma once
// Shows a file in the desktop's file manager: the freedesktop.org FileManager1 service selects it in its
// folder; where no file manager answers, the folder that holds it is opened instead. GUI thread only.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class RevealService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    struct Backend {
        /// Asks the file manager to show one item (a file URI); `done` gets whether it answered.
        std::function<void(const QString& uri, std::function<void(bool)> done)> showItems;
        /// Opens a folder with the desktop's handler.
        std::function<bool(const QUrl& folder)> openFolder;

        /// org.freedesktop.FileManager1.ShowItems on the session bus; the desktop's folder handler.
        static Backend desktop();
    };

    /// Takes its backend: with a default constructor QML would build the singleton itself and skip
    /// `create()`.
    explicit RevealService(Backend backend, QObject* parent = nullptr);

    static RevealService& shared();
    /// Installs the process's service (tests); nullptr restores the desktop's.
    static void setShared(RevealService* service);
    static RevealService* create(QQmlEngine*, QJSEngine*);

    /// Shows the item at `path` in the file manager. An empty path does nothing.
    Q_INVOKABLE void reveal(const QString& path);

private:
    Backend backend_;
};

} // namespace nerul
