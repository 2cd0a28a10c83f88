/*
 * Previews one file at a time: `show` tries the previewer callback first and falls back to window
 * state that QML reads through properties. Requests are numbered, so a late failure of an older
 * one cannot open a window over a newer one. The fallback settles the kind and loads the text
 * before it emits its single change signal.
 */
#include "App/Analyze/QuickLookSource.h"

#include "Core/Utf8.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QMimeDatabase>
#include <QPointer>
#include <QUrl>

namespace nerul {

FilePreview::Previewer FilePreview::desktopPreviewer() {
    return [](const QString& uri, std::function<void(bool)> done) {
        auto bus = QDBusConnection::sessionBus();
        // Without a session bus `done` runs before this function returns, so the fallback window
        // opens inside `show` itself.
        if (!bus.isConnected()) {
            done(false);
            return;
        }
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.NautilusPreviewer"), QStringLiteral("/org/gnome/NautilusPreviewer"),
            QStringLiteral("org.gnome.NautilusPreviewer"), QStringLiteral("ShowFile"));
        call << uri << 0 << false;
        // The call does not block; no reply within 3000 ms counts as an error. The application is
        // the parent, so the answer can arrive after the preview object is gone.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [done = std::move(done)](QDBusPendingCallWatcher* w) {
                             done(!w->isError());
                             // Deleted later because the watcher is still emitting the signal that
                             // runs this lambda.
                             w->deleteLater();
                         });
    };
}

FilePreview::FilePreview(Previewer previewer, QObject* parent)
    : QObject(parent), previewer_(std::move(previewer)) {}

void FilePreview::show(const QString& path) {
    if (path.isEmpty()) return;
    closeWindow();
    source_.url = path;
    // Show A as request 1, then B as request 2: when A fails late it finds 2 here and opens
    // nothing.
    const quint64 request = ++request_;
    if (!previewer_) {
        openWindow(path);
        return;
    }
    previewer_(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded),
               [self = QPointer<FilePreview>(this), request, path](bool answered) {
                   if (!self || answered || self->request_ != request) return;
                   self->openWindow(path);
               });
}

void FilePreview::openWindow(const QString& path) {
    kind_ = kindOf(path);
    text_ = kind_ == QLatin1String("text") ? textOf(path) : QString();
    windowOpen_ = true;
    emit windowChanged();
}

void FilePreview::closeWindow() {
    if (!windowOpen_) return;
    windowOpen_ = false;
    // Releases the loaded text; the kind and the source file stay as they were.
    text_.clear();
    emit windowChanged();
}

QString FilePreview::kindOf(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.name().startsWith(QLatin1String("image/"))) return QStringLiteral("image");
    // Inheritance also takes in types such as C source, whose names differ from text/plain.
    if (type.inherits(QStringLiteral("text/plain"))) {
        // A name says text, but the bytes decide: a binary file is not shown as characters.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("none");
        const QByteArray head = f.read(kBinaryProbeBytes);
        return isBinary(head, f.atEnd()) ? QStringLiteral("none") : QStringLiteral("text");
    }
    return QStringLiteral("none");
}

bool FilePreview::isBinary(const QByteArray& head, bool whole) {
    if (head.contains('\0')) return true;
    const std::string_view bytes(head.constData(), static_cast<std::size_t>(head.size()));
    if (isValidUtf8(bytes)) return false;
    if (whole) return true;
    // A character cut at the end of the probe is no fault of the file: a lead byte and fewer continuation
    // bytes than it announces.
    std::size_t lead = bytes.size();
    // Steps back over at most three continuation bytes, the most a UTF-8 character can have.
    while (lead > 0 && bytes.size() - lead < 3 &&
           (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0) return true;
    --lead;
    const auto b = static_cast<unsigned char>(bytes[lead]);
    // Bytes that cannot start a longer character get length 0, which makes the result binary.
    const std::size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                               : b >= 0xE0 && b <= 0xEF ? 3
                               : b >= 0xF0 && b <= 0xF4 ? 4
                                                        : 0;
    // A head ending in E2 82 has two bytes of a three-byte character: 2 < 3, so it is text if
    // everything before E2 is valid.
    return !(bytes.size() - lead < length && isValidUtf8(bytes.substr(0, lead)));
}

QString FilePreview::textOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.read(64 * 1024));
}

} // namespace nerul
