#pragma once
// File icons from the desktop's icon theme, looked up by the file's MIME type, for the clean page's
// detail list. QML asks for "image://fileicon/<percent-encoded path>"; the existence test, the MIME type,
// the theme look-up and the image decoding all run on the thread pool, never on the GUI thread. A path
// that does not exist, or a type the theme has no icon for, gives an empty image (the view keeps its
// placeholder).

#include <QImage>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace nerul {

/// Finds icon files of named icons in freedesktop.org icon themes.
class ThemeIconLocator {
public:
    /// `baseDirs` are the folders holding themes ("…/share/icons"); `themes` are tried in order, each
    /// followed by the themes it inherits, then "hicolor".
    ThemeIconLocator(QStringList baseDirs, QStringList themes);
    /// The desktop's: $XDG_DATA_HOME/icons, each $XDG_DATA_DIRS/icons, /usr/share/pixmaps; the current
    /// icon theme of the desktop (read on the GUI thread).
    static std::shared_ptr<ThemeIconLocator> desktop();

    /// The file of the first of `names` that a theme has, nearest to `size` pixels; empty when none has it.
    QString find(const QStringList& names, int size) const;
    /// The icon names tried for a file: "folder" for a folder, then its MIME type's icon, then the generic
    /// icon of its kind. Empty when nothing exists at the path.
    static QStringList iconNamesFor(const QString& path);
    /// The icon of the file at `path`, scaled to `size`; a null image when there is none.
    QImage iconFor(const QString& path, int size) const;

private:
    struct Directory {
        QString path; ///< relative to the theme folder
        int size = 0;
        int minSize = 0;
        int maxSize = 0;
        int threshold = 2;
        QString type; ///< Fixed, Scalable, Threshold
    };
    struct Theme {
        std::vector<QString> roots; ///< the theme's folder in each base folder
        std::vector<Directory> directories;
        QStringList inherits;
    };
    const Theme* theme(const QString& name) const;
    QStringList chain() const;

    QStringList baseDirs_;
    QStringList themes_;
    mutable std::mutex m_;
    mutable std::map<QString, std::optional<Theme>> cache_;
};

/// The answer of an asynchronous image provider: an image made by `make` on the shared thread pool, or one
/// already at hand (`ready`), handed to the view when it is there.
class ImageJobResponse final : public QQuickImageResponse {
public:
    explicit ImageJobResponse(std::function<QImage()> make);
    static ImageJobResponse* ready(QImage image);
    QQuickTextureFactory* textureFactory() const override;

private:
    ImageJobResponse() = default;
    QImage image_;
};

class FileIconProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* providerName = "fileicon";
    explicit FileIconProvider(std::shared_ptr<const ThemeIconLocator> locator = ThemeIconLocator::desktop());
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    std::shared_ptr<const ThemeIconLocator> locator_;
};

/// What the views use: the image source of a file's icon and the symbol shown until it arrives. Making
/// the singleton installs the provider in its engine.
class FileIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    /// Takes a parent: with a default constructor QML would build the singleton itself and skip `create()`.
    explicit FileIcons(QObject* parent) : QObject(parent) {}
    static FileIcons* create(QQmlEngine* engine, QJSEngine*);

    /// "image://fileicon/<percent-encoded path>".
    Q_INVOKABLE QString source(const QString& path) const;
    /// "folder.fill" for a path that ends in a separator, otherwise "doc".
    Q_INVOKABLE QString placeholder(const QString& path, bool isFolder = false) const;
};

} // namespace nerul
