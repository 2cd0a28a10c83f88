#include "ProcessIconImage.h"

#include <QImageReader>

namespace nerul {

QIcon processIconImage(const ProcessIcon& icon) {
    const auto value = QString::fromStdString(icon.value);
    if (icon.kind == ProcessIcon::Kind::file) {
        if (QImageReader(value).canRead()) return QIcon(value);
        return QIcon::fromTheme(QStringLiteral("application-x-executable"));
    }
    return QIcon::fromTheme(value);
}

QIcon processIcon(std::int32_t pid, const QString& path) {
    // Without the application's cache (a test that installs none) no process shows an icon.
    const auto cache = ProcessIconCache::shared();
    if (!cache) return QIcon();
    const auto icon =
        cache->icon(pid, path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString()));
    return icon ? processIconImage(*icon) : QIcon();
}

} // namespace nerul
