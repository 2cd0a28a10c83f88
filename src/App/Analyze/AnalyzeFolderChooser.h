#pragma once
// The folder chooser of the volume picker: the folders inside the folder it shows, and the folder a typed
// path names. The path field is what a scan starts from; the list only helps to fill it in (a chosen row
// puts its path there, opening a row shows that folder).
//
// The list is read when the shown folder changes and at no other time: the rows of a busy folder (its
// contents changing while the user scrolls) stay where they are until the user moves to another folder.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace nerul {

class AnalyzeFolderChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The folder listed; setting a path that is no folder changes nothing.
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    /// The names of the folders inside it (hidden ones left out), in the order of the user's language, as
    /// shown (control characters written out).
    Q_PROPERTY(QStringList names READ names NOTIFY folderChanged)
    /// Where "~" leads, and the Home button.
    Q_PROPERTY(QString homeFolder READ homeFolder WRITE setHomeFolder NOTIFY homeFolderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)

public:
    explicit AnalyzeFolderChooser(QObject* parent = nullptr);

    QString folder() const { return folder_; }
    const QStringList& names() const { return names_; }
    /// Shows the folder at `path` (as `resolve` reads it) and reads its folders; the folder shown already
    /// is not read again.
    void setFolder(const QString& path);
    QString homeFolder() const { return home_; }
    void setHomeFolder(const QString& path);
    bool canGoUp() const { return !folder_.isEmpty() && folder_ != QLatin1String("/"); }
    int count() const { return static_cast<int>(names_.size()); }

    /// Shows the folder that holds the one shown.
    Q_INVOKABLE void goUp();
    /// The path of row `row`; empty outside the rows.
    Q_INVOKABLE QString pathAt(int row) const;

    /// The folder that `typed` names: blanks around it dropped, "~" and "~/…" inside the home folder, a
    /// "file://" location as its path, a relative path inside the folder shown, "." and ".." resolved and
    /// no trailing slash. Empty when there is no folder there (links to folders count as folders).
    Q_INVOKABLE QString resolve(const QString& typed) const;
    /// The same rule as a pure function.
    static QString resolvePath(const QString& typed, const QString& shownFolder, const QString& home);

signals:
    void folderChanged();
    void homeFolderChanged();

private:
    void read();

    QString folder_;
    QString home_;
    QStringList names_;   ///< as shown
    QStringList folders_; ///< the names themselves, for the paths
};

} // namespace nerul
