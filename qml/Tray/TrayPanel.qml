pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The drop-down panel of the tray item: header (with the alert toast while one is up), eight live tiles,
// quick launch, the two hardware switches and a footer into the main window. It closes when it loses the
// focus or when an action opens something.
Window {
    id: panel
    width: 360
    height: 615
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
    title: "Dovrek"

    // Right-to-left languages mirror the panel as they do the main window: labels at the right, bars filling
    // from the right, arrows pointing the reading way.
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    readonly property bool light: !Theme.dark
    readonly property color accent: Theme.infoBlue
    readonly property color cyan: Qt.rgba(0.2, 0.78, 0.9, 1)
    readonly property color electricPurple: Qt.rgba(0.68, 0.42, 0.98, 1)
    readonly property color emerald: Qt.rgba(0.2, 0.82, 0.55, 1)
    readonly property color amberGold: Qt.rgba(0.98, 0.68, 0.22, 1)
    property string hoveredTile: ""

    function tone(name: string): color {
        switch (name) {
        case "cyan": return cyan
        case "accent": return accent
        case "electricPurple": return electricPurple
        case "emerald": return emerald
        case "amberGold": return amberGold
        }
        return Theme.token(name)
    }

    TrayPanelModel {
        id: panelModel
        onCloseRequested: panel.close()
    }

    onVisibleChanged: visible ? panelModel.attach() : panelModel.detach()
    onActiveChanged: if (!active && visible) close()

    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: panelModel.quitAll()
    }
    Shortcut {
        sequence: "Escape"
        onActivated: panel.close()
    }

    Rectangle {
        id: background
        anchors.fill: parent
        radius: 12
        clip: true
        color: panel.light ? Qt.rgba(0.985, 0.988, 0.995, 0.98) : Qt.rgba(0.08, 0.09, 0.13, 0.98)
        border.color: Theme.hairlineStrong
        Rectangle {
            width: 520; height: 520; radius: 260
            x: -260; y: -260
            gradient: Gradient {
                orientation: Gradient.Vertical
                GradientStop { position: 0.5; color: Theme.alpha(panel.accent, panel.light ? 0.07 : 0.15) }
                GradientStop { position: 1.0; color: "transparent" }
            }
            opacity: 0.6
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 14
            spacing: 8

            // Header. While an alert toast is up it takes the place of the product name, at the same height,
            // so nothing below moves; the header's buttons stay.
            RowLayout {
                spacing: Theme.spacing.m
                Layout.fillWidth: true
                Rectangle {
                    id: trayToast
                    objectName: "trayToast"
                    readonly property var toast: panelModel.toast
                    visible: toast.title !== undefined
                    Layout.fillWidth: true
                    implicitHeight: 34
                    radius: 8
                    color: Theme.alpha(Theme.warning, panel.light ? 0.14 : 0.18)
                    border.color: Theme.alpha(Theme.warning, 0.55)
                    HoverHandler { id: toastHover }
                    ToolTip.visible: toastHover.hovered && (toastTitle.truncated || toastMessage.truncated)
                    ToolTip.text: (toast.title ?? "") + "\n" + (toast.message ?? "")
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: ToolTip.text
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 8
                        SymbolIcon {
                            implicitWidth: 16; implicitHeight: 16
                            name: trayToast.toast.icon ?? "exclamationmark.triangle"
                            color: Theme.warning
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Text {
                                id: toastTitle
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignLeft
                                text: trayToast.toast.title ?? ""
                                font.pixelSize: 12; font.weight: Font.DemiBold; color: Theme.textPrimary
                                elide: Text.ElideRight
                            }
                            Text {
                                id: toastMessage
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignLeft
                                text: trayToast.toast.message ?? ""
                                font.pixelSize: 11; color: Theme.textSecondary
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
                Rectangle {
                    visible: !trayToast.visible
                    implicitWidth: 34; implicitHeight: 34; radius: 17
                    color: Theme.alpha(panel.accent, 0.2)
                    border.color: Theme.alpha(panel.accent, 0.6)
                    border.width: 1.5
                    SymbolIcon { anchors.centerIn: parent; width: 16; height: 16; name: "circle.hexagongrid.fill"; color: panel.accent }
                }
                ColumnLayout {
                    visible: !trayToast.visible
                    Layout.fillWidth: true
                    spacing: 2
                    // The uptime stands beside the product name, so the chip name (or, without one, the
                    // system's name) has the second line to itself.
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Text { text: "Dovrek"; font.pixelSize: 14; font.weight: Font.DemiBold; color: Theme.textPrimary }
                        Rectangle {
                            implicitWidth: hud.implicitWidth + 8; implicitHeight: hud.implicitHeight + 2; radius: height / 2
                            color: Theme.alpha(panel.accent, 0.25)
                            Text { id: hud; anchors.centerIn: parent; text: "HUD"; font.pixelSize: 9; font.weight: Font.DemiBold; color: panel.accent }
                        }
                        Text { text: "·"; color: Theme.textTertiary }
                        Text {
                            objectName: "panelUptime"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignLeft
                            text: L10n.tr("sys.uptime", L10n.language) + " " + panelModel.uptime
                            font.pixelSize: 11; color: Theme.textTertiary
                            elide: Text.ElideRight
                        }
                    }
                    // A name longer than the line (a graphics renderer's full name) is cut short and shows
                    // whole in a tool tip.
                    Text {
                        id: chip
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignLeft
                        text: panelModel.chipName
                        font.pixelSize: 11; font.weight: Font.Medium; color: Theme.textSecondary
                        elide: Text.ElideRight
                        HoverHandler { id: chipHover }
                        ToolTip.visible: chip.truncated && chipHover.hovered
                        ToolTip.text: chip.text
                    }
                }
                Repeater {
                    model: [
                        { icon: "gearshape", tip: "common.settings", danger: false },
                        { icon: "power", tip: "app.quitAll", danger: true }
                    ]
                    delegate: AbstractButton {
                        id: headerButton
                        required property var modelData
                        implicitWidth: 26; implicitHeight: 26
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.tr(modelData.tip, L10n.language)
                        Accessible.name: ToolTip.text
                        background: Rectangle { radius: 13; color: panel.light ? Qt.rgba(0, 0, 0, 0.05) : Qt.rgba(1, 1, 1, 0.06) }
                        contentItem: Item {
                            SymbolIcon {
                                anchors.centerIn: parent; width: 13; height: 13
                                name: headerButton.modelData.icon
                                color: headerButton.modelData.danger ? Theme.danger : Theme.textSecondary
                            }
                        }
                        onClicked: modelData.danger ? panelModel.quitAll() : panelModel.openSettings()
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        FocusRing { controlRadius: 13; shown: headerButton.visualFocus }
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: panel.light ? Qt.rgba(0, 0, 0, 0.08) : Qt.rgba(1, 1, 1, 0.1) }

            // Tiles.
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 8
                rowSpacing: 6
                Repeater {
                    model: panelModel.tiles
                    delegate: TrayMetricTile {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 10
                        tile: modelData
                        light: panel.light
                        hovered: panel.hoveredTile === modelData.id
                        tintColor: panel.tone(modelData.tint)
                        badgeColor: panel.tone(modelData.badgeTone)
                        barColor: panel.tone(modelData.barTone)
                        sideColor: panel.tone(modelData.sideTone)
                        onHoverChanged: (inside) => panel.hoveredTile = inside ? modelData.id : ""
                        onClicked: panelModel.openTile(modelData.id)
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: panel.light ? Qt.rgba(0, 0, 0, 0.08) : Qt.rgba(1, 1, 1, 0.1) }

            // Quick launch.
            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: L10n.tr("home.quickActions", L10n.language).toUpperCase()
                    font.pixelSize: 10; font.weight: Font.DemiBold; font.letterSpacing: 0.6; color: Theme.textTertiary
                }
                Item { Layout.fillWidth: true }
                Text { text: L10n.tr("tray.shortcuts", L10n.language); font.pixelSize: 10; color: Theme.alpha(Theme.textTertiary, 0.6) }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 5
                Repeater {
                    model: [
                        { page: "clean", icon: "sparkles", key: "nav.short.clean", tone: "cyan" },
                        { page: "analyze", icon: "square.grid.3x3.fill.square", key: "nav.short.analyze", tone: "accent" },
                        { page: "software", icon: "app.badge.fill", key: "nav.short.software", tone: "amberGold" },
                        { page: "optimize", icon: "gauge.with.needle.50percent", key: "nav.short.optimize", tone: "electricPurple" },
                        { page: "status", icon: "waveform.path.ecg", key: "nav.short.status", tone: "emerald" }
                    ]
                    delegate: AbstractButton {
                        id: launch
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 10
                        implicitHeight: 52
                        Accessible.name: L10n.tr(modelData.key, L10n.language)
                        background: Rectangle {
                            radius: 8
                            color: panel.light ? "white" : Qt.rgba(1, 1, 1, 0.04)
                            border.width: 0.5
                            border.color: panel.light ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
                        }
                        contentItem: ColumnLayout {
                            spacing: 3
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                implicitWidth: 28; implicitHeight: 28; radius: 7
                                color: Theme.alpha(panel.tone(launch.modelData.tone), 0.15)
                                SymbolIcon { anchors.centerIn: parent; width: 14; height: 14; name: launch.modelData.icon; color: panel.tone(launch.modelData.tone) }
                            }
                            Text {
                                Layout.alignment: Qt.AlignHCenter
                                Layout.maximumWidth: launch.width - 4
                                text: launch.Accessible.name
                                elide: Text.ElideRight
                                font.pixelSize: 10; font.weight: Font.Medium; color: Theme.textPrimary
                            }
                        }
                        onClicked: panelModel.quickLaunch(modelData.page)
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        FocusRing { controlRadius: 8; shown: launch.visualFocus }
                    }
                }
            }

            // Hardware switches.
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.s
                AbstractButton {
                    id: keepAwakeChip
                    objectName: "keepAwakeChip"
                    Layout.fillWidth: true
                    implicitHeight: 28
                    checkable: false
                    Accessible.name: L10n.tr("menubar.keepScreenOn", L10n.language)
                    Accessible.role: Accessible.CheckBox
                    Accessible.checked: panelModel.keepAwakeOn
                    background: Rectangle { radius: 8; color: panel.light ? "white" : Qt.rgba(1, 1, 1, 0.05); border.width: 0.5; border.color: panel.light ? Qt.rgba(0, 0, 0, 0.06) : "transparent" }
                    contentItem: RowLayout {
                        spacing: 6
                        SymbolIcon {
                            implicitWidth: 13; implicitHeight: 13
                            name: panelModel.keepAwakeOn ? "cup.and.saucer.fill" : "cup.and.saucer"
                            color: panelModel.keepAwakeOn ? panel.amberGold : Theme.textSecondary
                        }
                        Text { text: keepAwakeChip.Accessible.name; font.pixelSize: 11; font.weight: Font.Medium; color: Theme.textPrimary; elide: Text.ElideRight; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft }
                        Rectangle {
                            implicitWidth: 6; implicitHeight: 6; radius: 3
                            color: panelModel.keepAwakeOn ? Theme.success : Theme.alpha(Theme.textTertiary, 0.4)
                            Behavior on color { ColorAnimation { duration: Theme.reduceMotion ? 0 : 180; easing.type: Easing.InOutQuad } }
                        }
                    }
                    leftPadding: 10; rightPadding: 10
                    onClicked: panelModel.toggleKeepAwake()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    FocusRing { controlRadius: 8; shown: keepAwakeChip.visualFocus }
                }
                AbstractButton {
                    id: cleanChip
                    implicitHeight: 28
                    Accessible.name: L10n.tr("menubar.cleanScreen", L10n.language)
                    background: Rectangle { radius: 8; color: panel.light ? "white" : Qt.rgba(1, 1, 1, 0.05); border.width: 0.5; border.color: panel.light ? Qt.rgba(0, 0, 0, 0.06) : "transparent" }
                    contentItem: RowLayout {
                        spacing: 6
                        SymbolIcon { implicitWidth: 13; implicitHeight: 13; name: "sparkle"; color: panel.cyan }
                        Text { text: cleanChip.Accessible.name; font.pixelSize: 11; font.weight: Font.Medium; color: Theme.textPrimary }
                    }
                    leftPadding: 10; rightPadding: 10
                    onClicked: panelModel.startCleanScreen()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    FocusRing { controlRadius: 8; shown: cleanChip.visualFocus }
                }
            }

            // Footer.
            AbstractButton {
                id: footer
                Layout.fillWidth: true
                implicitHeight: 36
                Accessible.name: L10n.tr("menubar.openMainWindow", L10n.language)
                background: Rectangle {
                    radius: 10
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: panel.accent }
                        GradientStop { position: 1; color: Theme.infoBlue }
                    }
                }
                contentItem: RowLayout {
                    spacing: Theme.spacing.s
                    SymbolIcon { implicitWidth: 14; implicitHeight: 14; name: "macwindow.on.rectangle"; color: "white" }
                    Text { text: footer.Accessible.name; font.pixelSize: 12; font.weight: Font.DemiBold; color: "white"; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft }
                    SymbolIcon { implicitWidth: 12; implicitHeight: 12; name: L10n.rightToLeft ? "arrow.left" : "arrow.right"; color: "white" }
                }
                leftPadding: Theme.spacing.m; rightPadding: Theme.spacing.m
                onClicked: panelModel.openMain()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusRing { controlRadius: 10; shown: footer.visualFocus }
            }
        }
    }
}
