import QtQuick
import QtQuick.Layouts
import Nerul

// The top of the sidebar: the taiji emblem beside the application's name and tagline.
RowLayout {
    spacing: Theme.spacing.m

    BrandEmblemItem {
        objectName: "brandEmblem"
        Layout.preferredWidth: 36
        Layout.preferredHeight: 36
        ringColor: Theme.hairlineStrong
        reduceMotion: Theme.reduceMotion
        Accessible.ignored: true
    }
    ColumnLayout {
        spacing: 1
        Text {
            objectName: "brandName"
            text: L10n.tr("app.name", L10n.language)
            font.pixelSize: Theme.fontSize.titleLg
            font.weight: Font.Bold
            color: Theme.textPrimary
        }
        Text {
            objectName: "brandTagline"
            text: L10n.tr("app.tagline", L10n.language)
            font: Theme.poetry(11)
            color: Theme.textTertiary
        }
    }
}
