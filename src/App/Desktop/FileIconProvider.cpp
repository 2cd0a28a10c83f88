/*
 * Finds the desktop theme's icon for a file and hands it to QML as an asynchronous image.
 * `FileIcons::source` packs a path into an image URL, `FileIconProvider` unpacks it and starts an
 * `ImageJobResponse`, and that job runs `ThemeIconLocator::iconFor` on a pool thread. The locator
 * maps the path to icon names by MIME type and searches the theme folders for them. Several jobs
 * can share one locator, so its theme cache is guarded by a mutex.
 */
#include "App/Desktop/FileIconProvider.h"

#include "App/Clean/CleanPageRules.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QQmlEngine>
#include <QRunnable>
#include <QSettings>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace nerul {

ThemeIconLocator::ThemeIconLocator(QStringList baseDirs, QStringList themes)
    : baseDirs_(std::move(baseDirs)), themes_(std::move(themes)) {}

std::shared_ptr<ThemeIconLocator> ThemeIconLocator::desktop() {
    QStringList dirs;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
    // The order is the order of preference: the user's own icons come before the system's.
    dirs << dataHome + "/icons";
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (const auto& d : dataDirs.split(':', Qt::SkipEmptyParts))
        dirs << d + "/icons";
    dirs << "/usr/share/pixmaps";
    QStringList themes;
    for (const QString& t : {QIcon::themeName(), QIcon::fallbackThemeName()})
        if (!t.isEmpty() && !themes.contains(t)) themes << t;
    return std::make_shared<ThemeIconLocator>(dirs, themes);
}

// Reads a theme's index once and caches the outcome, an empty entry standing for a theme that was
// not found. Callers use the returned pointer after the lock is released, so cached entries must
// not be removed or replaced.
const ThemeIconLocator::Theme* ThemeIconLocator::theme(const QString& name) const {
    std::lock_guard g(m_);
    if (auto it = cache_.find(name); it != cache_.end()) return it->second ? &*it->second : nullptr;
    Theme theme;
    bool described = false;
    for (const auto& base : baseDirs_) {
        const QString root = base + "/" + name;
        const QString index = root + "/index.theme";
        if (!QFileInfo::exists(index)) continue;
        theme.roots.push_back(root);
        // The first index found describes the theme; later base directories merely add another
        // root to look for its files in.
        if (described) continue;
        described = true;
        QSettings ini(index, QSettings::IniFormat);
        theme.inherits = ini.value("Icon Theme/Inherits").toStringList();
        for (const auto& dir : ini.value("Icon Theme/Directories").toStringList()) {
            if (dir.isEmpty()) continue;
            ini.beginGroup(dir);
            Directory d;
            d.path = dir;
            d.size = ini.value("Size", 0).toInt();
            d.type = ini.value("Type", "Threshold").toString();
            // Without limits of its own a directory covers exactly its nominal size.
            d.minSize = ini.value("MinSize", d.size).toInt();
            d.maxSize = ini.value("MaxSize", d.size).toInt();
            d.threshold = ini.value("Threshold", 2).toInt();
            ini.endGroup();
            if (d.size > 0) theme.directories.push_back(d);
        }
    }
    auto& slot = cache_[name];
    if (described) slot = std::move(theme);
    return slot ? &*slot : nullptr;
}

QStringList ThemeIconLocator::chain() const {
    QStringList out;
    QStringList queue = themes_;
    while (!queue.isEmpty()) {
        const QString name = queue.takeFirst();
        if (out.contains(name)) continue;
        out << name;
        // Parents go to the front of the queue, so a theme's ancestors come before the next
        // configured theme: with A and B configured and A inheriting C, the order is A, C, B,
        // hicolor. The check for names already listed also ends circular inheritance.
        if (const Theme* t = theme(name)) queue = t->inherits + queue;
    }
    if (!out.contains("hicolor")) out << "hicolor";
    return out;
}

