#pragma once
// A row of equal-width columns separated by `spacing`, whose children all take the tallest child's
// height. The row's implicit height is the tallest child's height at the column width.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace nerul {

class EqualHeightHStack : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
public:
    explicit EqualHeightHStack(QQuickItem* parent = nullptr);
    qreal spacing() const { return spacing_; }
    void setSpacing(qreal s);

signals:
    void spacingChanged();

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QList<QQuickItem*> arrangedChildren() const;
    qreal spacing_ = 0;
    bool laying_ = false;
};

} // namespace nerul
