/*
 * Turns an icon spec into a decoded image for QML. A request looks first in a process-wide cache
 * keyed by spec and pixel size; on a miss, a job resolves the spec to a file, decodes it near the
 * wanted size and stores the result for later requests. AppIcons builds the percent-encoded URLs
 * that requestImageResponse decodes again, and creating it registers the provider with the engine.
 */
#include "App/Software/AppIconProvider.h"

#include "Core/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QQmlEngine>
#include <QUrl>

#include <map>
#include <mutex>

namespace nerul {

namespace {

// Gives at most size pixels a side and keeps the proportions when the natural size is known. A 512
// by 256 picture at size 64 is already decoded at 64 by 32; a small SVG is scaled up as well,
// since vector art stays sharp.
QImage readImage(const QString& file, int size) {
    QImageReader reader(file);
    if (!reader.canRead()) return {};
    const QSize natural = reader.size();
    if (natural.isValid() && (natural.width() > size || reader.format() == "svg"))
        reader.setScaledSize(natural.scaled(size, size, Qt::KeepAspectRatio));
    else if (!natural.isValid())
        reader.setScaledSize(QSize(size, size));
    QImage image = reader.read();
    // A narrow but tall picture passes the width test above: 48 by 128 at size 64 is read in full
    // and shrunk here to 24 by 64.
    if (!image.isNull() && (image.width() > size || image.height() > size))
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The mutex guards images because requests read the map while jobs on pool threads write to it.
struct IconCache {
    std::mutex m;
    std::map<std::pair<QString, int>, QImage> images;
    static IconCache& shared() {
        static IconCache c;
        return c;
    }
};

} // namespace

QString bundleIconFile(const QString& bundle) {
    const auto info = PropertyList::readDictionary((bundle + "/Contents/Info.plist").toStdString());
    if (!info) return {};
    const auto name = info->stringFor("CFBundleIconFile");
    if (!name || name->empty()) return {};
    const QString base = bundle + "/Contents/Resources/" + QString::fromStdString(*name);
    if (QFileInfo(base).isFile()) return base;
    if (QFileInfo(base + ".icns").isFile()) return base + ".icns";
    return {};
}

QImage loadAppIcon(const QString& spec, int size, const ThemeIconLocator& locator) {
    if (spec.isEmpty()) return {};
    if (QDir::isAbsolutePath(spec)) {
        const QFileInfo fi(spec);
        if (fi.isDir()) {
            const QString icon = bundleIconFile(spec);
            return icon.isEmpty() ? QImage() : readImage(icon, size);
        }
        // An icon file; an executable or AppImage is not an image and gives none.
        return fi.isFile() ? readImage(spec, size) : QImage();
    }
    const QString file = locator.find({spec}, size);
    return file.isEmpty() ? QImage() : readImage(file, size);
}

AppIconProvider::AppIconProvider(std::shared_ptr<const ThemeIconLocator> locator) : locator_(std::move(locator)) {}

QQuickImageResponse* AppIconProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
    // Made at 64 pixels (crisp at 36 and 56 points on a doubled display) whatever frame the view gives.
    const int size = requestedSize.width() > 64 ? requestedSize.width() : 64;
    const QString spec = QUrl::fromPercentEncoding(id.toUtf8());
    auto& cache = IconCache::shared();
    {
        std::lock_guard g(cache.m);
        if (auto it = cache.images.find({spec, size}); it != cache.images.end())
            return ImageJobResponse::ready(it->second);
    }
    // The lock is released by now, so a slow decode does not hold up other requests.
    return new ImageJobResponse([spec, size, locator = locator_] {
        QImage image = loadAppIcon(spec, size, *locator);
        auto& c = IconCache::shared();
        std::lock_guard g(c.m);
        // A null image is stored too, so a spec without an icon is not searched for again at this
        // size.
        c.images[{spec, size}] = image;
        return image;
    });
}

AppIcons* AppIcons::create(QQmlEngine* engine, QJSEngine*) {
    if (engine && !engine->imageProvider(AppIconProvider::providerName))
        engine->addImageProvider(AppIconProvider::providerName, new AppIconProvider());
    return new AppIcons(nullptr);
}

QString AppIcons::source(const QString& spec) const {
    if (spec.isEmpty()) return {};
    return QStringLiteral("image://%1/%2")
        .arg(QLatin1String(AppIconProvider::providerName), QString::fromLatin1(QUrl::toPercentEncoding(spec)));
}

} // namespace nerul
