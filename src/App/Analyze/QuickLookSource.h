#pragma once
// The file preview of the disk analysis page. `QuickLookSource` holds the one file to preview and answers
// the previewer's two questions (how many items, which item). `FilePreview` opens a preview: it hands
// the file to the desktop's previewer over D-Bus (org.gnome.NautilusPreviewer) and, where none answers,
// asks the page for its own preview window, which shows images and text. GUI thread only.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace nerul {

class QuickLookSource {
public:
    std::optional<QString> url;

    int numberOfPreviewItems() const { return url ? 1 : 0; }
    /// The file whatever the index; none before the first preview.
    std::optional<QString> previewItem(int index) const {
        (void)index;
        return url;
    }
};

class FilePreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through the analyze page's model.")
    /// The page's own preview window: shown while true, with the file and how to show it.
    Q_PROPERTY(bool windowOpen READ windowOpen NOTIFY windowChanged)
    Q_PROPERTY(QString path READ path NOTIFY windowChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY windowChanged)
    /// "image", "text" or "none" (no preview of this kind of file).
    Q_PROPERTY(QString kind READ kind NOTIFY windowChanged)
    Q_PROPERTY(QString text READ text NOTIFY windowChanged)
public:
    /// Asks the desktop's previewer to show a file (a file URI); `done` gets whether it answered.
    using Previewer = std::function<void(const QString& uri, std::function<void(bool)> done)>;

    /// org.gnome.NautilusPreviewer.ShowFile on the session bus.
    static Previewer desktopPreviewer();

    explicit FilePreview(Previewer previewer = desktopPreviewer(), QObject* parent = nullptr);

    /// Closes a preview that is open, then previews the file.
    Q_INVOKABLE void show(const QString& path);
    Q_INVOKABLE void closeWindow();

    const QuickLookSource& source() const { return source_; }
    bool windowOpen() const { return windowOpen_; }
    QString path() const { return source_.url.value_or(QString()); }
    QUrl url() const { return source_.url ? QUrl::fromLocalFile(*source_.url) : QUrl(); }
    QString kind() const { return kind_; }
    QString text() const { return text_; }

    /// How the page's window shows a file: by its MIME type, "image", "text" or "none"; a text type whose
    /// first bytes are binary (see `isBinary`) is "none".
    static QString kindOf(const QString& path);
    /// The start of a file read to tell text from binary.
    static constexpr qint64 kBinaryProbeBytes = 8192;
    /// Whether the first bytes of a file are binary: a NUL byte, or bytes that are not UTF-8 (a character
    /// cut at the end of `head` counts as UTF-8 unless `head` is the `whole` file).
    static bool isBinary(const QByteArray& head, bool whole);
    /// The first 64 KiB of a text file, as UTF-8 with replacement characters.
    static QString textOf(const QString& path);

signals:
    void windowChanged();

private:
    void openWindow(const QString& path);

    Previewer previewer_;
    QuickLookSource source_;
    bool windowOpen_ = false;
    QString kind_;
    QString text_;
    quint64 request_ = 0;
};

} // namespace nerul
