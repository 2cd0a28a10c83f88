#pragma once
// Fonts of the interface beyond the system font: the display font of the short poetic lines.

#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace nerul {

class Typography : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString poetryFamily READ poetryFamily CONSTANT)
public:
    explicit Typography(QObject* parent = nullptr) : QObject(parent) {}

    /// The display font of the poetic lines at a pixel size: the first installed Chinese display face,
    /// else the serif face at light weight.
    Q_INVOKABLE QFont poetry(qreal size) const;
    QString poetryFamily() const;

    /// The family chosen from the installed ones: the five display faces in order of preference, then an
    /// installed Chinese serif, then the generic "serif".
    static QString poetryFamilyFrom(const QStringList& installed);
    /// Whether a family is one of the five display faces (drawn at regular weight; the serif fallback
    /// is drawn light).
    static bool isDisplayFace(const QString& family);
};

} // namespace nerul
