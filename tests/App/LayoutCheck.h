#pragma once
// Finds what a person would see as a broken layout in a window's visual tree: a text that runs out of its
// item without eliding (a line wider than its item, wrapped lines taller than it), a text or control cut
// by a clipping ancestor or the window's edge, a read-only field or a button whose text does not fit, and
// two shown siblings of a layout or positioner whose contents overlap. Each finding names the item, its
// text, where it is and the chain of items above it. Elided texts are listed apart: eliding is allowed.

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace nerul::test {

class LayoutCheck {
public:
    QStringList problems;
    QStringList elided;

    /// Checks everything shown under `root` (the window's content item or a popup's).
    void run(QQuickItem* root) {
        window_ = root->window();
        walk(root);
    }

    /// A short name of the item: its QML type, its object name, its text.
    static QString describe(const QQuickItem* item) {
        QString type = QString::fromLatin1(item->metaObject()->className());
        type = type.section(QStringLiteral("_QMLTYPE_"), 0, 0).section(QStringLiteral("_QML_"), 0, 0);
        if (type.startsWith(QLatin1String("QQuick"))) type = type.mid(6);
        QString out = type;
        if (!item->objectName().isEmpty()) out += u'#' + item->objectName();
        const QString text = item->property("text").toString();
        if (!text.isEmpty()) out += QStringLiteral(" \"%1\"").arg(text.left(48).replace(u'\n', u' '));
        return out;
    }

    /// The item's rectangle in the scene, "x,y w×h".
    static QString where(const QQuickItem* item) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QStringLiteral("at %1,%2 %3×%4").arg(r.x(), 0, 'f', 0).arg(r.y(), 0, 'f', 0).arg(r.width(), 0, 'f', 0).arg(r.height(), 0, 'f', 0);
    }

    /// The chain of named or typed items above, nearest first, at most five.
    static QString path(const QQuickItem* item) {
        QStringList chain;
        for (auto* p = item->parentItem(); p && chain.size() < 5; p = p->parentItem()) {
            QString type = QString::fromLatin1(p->metaObject()->className());
            type = type.section(QStringLiteral("_QMLTYPE_"), 0, 0).section(QStringLiteral("_QML_"), 0, 0);
            if (type.startsWith(QLatin1String("QQuick"))) type = type.mid(6);
            chain << (p->objectName().isEmpty() ? type : type + u'#' + p->objectName());
        }
        return chain.join(QStringLiteral(" < "));
    }

private:
    QQuickWindow* window_ = nullptr;
    static constexpr qreal slack = 1.5;

    static bool shown(const QQuickItem* item) {
        return item->isVisible() && item->opacity() > 0.01;
    }
    /// Scroll bars and indicators lie on a flickable's edge by design.
    static bool isScrollMark(const QQuickItem* item) {
        return item->inherits("QQuickScrollBar") || item->inherits("QQuickScrollIndicator");
    }
    static bool isText(const QQuickItem* item) { return item->inherits("QQuickText"); }
    static bool isInput(const QQuickItem* item) { return item->inherits("QQuickTextInput"); }
    static bool isControl(const QQuickItem* item) { return item->inherits("QQuickControl"); }
    static bool isFlickable(const QQuickItem* item) { return item->inherits("QQuickFlickable"); }
    static bool isContainer(const QQuickItem* item) {
        return item->inherits("QQuickLayout") || item->inherits("QQuickBasePositioner");
    }

    /// What a text item paints, in its own coordinates: its box, widened by a line that runs out of it.
    static QRectF paintedRect(const QQuickItem* item) {
        QRectF r(0, 0, item->width(), item->height());
        if (isText(item) || isInput(item)) {
            const qreal cw = item->property("contentWidth").toReal();
            const qreal ch = item->property("contentHeight").toReal();
            if (cw > r.width()) {
                const int align = item->property("effectiveHorizontalAlignment").toInt();
                const qreal extra = cw - r.width();
                if (align & Qt::AlignRight) r.setLeft(-extra);
                else if (align & Qt::AlignHCenter) r.adjust(-extra / 2, 0, extra / 2, 0);
                else r.setRight(cw);
            }
            if (ch > r.height()) {
                const int align = item->property("verticalAlignment").toInt();
                const qreal extra = ch - r.height();
                if (align & Qt::AlignBottom) r.setTop(-extra);
                else if (align & Qt::AlignVCenter) r.adjust(0, -extra / 2, 0, extra / 2);
                else r.setBottom(ch);
            }
        }
        return r;
    }

    /// The part of the scene that an item's drawing is limited to: its clipping ancestors' boxes, up to the
    /// nearest flickable (whose content may lie out of view on purpose) and the window. `vertical` is false
    /// when a flickable above lets the content scroll up and down.
    QRectF clipFor(const QQuickItem* item, bool& vertical) const {
        vertical = true;
        QRectF clip = window_ ? QRectF(0, 0, window_->width(), window_->height()) : QRectF(-1e9, -1e9, 2e9, 2e9);
        for (auto* p = item->parentItem(); p; p = p->parentItem()) {
            if (isFlickable(p)) {
                vertical = false;
                const QRectF box = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
                clip.setLeft(std::max(clip.left(), box.left()));
                clip.setRight(std::min(clip.right(), box.right()));
                // Above a flickable only the sides matter.
                for (auto* q = p->parentItem(); q; q = q->parentItem())
                    if (q->clip()) {
                        const QRectF b = q->mapRectToScene(QRectF(0, 0, q->width(), q->height()));
                        clip.setLeft(std::max(clip.left(), b.left()));
                        clip.setRight(std::min(clip.right(), b.right()));
                    }
                return clip;
            }
            if (p->clip()) clip &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        }
        return clip;
    }

    void report(const QQuickItem* item, const QString& what) {
        problems << QStringLiteral("%1 %2: %3  [in %4]").arg(describe(item), where(item), what, path(item));
    }

    void checkText(const QQuickItem* item) {
        if (item->property("text").toString().trimmed().isEmpty()) return;
        const int elide = item->property("elide").toInt();
        const int wrap = item->property("wrapMode").toInt();
        const qreal w = item->width(), h = item->height();
        if (w <= 0 || h <= 0) {
            report(item, QStringLiteral("has no room (size %1×%2)").arg(w).arg(h));
            return;
        }
        if (item->property("truncated").toBool()) {
            if (elide == Qt::ElideNone) {
                report(item, QStringLiteral("is cut to its maximum line count without eliding"));
            } else {
                elided << QStringLiteral("%1 %2  [in %3]").arg(describe(item), where(item), path(item));
            }
            return;
        }
        const qreal cw = item->property("contentWidth").toReal();
        const qreal ch = item->property("contentHeight").toReal();
        if (elide == Qt::ElideNone && wrap == 0 && item->implicitWidth() > w + slack)
            report(item, QStringLiteral("needs %1 wide, has %2, and does not elide").arg(item->implicitWidth()).arg(w));
        else if (wrap != 0 && cw > w + slack)
            report(item, QStringLiteral("has a word wider than its %1 (needs %2)").arg(w).arg(cw));
        if (ch > h + 2 * slack)
            report(item, QStringLiteral("needs %1 high, has %2 (implicit %3)").arg(ch).arg(h).arg(item->implicitHeight()));
    }

    void checkInput(const QQuickItem* item) {
        // Only a field that shows a fixed text (a picker's current choice); one the user types into scrolls.
        if (!item->property("readOnly").toBool() && item->isEnabled()) return;
        const qreal cw = item->property("contentWidth").toReal();
        if (cw > item->width() + slack)
            report(item, QStringLiteral("shows %1 wide in %2").arg(cw).arg(item->width()));
    }

    void checkControl(const QQuickItem* item) {
        auto* content = item->property("contentItem").value<QQuickItem*>();
        if (!content || !content->inherits("QQuickIconLabel")) return;
        const qreal need = item->property("implicitContentWidth").toReal();
        const qreal room = item->property("availableWidth").toReal();
        if (need > room + slack) report(item, QStringLiteral("label needs %1 wide, has %2").arg(need).arg(room));
    }

    void checkInsideClip(const QQuickItem* item) {
        bool vertical = true;
        const QRectF clip = clipFor(item, vertical);
        const QRectF r = item->mapRectToScene(paintedRect(item));
        const bool cutX = r.left() < clip.left() - slack || r.right() > clip.right() + slack;
        const bool cutY = vertical && (r.top() < clip.top() - slack || r.bottom() > clip.bottom() + slack);
        // An item wholly outside the visible part is scrolled away or parked, not cut.
        if (!r.intersects(clip)) return;
        if (cutX || cutY)
            report(item, QStringLiteral("is cut by its clip (%1,%2 %3×%4)")
                             .arg(clip.x(), 0, 'f', 0).arg(clip.y(), 0, 'f', 0).arg(clip.width(), 0, 'f', 0).arg(clip.height(), 0, 'f', 0));
    }

    /// What a child of a layout covers in the scene: its box and, below it, every shown text's painting and
    /// control's box, each limited by the clipping items on its way.
    struct Piece {
        QRectF rect;
        const QQuickItem* item;
    };
    void extent(const QQuickItem* item, const QRectF& clip, std::vector<Piece>& out) const {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QRectF limit = clip;
        if (item->clip()) limit &= box;
        if (isText(item) || isInput(item)) {
            out.push_back({item->mapRectToScene(paintedRect(item)) & clip, item});
            return;
        }
        if (isControl(item)) {
            out.push_back({box & clip, item});
            return;
        }
        for (auto* child : item->childItems())
            if (shown(child)) extent(child, limit, out);
    }

    void checkSiblings(const QQuickItem* container) {
        struct Entry {
            const QQuickItem* item;
            std::vector<Piece> rects;
        };
        std::vector<Entry> entries;
        const QRectF all(-1e9, -1e9, 2e9, 2e9);
        for (auto* child : container->childItems()) {
            if (!shown(child) || (child->width() <= 0 && child->height() <= 0 && child->childItems().isEmpty()))
                continue;
            Entry e{child, {}};
            const QRectF box = child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
            if (box.width() > 0 && box.height() > 0) e.rects.push_back({box, child});
            if (isText(child) || isInput(child) || isControl(child)) {
                extent(child, all, e.rects);
            } else {
                for (auto* grand : child->childItems())
                    if (shown(grand)) extent(grand, child->clip() ? box : all, e.rects);
            }
            entries.push_back(std::move(e));
        }
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (std::size_t j = i + 1; j < entries.size(); ++j)
                if (const auto hit = overlap(entries[i], entries[j]))
                    problems << QStringLiteral("%1 %2 overlaps %3 %4 by %5×%6  [in %7 < %8]")
                                    .arg(describe(hit->first), where(hit->first), describe(hit->second), where(hit->second))
                                    .arg(hit->third.width(), 0, 'f', 0)
                                    .arg(hit->third.height(), 0, 'f', 0)
                                    .arg(describe(container), path(container));
    }

    struct Hit {
        const QQuickItem* first;
        const QQuickItem* second;
        QRectF third;
    };
    template <class E> static std::optional<Hit> overlap(const E& a, const E& b) {
        for (const Piece& x : a.rects)
            for (const Piece& y : b.rects)
                if (const QRectF both = x.rect & y.rect; both.width() > slack && both.height() > slack)
                    return Hit{x.item, y.item, both};
        return std::nullopt;
    }

    void walk(QQuickItem* item) {
        if (!shown(item) || isScrollMark(item)) return;
        if (isText(item)) {
            checkText(item);
            checkInsideClip(item);
        } else if (isInput(item)) {
            checkInput(item);
            checkInsideClip(item);
        } else if (isControl(item)) {
            checkControl(item);
            checkInsideClip(item);
        }
        if (isContainer(item)) checkSiblings(item);
        for (auto* child : item->childItems())
            walk(child);
    }
};

} // namespace nerul::test
