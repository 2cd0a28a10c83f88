import QtQuick
import QtQuick.Controls
import Nerul

// The search box of the applications tab: every keystroke goes to the view model, which filters after a
// 200 ms pause; the clear button empties both texts at once.
Rectangle {
    id: box
    required property SoftwareViewModel vm

    function takeFocus() { field.forceActiveFocus(Qt.ShortcutFocusReason) }

    objectName: "softwareSearch"
    implicitWidth: 220
    implicitHeight: 30
    radius: Theme.radius.control
    color: field.activeFocus ? Theme.glassSurfaceActive : Theme.glassSurfaceHover
    border.width: 1
    border.color: field.activeFocus ? Qt.rgba(Theme.infoBlue.r, Theme.infoBlue.g, Theme.infoBlue.b, 0.6) : Theme.hairline

    SymbolIcon {
        id: glass
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacing.m
        anchors.verticalCenter: parent.verticalCenter
        width: 12; height: 12
        name: "magnifyingglass"
        color: Theme.textTertiary
    }
    TextField {
        id: field
        objectName: "softwareSearchInput"
        // Ctrl+F puts the focus here.
        readonly property bool searchField: true
        anchors.left: glass.right
        anchors.leftMargin: Theme.spacing.s
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: Theme.spacing.s
        anchors.verticalCenter: parent.verticalCenter
        background: null
        padding: 0
        font.pixelSize: 13
        color: Theme.textPrimary
        placeholderText: L10n.tr("sw.search.placeholder", L10n.language)
        placeholderTextColor: Theme.textTertiary
        text: box.vm.searchInput
        onTextEdited: box.vm.searchInput = text
        Keys.onEscapePressed: box.vm.clearSearch()
    }
    AbstractButton {
        id: clear
        objectName: "softwareSearchClear"
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        visible: box.vm.searchInput.length > 0
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing.m
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 14
        implicitHeight: 14
        ToolTip.text: L10n.tr("common.cancel", L10n.language)
        ToolTip.visible: hovered
        onClicked: box.vm.clearSearch()
        contentItem: SymbolIcon { name: "xmark.circle.fill"; color: Theme.textTertiary }
        background: null
        FocusRing { controlRadius: 7; shown: clear.visualFocus }
    }
}
