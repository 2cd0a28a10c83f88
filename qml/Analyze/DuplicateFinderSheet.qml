pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The duplicate finder: the running search, then the groups of identical files with the space their extra
// copies waste, and Clean Up, which moves every extra copy to the Trash. While a search runs the sheet
// offers only Cancel (Escape); afterwards Done (Return) closes it. Clean Up closes it when it ends.
Popup {
    id: sheet
    objectName: "duplicateFinderSheet"
    required property AnalyzeViewModel vm
    property bool presented: false
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 720
    height: 520
    modal: true
    dim: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    focus: true

    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()
    onClosed: if (presented) dismissed()

    function done() {
        if (vm.dismissDuplicates()) close()
    }

    background: Rectangle {
        radius: Theme.radius.sheet
        color: Theme.spaceRaised
        border.color: Theme.hairlineStrong
        border.width: 0.5
    }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.25) }

    FocusScope {
        anchors.fill: parent
        focus: true
        // The overlay does not take the window's mirroring: the sheet mirrors itself in Arabic.
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape }
        Keys.onEscapePressed: if (sheet.vm.findingDuplicates) sheet.vm.cancelFindingDuplicates()
        Keys.onReturnPressed: if (!sheet.vm.findingDuplicates) sheet.done()

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // The header: the title and what the search compares at the start, the search's controls or
            // Done at the end. Anchored rather than laid out in a row, so Done keeps to the end from the
            // first frame whatever the sheet's width was when its contents were first laid out.
            Item {
                objectName: "duplicateHeader"
                Layout.fillWidth: true
                implicitHeight: Math.max(titleColumn.implicitHeight, endRow.implicitHeight) + 2 * Theme.spacing.l
                Column {
                    id: titleColumn
                    anchors.left: parent.left
                    anchors.right: endRow.left
                    anchors.leftMargin: Theme.spacing.l
                    anchors.rightMargin: Theme.spacing.m
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "duplicateTitle"
                        width: parent.width
                        // At the start in every language (mirrored in Arabic), whatever the text's own direction.
                        horizontalAlignment: Text.AlignLeft
                        text: L10n.tr("an.findDuplicates", L10n.language)
                        font.pixelSize: Theme.fontSize.title
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "duplicateMinimum"
                        width: parent.width
                        // At the start in every language (mirrored in Arabic), whatever the text's own direction.
                        horizontalAlignment: Text.AlignLeft
                        text: sheet.vm.duplicateMinimumText(L10n.language)
                        font.pixelSize: 11
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                    }
                }
                Row {
                    id: endRow
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacing.l
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacing.s
                    MiniSpinner {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: sheet.vm.findingDuplicates
                        width: 14
                        height: 14
                    }
                    AnalyzeButton {
                        objectName: "duplicateCancel"
                        visible: sheet.vm.findingDuplicates
                        text: L10n.tr("common.cancel", L10n.language)
                        onClicked: sheet.vm.cancelFindingDuplicates()
                    }
                    AnalyzeButton {
                        objectName: "duplicateDone"
                        visible: !sheet.vm.findingDuplicates
                        enabled: !sheet.vm.cleaningDuplicates
                        prominent: true
                        text: L10n.tr("common.done", L10n.language)
                        onClicked: sheet.done()
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

            // The running search before its first group.
            ColumnLayout {
                objectName: "duplicateProgress"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: sheet.vm.findingDuplicates && sheet.vm.duplicateGroupCount === 0
                spacing: Theme.spacing.m
                Item { Layout.fillHeight: true }
                BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 600
                    text: sheet.vm.duplicateProgress
                    font.pixelSize: 11
                    color: Theme.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideMiddle
                }
                Item { Layout.fillHeight: true }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing.l
                Layout.rightMargin: Theme.spacing.l
                implicitHeight: 36
                visible: sheet.vm.duplicateGroupCount > 0
                Text {
                    objectName: "duplicateGroupCount"
                    text: sheet.vm.duplicateGroupCountText
                    font.pixelSize: 12
                    color: Theme.textPrimary
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "duplicateWasted"
                    text: sheet.vm.duplicateWastedText
                    font.pixelSize: 13
                    font.family: "monospace"
                    font.weight: Font.DemiBold
                    color: Theme.infoBlue
                }
            }
            ListView {
                id: groups
                objectName: "duplicateGroups"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: sheet.vm.duplicateGroupCount > 0
                clip: true
                model: sheet.vm.duplicateGroups
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Column {
                    id: group
                    required property string sizeText
                    required property string copiesText
                    required property string wastedText
                    required property string keepPath
                    required property var duplicatePaths
                    required property var duplicateRefusals
                    x: Theme.spacing.l
                    width: ListView.view.width - 2 * Theme.spacing.l
                    topPadding: 2
                    bottomPadding: 8
                    spacing: 4
                    RowLayout {
                        width: parent.width
                        SymbolIcon { implicitWidth: 13; implicitHeight: 13; name: "doc.on.doc.fill"; color: Theme.infoBlue }
                        Text { text: group.sizeText; font.pixelSize: 13; font.family: "monospace"; font.weight: Font.DemiBold; color: Theme.textPrimary }
                        Text { text: group.copiesText; font.pixelSize: 11; color: Theme.textSecondary }
                        Item { Layout.fillWidth: true }
                        Text { text: group.wastedText; font.pixelSize: 11; color: Theme.danger }
                    }
                    Text {
                        objectName: "duplicateKeepPath"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: group.keepPath
                        font.pixelSize: 10
                        font.family: "monospace"
                        color: Theme.textSecondary
                        elide: Text.ElideMiddle
                    }
                    // Each extra copy, beside its mark; one the gate will not let go says why, and Clean Up
                    // leaves it.
                    Repeater {
                        model: group.duplicatePaths
                        delegate: RowLayout {
                            id: copyRow
                            required property string modelData
                            required property int index
                            readonly property string refusal: group.duplicateRefusals[index] || ""
                            width: group.width
                            spacing: 4
                            SymbolIcon { implicitWidth: 9; implicitHeight: 9; name: "arrow.turn.down.right"; color: Theme.textTertiary }
                            Text {
                                objectName: "duplicateCopyPath"
                                Layout.fillWidth: true
                                // At the start, beside its mark, whatever the path's own direction.
                                horizontalAlignment: Text.AlignLeft
                                text: copyRow.modelData
                                font.pixelSize: 10
                                font.family: "monospace"
                                color: Theme.textTertiary
                                elide: Text.ElideMiddle
                            }
                            Text {
                                objectName: "duplicateCopyRefusal"
                                visible: copyRow.refusal.length > 0
                                Layout.maximumWidth: copyRow.width / 2
                                text: copyRow.refusal
                                font.pixelSize: 10
                                color: Theme.warning
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }

            // No groups and no search.
            ColumnLayout {
                objectName: "duplicateNone"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: !sheet.vm.findingDuplicates && sheet.vm.duplicateGroupCount === 0
                spacing: Theme.spacing.m
                Item { Layout.fillHeight: true }
                SymbolIcon { Layout.alignment: Qt.AlignHCenter; implicitWidth: 48; implicitHeight: 48; name: "checkmark.seal"; color: Theme.textSecondary }
                Text {
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacing.l
                    Layout.rightMargin: Theme.spacing.l
                    text: L10n.tr("an.dup.none", L10n.language)
                    font.pixelSize: Theme.fontSize.title
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    objectName: "duplicateNoneBody"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 360
                    text: sheet.vm.duplicateNoneText(L10n.language)
                    color: Theme.textSecondary
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                }
                Item { Layout.fillHeight: true }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline; visible: groups.visible }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.spacing.l
                visible: groups.visible
                Item { Layout.fillWidth: true }
                Text { objectName: "duplicateSummary"; text: sheet.vm.duplicateSummaryText; font.pixelSize: 11; color: Theme.textSecondary }
                AnalyzeButton {
                    objectName: "duplicateCleanUp"
                    prominent: true
                    tint: Theme.danger
                    // A running search is cancelled first; a clean-up is not started twice; with no copy the
                    // gate lets go there is nothing to clean.
                    enabled: !sheet.vm.findingDuplicates && !sheet.vm.cleaningDuplicates && sheet.vm.duplicatesCleanable
                    text: L10n.tr("common.cleanup", L10n.language)
                    onClicked: sheet.vm.cleanUpDuplicates()
                }
            }
        }
    }
}
