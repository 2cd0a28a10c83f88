import QtQuick
import QtQuick.Controls
import Nerul

// The search field of the monitor tables: a magnifier and a plain field on a glass capsule.
Rectangle {
    id: field
    property alias text: input.text
    implicitWidth: row.implicitWidth + 2 * Theme.spacing.m
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: Theme.glassSurface
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: "magnifyingglass"
            color: Theme.textTertiary
        }
        TextField {
            id: input
            objectName: "searchField"
            // Ctrl+F puts the focus here.
            readonly property bool searchField: true
            width: 160
            padding: 0
            background: null
            placeholderText: L10n.tr("common.search", L10n.language)
            placeholderTextColor: Theme.textTertiary
            color: Theme.textPrimary
            font.pixelSize: Theme.fontSize.body
            Accessible.name: L10n.tr("common.search", L10n.language)
        }
    }
    FocusRing {
        controlRadius: field.radius
        shown: input.activeFocus
    }
}
