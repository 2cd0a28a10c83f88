pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The floating desktop widget: a one-line capsule, or a grid of eight metric cards. Dragging its background
// moves it unless it is locked; its buttons collapse, expand, lock and close it.
Window {
    id: widget
    property var controller: null
    width: 660
    height: 232
    color: "transparent"
    title: "Dovrek"

    // Right-to-left languages mirror the widget as they do the main window: labels at the right, bars
    // filling from the right.
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    readonly property bool light: !Theme.dark
    readonly property color accent: Theme.infoBlue

    function fixed(name: string): color {
        switch (name) {
        case "blue": return Qt.rgba(0.2, 0.5, 1, 1)
        case "purple": return Qt.rgba(0.69, 0.32, 0.87, 1)
        case "indigo": return Qt.rgba(0.35, 0.34, 0.84, 1)
        case "orange": return Qt.rgba(1, 0.58, 0, 1)
        case "cyan": return Qt.rgba(0.2, 0.78, 0.9, 1)
        case "teal": return Qt.rgba(0.19, 0.69, 0.78, 1)
        case "green": return Qt.rgba(0.2, 0.78, 0.35, 1)
        }
        return Theme.textPrimary
    }

    TrayPanelModel {
        id: widgetModel
    }
    readonly property var capsule: widgetModel.capsule
    readonly property var cards: widgetModel.cards
    onVisibleChanged: visible ? widgetModel.attach() : widgetModel.detach()

    component IconButton: AbstractButton {
        id: iconButton
        property string symbol
        property color tint: Theme.textSecondary
        property color plate: "transparent"
        property string tip
        implicitWidth: 18
        implicitHeight: 18
        Accessible.name: tip
        background: Rectangle { radius: 9; color: iconButton.plate }
        contentItem: Item {
            SymbolIcon { anchors.centerIn: parent; width: 10; height: 10; name: iconButton.symbol; color: iconButton.tint }
        }
        // Beside the button, towards the row's start: the capsule is too low for a tip above or below it,
        // and a tip over the button would take its click.
        ToolTip {
            objectName: "widgetButtonTip"
            visible: iconButton.hovered && iconButton.tip.length > 0
            text: iconButton.tip
            margins: 0
            x: iconButton.mirrored ? iconButton.width + Theme.spacing.xs : -width - Theme.spacing.xs
            y: (iconButton.height - height) / 2
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: if (widget.controller) widget.controller.startDrag()
    }

    // Collapsed capsule.
    Rectangle {
        visible: widgetModel.collapsed
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: 3
        radius: height / 2
        color: Theme.alpha(Theme.sidebarBg, widget.light ? 0.96 : 0.9)
        border.color: Theme.hairlineStrong
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacing.m
            anchors.rightMargin: Theme.spacing.m
            spacing: Theme.spacing.s
            SymbolIcon { implicitWidth: 11; implicitHeight: 11; name: "cpu"; color: widget.fixed("blue") }
            Text { text: widget.capsule.cpu; font.pixelSize: 11; font.bold: true; font.family: "monospace"; color: Theme.textPrimary }
            Text { text: "·"; color: Theme.textTertiary }
            SymbolIcon { implicitWidth: 11; implicitHeight: 11; name: "memorychip"; color: widget.fixed("indigo") }
            Text { text: widget.capsule.memory; font.pixelSize: 11; font.bold: true; font.family: "monospace"; color: Theme.textPrimary }
            Text { text: "·"; color: Theme.textTertiary }
            SymbolIcon { implicitWidth: 10; implicitHeight: 10; name: "arrow.down"; color: widget.fixed("green") }
            Text { text: widget.capsule.download; font.pixelSize: 11; font.bold: true; font.family: "monospace"; color: Theme.textPrimary }
            Text { visible: !!widget.capsule.temperature; text: "·"; color: Theme.textTertiary }
            SymbolIcon { visible: !!widget.capsule.temperature; implicitWidth: 11; implicitHeight: 11; name: "thermometer.medium"; color: widget.fixed("teal") }
            Text { visible: !!widget.capsule.temperature; text: widget.capsule.temperature || ""; font.pixelSize: 11; font.bold: true; font.family: "monospace"; color: Theme.textPrimary }
            Item { Layout.fillWidth: true; Layout.minimumWidth: Theme.spacing.xs }
            IconButton { objectName: "expandButton"; symbol: "rectangle.expand.vertical"; tint: widget.accent; tip: L10n.tr("widget.expand", L10n.language); onClicked: widgetModel.setCollapsed(false) }
            IconButton { symbol: "xmark"; tint: Theme.textTertiary; plate: Theme.hairline; tip: ""; Accessible.name: "Close"; onClicked: widgetModel.closeWidget() }
        }
    }

    // Expanded card grid.
    Rectangle {
        visible: !widgetModel.collapsed
        anchors.fill: parent
        radius: 16
        color: Theme.alpha(Theme.sidebarBg, widget.light ? 0.94 : 0.88)
        border.color: Theme.hairlineStrong
        ColumnLayout {
            anchors.fill: parent
            spacing: Theme.spacing.s
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing.m
                Layout.rightMargin: Theme.spacing.m
                Layout.topMargin: Theme.spacing.s
                spacing: Theme.spacing.xs
                SymbolIcon { implicitWidth: 11; implicitHeight: 11; name: "square.grid.3x3.topleft.fill"; color: widget.accent }
                Text { text: L10n.tr("widget.title", L10n.language); font.pixelSize: 12; font.bold: true; color: Theme.textPrimary }
                Item { Layout.fillWidth: true }
                IconButton { symbol: "rectangle.compress.vertical"; tip: L10n.tr("widget.collapse", L10n.language); onClicked: widgetModel.setCollapsed(true) }
                IconButton {
                    objectName: "lockButton"
                    symbol: widgetModel.locked ? "lock.fill" : "lock.open.fill"
                    tint: widgetModel.locked ? widget.accent : Theme.textQuaternary
                    plate: widgetModel.locked ? Theme.alpha(widget.accent, 0.12) : "transparent"
                    tip: L10n.tr(widgetModel.locked ? "widget.unlock" : "widget.lock", L10n.language)
                    onClicked: widgetModel.toggleLocked()
                }
                IconButton { symbol: "xmark"; tint: Theme.textTertiary; plate: Theme.hairline; tip: ""; Accessible.name: "Close"; onClicked: widgetModel.closeWidget() }
            }
            GridLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing.m
                Layout.rightMargin: Theme.spacing.m
                Layout.bottomMargin: Theme.spacing.m
                columns: 4
                columnSpacing: Theme.spacing.s
                rowSpacing: Theme.spacing.s
                // One card per place, made once: each snapshot changes what the cards show, never the cards
                // themselves. Cards made anew at every snapshot were freed while the grid still laid them
                // out (a resize of the window as it first shows).
                Repeater {
                    objectName: "widgetCards"
                    model: widget.cards.length
                    delegate: Rectangle {
                        id: card
                        required property int index
                        readonly property var info: widget.cards[index]
                        readonly property color themeColor: widget.fixed(info.colour)
                        Layout.fillWidth: true
                        Layout.preferredWidth: 10
                        implicitHeight: 84
                        radius: Theme.radius.card
                        color: Theme.glassSurface
                        border.color: Theme.hairline
                        border.width: 0.8
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: Theme.spacing.s
                            spacing: 3
                            // Kept tight (3 points each side of the badge text, 4 between title and badge), so
                            // a title and a badge such as "Memory" and "Pressure 1/4" read whole side by side
                            // in the wider faces too.
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                ElidedText { objectName: "cardTitle"; Layout.fillWidth: true; Layout.minimumWidth: 16; text: card.info.title; font.pixelSize: 11; font.bold: true; color: card.themeColor }
                                Rectangle {
                                    visible: card.info.badge !== undefined && card.info.badge !== null
                                    // Up to 96: a Japanese "プレッシャー 1/4" reads whole, a graphics card's name elides.
                                    implicitWidth: Math.min(cardBadge.implicitWidth + 6, 96); implicitHeight: cardBadge.implicitHeight + 2; radius: height / 2
                                    color: Theme.hairline
                                    Text { id: cardBadge; anchors.centerIn: parent; width: Math.min(implicitWidth, 90); elide: Text.ElideRight; text: card.info.badge || ""; font.pixelSize: 9; font.weight: Font.Medium; color: Theme.textSecondary }
                                }
                            }
                            // The value keeps its width; the line beside it takes the rest, on the value's
                            // baseline, and where it is longer than that it reads on two lines beside the value.
                            Item {
                                id: valueLine
                                Layout.fillWidth: true
                                implicitHeight: Math.max(mainValue.implicitHeight, subValue.implicitHeight)
                                readonly property bool twoLines: subValue.lineCount > 1
                                Text {
                                    id: mainValue
                                    anchors.left: parent.left
                                    y: valueLine.twoLines ? (valueLine.height - height) / 2 : 0
                                    width: Math.min(implicitWidth, valueLine.width)
                                    text: card.info.mainValue
                                    font.pixelSize: 16; font.bold: true; color: Theme.textPrimary
                                    elide: Text.ElideRight
                                }
                                TextMetrics { id: subWidth; font: subValue.font; text: subValue.text }
                                ElidedText {
                                    id: subValue
                                    objectName: "cardSubValue"
                                    anchors.right: parent.right
                                    y: valueLine.twoLines ? (valueLine.height - height) / 2 : mainValue.baselineOffset - baselineOffset
                                    width: Math.min(Math.ceil(subWidth.advanceWidth) + 1, Math.max(0, valueLine.width - mainValue.width - 4))
                                    horizontalAlignment: Text.AlignRight
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    lineHeight: 0.9
                                    text: card.info.subValue
                                    font.pixelSize: 10; color: Theme.textTertiary
                                }
                            }
                            Item {
                                id: track
                                objectName: "cardBar"
                                Layout.fillWidth: true
                                Layout.topMargin: 2
                                Layout.bottomMargin: 2
                                implicitHeight: 4
                                Rectangle { anchors.fill: parent; radius: 2; color: Theme.hairline }
                                // From the leading end: the right in a mirrored layout.
                                Rectangle { objectName: "cardBarFill"; anchors.left: parent.left; width: track.width * card.info.progress; height: 4; radius: 2; color: card.themeColor }
                            }
                            // Each side takes the width it needs; only when the two do not fit together
                            // does the longer give way.
                            Item {
                                id: footer
                                Layout.fillWidth: true
                                implicitHeight: 12
                                readonly property real room: width - 4
                                ElidedText {
                                    id: footerLeft
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, Math.max(footer.room / 2, footer.room - footerRight.implicitWidth))
                                    text: card.info.footerLeft
                                    font.pixelSize: 9; color: Theme.textTertiary
                                }
                                ElidedText {
                                    id: footerRight
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, footer.room - footerLeft.width)
                                    horizontalAlignment: Text.AlignRight
                                    text: card.info.footerRight
                                    font.pixelSize: 9; color: Theme.textTertiary
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
