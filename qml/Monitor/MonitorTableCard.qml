import QtQuick
import QtQuick.Layouts
import Nerul

// The table card of the detail pages: a section title with optional extras and the search field, the
// column header, and the rows of the page's model in a lazy list with hairlines between them.
Item {
    id: card
    required property MonitorViewModel vm
    property string title
    /// The column header row and the extras before the search field (items made by the page).
    property alias header: headerSlot.data
    property alias extras: extrasSlot.data
    /// One row; it draws its own divider.
    property alias delegate: list.delegate
    /// Shown instead of the rows when there are none (absent: an empty table).
    property alias empty: emptySlot.data

    GlassCardFill {
        anchors.fill: parent
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing.l
        spacing: Theme.spacing.m
        RowLayout {
            Layout.fillWidth: true
            SectionHeader { title: card.title }
            Item { Layout.fillWidth: true }
            Item {
                id: extrasSlot
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
            }
            MonitorSearchField {
                onTextChanged: card.vm.searchQuery = text
            }
        }
        ColumnLayout {
            id: headerSlot
            Layout.fillWidth: true
            Layout.bottomMargin: Theme.spacing.xs
        }
        ListView {
            id: list
            objectName: "tableRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            visible: count > 0 || emptySlot.children.length === 0
            model: card.vm.rows
            keyNavigationEnabled: true
        }
        Item {
            id: emptySlot
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: list.count === 0 && children.length > 0
        }
    }
}
