#pragma once
// The rows of the software page's four lists, read from the view model: the shown applications (in the
// filtered order the view model keeps), the updates, the login items and the leftovers (in the shown order).
// The models compute nothing but the texts of the rows QML asks for.

#include <QAbstractListModel>

namespace nerul {

class SoftwareViewModel;

/// The common part: reload brackets around a replacement of the list.
class SoftwareListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SoftwareListModel(const SoftwareViewModel& vm, QObject* parent) : QAbstractListModel(parent), vm_(vm) {}
    void beginReload() { beginResetModel(); }
    void endReload() { endResetModel(); }
    /// Every text follows the language.
    void reload() {
        beginResetModel();
        endResetModel();
    }

protected:
    const SoftwareViewModel& vm_;
};

class SoftwareAppListModel : public SoftwareListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        BundleIDRole,
        SystemAppRole,
        SourceTagRole, ///< "appStore", "homebrew", "flatpak", "package", "local" or empty
        SourceTextRole,
        SizeTextRole,
        LastUsedTextRole,
        LastUsedToneRole,
        IconRole, ///< a theme icon name, an icon file or the bundle's path
    };
    using SoftwareListModel::SoftwareListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    /// New sizes: the size texts follow.
    void sizesChanged();
};

class SoftwareUpdateListModel : public SoftwareListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, VersionsRole, SourceTextRole };
    using SoftwareListModel::SoftwareListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

class SoftwareLoginListModel : public SoftwareListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        OriginTextRole,
        DisabledRole,
        PurposeRole,
        ProgramRole,
        ImpactRole, ///< empty for the system's items
        ControlRole,
        SymbolRole,
        SystemOriginRole,
        IconRole,
    };
    using SoftwareListModel::SoftwareListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

class SoftwareLeftoverListModel : public SoftwareListModel {
    Q_OBJECT
public:
    enum Role {
        OwnerRole = Qt::UserRole + 1,
        KindLabelRole,
        KindSymbolRole,
        ReviewRole,
        PathRole,
        ExplanationRole,
        SizeTextRole,
        RiskTextRole,
        RiskToneRole,
        CheckedRole,
        FailureRole, ///< why the last run did not move it; empty otherwise
    };
    using SoftwareListModel::SoftwareListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void checksChanged();
};

} // namespace nerul
