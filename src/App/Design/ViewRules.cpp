/*
 * Turns raw strings and numbers from QML into colour tokens and short texts. Unknown input gives
 * an empty string or 0 instead of an error, and `pageShortcutText` relies on that 0 from
 * `pagePosition`.
 */
#include "App/Design/ViewRules.h"

#include "App/Design/DrawingGeometry.h"
#include "App/Shell/Page.h"

namespace nerul {

QString ViewRules::tierColorToken(const QString& tier) {
    if (tier == QLatin1String("regenerable")) return QStringLiteral("success");
    if (tier == QLatin1String("expensive")) return QStringLiteral("warning");
    if (tier == QLatin1String("irreplaceable")) return QStringLiteral("danger");
    return {};
}

QString ViewRules::riskColorToken(const QString& level) {
    if (level == QLatin1String("low")) return QStringLiteral("success");
    if (level == QLatin1String("medium")) return QStringLiteral("warning");
    // Two levels share "danger", so the badge colour alone does not tell "high" from "extreme".
    if (level == QLatin1String("high") || level == QLatin1String("extreme")) return QStringLiteral("danger");
    return {};
}

QString ViewRules::percentText(double progress) {
    return QString::number(progressPercent(progress)) + QLatin1Char('%');
}

int ViewRules::pagePosition(const QString& page) {
    const auto p = pageFromRaw(page.toStdString());
    if (!p) return 0;
    // The position follows the order of `allPages`: its third entry gives 3 and so "Ctrl+3".
    // Reordering that list changes the shortcut texts.
    for (std::size_t i = 0; i < allPages.size(); ++i)
        if (allPages[i] == *p) return int(i) + 1;
    return 0;
}

QString ViewRules::pageShortcutText(const QString& page) {
    const int n = pagePosition(page);
    return n > 0 ? QStringLiteral("Ctrl+") + QString::number(n) : QString();
}

} // namespace nerul
