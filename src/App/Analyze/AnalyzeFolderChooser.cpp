/*
 * Turns typed or chosen paths into existing folders and keeps a sorted list of the subfolders of
 * the one shown. A new path is resolved first, then the list is read, and only then is the change
 * announced, so listeners find the folder and its rows in step. A path that does not resolve
 * leaves everything as it was.
 */
#include "App/Analyze/AnalyzeFolderChooser.h"

#include "Core/Collation.h"
#include "Core/FSUtil.h"
#include "Core/TextUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace nerul {

AnalyzeFolderChooser::AnalyzeFolderChooser(QObject* parent) : QObject(parent) {}

void AnalyzeFolderChooser::setHomeFolder(const QString& path) {
    if (path == home_) return;
    home_ = path;
    emit homeFolderChanged();
}

void AnalyzeFolderChooser::setFolder(const QString& path) {
    const QString resolved = resolve(path);
    if (resolved.isEmpty() || resolved == folder_) return;
    folder_ = resolved;
    read();
    emit folderChanged();
}

void AnalyzeFolderChooser::goUp() {
    if (!canGoUp()) return;
    setFolder(QString::fromStdString(FSUtil::deletingLastPathComponent(folder_.toStdString())));
}

// The root already ends in a slash, so it is joined without another: "usr" gives "/usr" there, and
// "/usr/lib" for "lib" under "/usr".
QString AnalyzeFolderChooser::pathAt(int row) const {
    if (row < 0 || row >= count()) return {};
    return folder_ == QLatin1String("/") ? "/" + folders_[row] : folder_ + "/" + folders_[row];
}

QString AnalyzeFolderChooser::resolve(const QString& typed) const {
    return resolvePath(typed, folder_, home_);
}

// Returns an empty string for whatever does not lead to an existing folder, including "~" without
// a home and a relative path without a shown folder. With home "/h", "~/a" becomes "/h/a"; a form
// like "~bob" counts as relative.
QString AnalyzeFolderChooser::resolvePath(const QString& typed, const QString& shownFolder,
                                          const QString& home) {
    QString path = typed.trimmed();
    if (path.startsWith(QLatin1String("file://"))) path = QUrl(path).toLocalFile();
    if (path.isEmpty()) return {};
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        if (home.isEmpty()) return {};
        path = home + path.mid(1);
    } else if (!path.startsWith('/')) {
        if (shownFolder.isEmpty()) return {};
        path = shownFolder + "/" + path;
    }
    path = QString::fromStdString(FSUtil::standardizedPath(path.toStdString()));
    if (path.isEmpty()) path = QStringLiteral("/");
    return QFileInfo(path).isDir() ? path : QString();
}

void AnalyzeFolderChooser::read() {
    // Hidden folders are left out of the list; a path typed into the field reaches them.
    const QStringList names = QDir(folder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    std::vector<std::pair<std::string, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& n : names)
        keyed.emplace_back(n.toStdString(), n);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return localizedCaseInsensitiveCompare(a.first, b.first) < 0;
    });
    // Both lists share one order, so a row means the same folder in each: names_ holds the escaped
    // text, folders_ the unescaped name that pathAt() builds on.
    names_.clear();
    folders_.clear();
    names_.reserve(names.size());
    folders_.reserve(names.size());
    for (auto& [key, name] : keyed) {
        names_.push_back(QString::fromStdString(escapedName(key)));
        folders_.push_back(std::move(name));
    }
}

} // namespace nerul
