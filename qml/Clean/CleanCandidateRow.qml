import QtQuick
import QtQuick.Layouts
import Nerul

// One candidate of the results list: a checkbox for all of its items, the rule's symbol, title, tier and
// description, the path of its largest item, its total size, its file count and its selected count.
// A tap outside the checkbox opens the candidate's detail. It is the results list's delegate.
Item {
    id: row
    required property int index
    required property string title
    required property string summary
    required property string tier
    required property string icon
    required property string path
    required property string sizeText
    required property string figures
    required property bool checked
    readonly property CleanViewModel vm: AppModel.sharedCleanVM

    objectName: "candidateRow:" + index
    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: content.implicitHeight + 2 * Theme.spacing.xs + 2 * Theme.spacing.s + 1

    // From the keyboard: Tab reaches the row, Return or Enter opens the detail, Space ticks the row.
    activeFocusOnTab: true
    Keys.onReturnPressed: row.vm.openDetail(row.index)
    Keys.onEnterPressed: row.vm.openDetail(row.index)
    Keys.onSpacePressed: row.vm.setCandidateSelected(row.index, !row.checked)
    FocusRing {
        x: 0
        y: 0
        width: row.width
        height: row.height
        shown: row.activeFocus
    }

    MouseArea {
        objectName: "rowTap"
        anchors.fill: parent
        onClicked: row.vm.openDetail(row.index)
    }
    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacing.l
        height: 1
        color: Theme.hairline
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing.l
        anchors.rightMargin: Theme.spacing.l
        anchors.topMargin: Theme.spacing.xs + Theme.spacing.s
        anchors.bottomMargin: Theme.spacing.xs + Theme.spacing.s + 1
        spacing: Theme.spacing.m

        CleanCheckBox {
            objectName: "rowCheck"
            Accessible.name: row.title
            checked: row.checked
            onToggled: row.vm.setCandidateSelected(row.index, checked)
        }
        Item {
            implicitWidth: 22
            implicitHeight: 16
            SymbolIcon {
                anchors.centerIn: parent
                width: 16
                height: 16
                name: row.icon
                color: Theme.infoBlue
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: Theme.spacing.s
                Text {
                    objectName: "rowTitle"
                    text: row.title
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.textPrimary
                }
                TierTag { tier: row.tier }
            }
            Text {
                objectName: "rowSummary"
                Layout.fillWidth: true
                text: row.summary
                // Set, so a mirrored layout starts it at the right whatever the text's own direction.
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 11
                color: Theme.textSecondary
            }
            Text {
                Layout.fillWidth: true
                text: row.path
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 10
                font.family: "monospace"
                color: Theme.textTertiary
            }
        }
        ColumnLayout {
            spacing: 2
            Text {
                Layout.alignment: Qt.AlignRight
                text: row.sizeText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                font.family: "monospace"
                color: Theme.textPrimary
            }
            Text {
                objectName: "rowFigures"
                Layout.alignment: Qt.AlignRight
                text: row.figures
                font.pixelSize: 10
                color: Theme.textSecondary
            }
        }
    }
}