// Names are the outer loop, so an earlier name found in any theme, or loose in a base directory,
// beats a later name in the preferred theme.
QString ThemeIconLocator::find(const QStringList& names, int size) const {
    static const QStringList extensions{".png", ".svg", ".xpm"};
    const auto distance = [size](const Directory& d) {
        if (d.type == "Fixed") return std::abs(d.size - size);
        if (d.type == "Scalable")
            return size < d.minSize ? d.minSize - size : size > d.maxSize ? size - d.maxSize : 0;
        // With size 48 and threshold 2, a request for 47 is at distance 0 and one for 32 at 48 - 2
        // - 32 = 14.
        return size < d.size - d.threshold   ? d.size - d.threshold - size
               : size > d.size + d.threshold ? size - d.size - d.threshold
                                             : 0;
    };
    const QStringList themes = chain();
    for (const auto& name : names) {
        for (const auto& themeName : themes) {
            const Theme* t = theme(themeName);
            if (!t) continue;
            QString best;
            int bestDistance = INT_MAX;
            for (const auto& d : t->directories) {
                const int dist = distance(d);
                // Skips the disk checks for a directory that cannot improve the match; on a tie
                // the one listed first stays.
                if (dist >= bestDistance) continue;
                for (const auto& root : t->roots) {
                    for (const auto& ext : extensions) {
                        const QString file = root + "/" + d.path + "/" + name + ext;
                        if (QFileInfo::exists(file)) {
                            best = file;
                            bestDistance = dist;
                            break;
                        }
                    }
                    if (bestDistance == dist) break;
                }
            }
            // The nearest size in this theme wins, even if a theme further down the chain has an
            // exact one.
            if (!best.isEmpty()) return best;
        }
        for (const auto& base : baseDirs_)
            for (const auto& ext : extensions)
                if (const QString file = base + "/" + name + ext; QFileInfo(file).isFile()) return file;
    }
    return {};
}

QStringList ThemeIconLocator::iconNamesFor(const QString& path) {
    const QFileInfo info(path);
    // `exists()` follows links, so the second test keeps a link whose target is gone.
    if (!info.exists() && !info.isSymLink()) return {};
    QStringList names;
    if (info.isDir() && !info.isSymLink()) names << "folder";
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(info);
    // The specific name goes before the generic one, since `find` takes the names in order.
    names << type.iconName() << type.genericIconName();
    names.removeDuplicates();
    names.removeAll(QString());
    return names;
}

QImage ThemeIconLocator::iconFor(const QString& path, int size) const {
    const QStringList names = iconNamesFor(path);
    if (names.isEmpty()) return {};
    const QString file = find(names, size);
    if (file.isEmpty()) return {};
    QImageReader reader(file);
    reader.setScaledSize(QSize(size, size));
    return reader.read();
}

ImageJobResponse::ImageJobResponse(std::function<QImage()> make) {
    QThreadPool::globalInstance()->start(QRunnable::create([this, make = std::move(make)] {
        // The image is stored before `finished` is emitted, because that signal lets the engine
        // call `textureFactory()`.
        image_ = make();
        emit finished();
    }));
}

ImageJobResponse* ImageJobResponse::ready(QImage image) {
    auto* response = new ImageJobResponse();
    response->image_ = std::move(image);
    // Queued, so that the signal comes after the caller has received the response and could
    // connect to it.
    QMetaObject::invokeMethod(response, &QQuickImageResponse::finished, Qt::QueuedConnection);
    return response;
}

QQuickTextureFactory* ImageJobResponse::textureFactory() const {
    return QQuickTextureFactory::textureFactoryForImage(image_);
}

FileIconProvider::FileIconProvider(std::shared_ptr<const ThemeIconLocator> locator)
    : locator_(std::move(locator)) {}

QQuickImageResponse* FileIconProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
    // The icon is made at 32 pixels and drawn at whatever frame the view gives it.
    const int size = requestedSize.width() > 0 ? std::max(requestedSize.width(), 32) : 32;
    // The job holds its own reference to the locator and so does not depend on the provider
    // staying alive.
    return new ImageJobResponse([path = QUrl::fromPercentEncoding(id.toUtf8()), size, locator = locator_] {
        return locator->iconFor(path, size);
    });
}

FileIcons* FileIcons::create(QQmlEngine* engine, QJSEngine*) {
    // Added once per engine, which takes ownership of the provider.
    if (engine && !engine->imageProvider(FileIconProvider::providerName))
        engine->addImageProvider(FileIconProvider::providerName, new FileIconProvider());
    return new FileIcons(nullptr);
}

// Encodes the slashes as well: "/a b" becomes "%2Fa%20b". Both values go into a single `arg` call
// because a chained second call could take the "%2" of "%2F" for a place marker.
QString FileIcons::source(const QString& path) const {
    return QStringLiteral("image://%1/%2")
        .arg(QLatin1String(FileIconProvider::providerName),
             QString::fromLatin1(QUrl::toPercentEncoding(path)));
}

QString FileIcons::placeholder(const QString& path, bool isFolder) const {
    return QString::fromStdString(CleanPageRules::itemPlaceholderSymbol(path.toStdString(), isFolder));
}

} // namespace nerul
