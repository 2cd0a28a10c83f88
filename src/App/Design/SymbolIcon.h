#pragma once
// A symbol of the bundled icon set drawn in one colour, looked up by its symbol name ("stop.circle").
// `weight` follows the font weights (300 light, 400 regular, 500 medium, …) and sets the line width.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSvgRenderer;

namespace nerul {

class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
public:
    explicit SymbolIcon(QQuickItem* parent = nullptr);
    ~SymbolIcon() override;
    QString name() const { return name_; }
    void setName(const QString& n);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    int weight() const { return weight_; }
    void setWeight(int w);
    /// Whether the name is in the symbol table and its file could be read.
    bool valid() const;
    void paint(QPainter* painter) override;

    /// The line width (in the icons' 24-unit grid) used for a font weight.
    static double strokeWidthForWeight(int weight);

signals:
    void changed();

protected:
    void componentComplete() override;

private:
    /// Reads the symbol again, once the item is complete: QML sets its name and colour one after the other.
    void reload();
    QString name_;
    QColor color_ = Qt::black;
    int weight_ = 400;
    std::unique_ptr<QSvgRenderer> renderer_;
};

} // namespace nerul
