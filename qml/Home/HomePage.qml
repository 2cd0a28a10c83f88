pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The Overview page: the five-element ring and the title, the quick actions, the live cards, the facts
// about this computer and the recent operations. It follows the metric engine only while on screen.
Item {
    id: page
    objectName: "page:home"

    HomeViewModel {
        id: vm
        objectName: "homeVM"
        view: page
        active: page.visible
    }
    readonly property HomeViewModel model: vm
    readonly property var battery: vm.battery
    // What a row reads while the list it came from shrinks under it.
    readonly property var noCard: ({ kind: "", title: "", main: "", secondary: "", third: "", bar: -1, tint: "" })
    readonly property var noInfo: ({ icon: "", label: "", value: "" })
    readonly property var noEntry: ({ id: "", icon: "", title: "", when: "", outcome: "", tint: "textTertiary" })
    QtObject {
        id: rows
        // Row `i` of `list`, or `none` past its end. (A plain function: Qt 6.4's compiled bindings read an
        // index of a list property as undefined.)
        function rowOf(list, i, none) {
            const row = list[i];
            return row === undefined ? none : row;
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            x: Theme.spacing.xxl
            y: Theme.spacing.xxl
            width: scroll.availableWidth - 2 * Theme.spacing.xxl
            spacing: Theme.spacing.xxl

            // Hero.
            RowLayout {
                spacing: Theme.spacing.xxl
                WuXingCycleView {
                    nodes: vm.ringNodes
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing.xs
                    Text {
                        Layout.fillWidth: true
                        text: L10n.tr("home.overview", L10n.language)
                        font.pixelSize: Theme.fontSize.heroLg
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.fillWidth: true
                        text: L10n.tr("poetry.home", L10n.language)
                        font: Theme.poetry(14)
                        color: Theme.textTertiary
                        wrapMode: Text.Wrap
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.topMargin: 2
                        text: L10n.tr("home.subtitle", L10n.language)
                        font.pixelSize: Theme.fontSize.body
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
            }

            // Quick actions.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.m
                SectionHeader {
                    title: L10n.tr("home.quickActions", L10n.language)
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing.l
                    // The repeaters count their rows and read each row by index: a tick that changes one
                    // figure updates that figure's text and keeps every row's items.
                    Repeater {
                        model: vm.quickActions.length
                        delegate: QuickActionCard {
                            required property int index
                            readonly property var quick: rows.rowOf(vm.quickActions, index, ({ page: "home", title: "", detail: "" }))
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.preferredWidth: 1
                            page: quick.page
                            title: quick.title
                            detail: quick.detail
                            onClicked: AppModel.open(quick.page)
                        }
                    }
                }
            }

            // Live overview.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.m
                SectionHeader {
                    title: L10n.tr("home.overview", L10n.language)
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing.l
                    visible: vm.cards.length > 0
                    Repeater {
                        model: vm.cards.length
                        delegate: Item {
                            id: metricCard
                            required property int index
                            readonly property var card: rows.rowOf(vm.cards, index, page.noCard)
                            objectName: "homeCard:" + card.kind
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.preferredWidth: 1
                            implicitWidth: cardFrame.implicitWidth
                            implicitHeight: cardFrame.implicitHeight
                            MetricCard {
                                id: cardFrame
                                anchors.fill: parent
                                title: metricCard.card.title
                                HomeMetricContent {
                                    width: parent.width
                                    card: metricCard.card
                                }
                            }
                            // The card's "Details" link, at the trailing end of its caption line.
                            AbstractButton {
                                id: detailsLink
                                objectName: "detailsLink"
                                anchors.right: parent.right
                                anchors.top: parent.top
                                anchors.margins: Theme.spacing.l
                                anchors.topMargin: Theme.spacing.l - 2
                                hoverEnabled: true
                                ToolTip.visible: hovered
                                ToolTip.delay: 500
                                ToolTip.text: metricCard.card.kind === "cpu" ? L10n.tr("sub.processes.title", L10n.language)
                                            : metricCard.card.kind === "memory" ? L10n.tr("sub.memory.title", L10n.language)
                                            : metricCard.card.kind === "network" ? L10n.tr("sub.network.title", L10n.language)
                                            : L10n.tr("nav.analyze", L10n.language)
                                Accessible.name: ToolTip.text
                                onClicked: vm.openDetail(metricCard.card.kind)
                                Keys.onReturnPressed: clicked()
                                Keys.onEnterPressed: clicked()
                                FocusRing {
                                    controlRadius: 4
                                    shown: detailsLink.visualFocus
                                }
                                contentItem: Row {
                                    spacing: 3
                                    Text {
                                        text: L10n.tr("common.viewDetails", L10n.language)
                                        font.pixelSize: 11
                                        font.weight: Font.Medium
                                        color: Theme.infoBlue
                                    }
                                    SymbolIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 8
                                        height: 8
                                        // Forward, which a mirrored layout turns to the left.
                                        name: L10n.rightToLeft ? "chevron.left" : "chevron.right"
                                        color: Theme.infoBlue
                                    }
                                }
                            }
                        }
                    }
                }
                MetricCard {
                    objectName: "homeCard:battery"
                    visible: page.battery.kind !== undefined
                    Layout.fillWidth: true
                    title: L10n.tr("home.battery", L10n.language)
                    HomeMetricContent {
                        width: parent.width
                        card: page.battery.kind !== undefined ? page.battery : { kind: "battery", main: "", secondary: "", third: "", bar: -1, tint: "" }
                    }
                }
            }

            // This computer.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.m
                visible: vm.systemInfo.length > 0
                SectionHeader {
                    title: L10n.tr("home.systemInfo", L10n.language)
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: infoColumn.implicitHeight
                    radius: Theme.radius.card
                    color: Theme.glassSurface
                    border.color: Theme.hairline
                    border.width: 0.5
                    ColumnLayout {
                        id: infoColumn
                        width: parent.width
                        spacing: 0
                        Repeater {
                            model: vm.systemInfo.length
                            delegate: ColumnLayout {
                                id: infoRow
                                required property int index
                                readonly property var info: rows.rowOf(vm.systemInfo, index, page.noInfo)
                                Layout.fillWidth: true
                                spacing: 0
                                Rectangle {
                                    visible: infoRow.index > 0
                                    Layout.fillWidth: true
                                    Layout.leftMargin: Theme.spacing.m
                                    Layout.rightMargin: Theme.spacing.m
                                    implicitHeight: 1
                                    color: Theme.hairline
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.margins: Theme.spacing.m
                                    Layout.topMargin: 8
                                    Layout.bottomMargin: 8
                                    spacing: Theme.spacing.m
                                    SymbolIcon {
                                        Layout.preferredWidth: 16
                                        Layout.preferredHeight: 12
                                        name: infoRow.info.icon
                                        color: Theme.textTertiary
                                    }
                                    Text {
                                        Layout.preferredWidth: 88
                                        text: infoRow.info.label
                                        font.pixelSize: 12
                                        font.weight: Font.Medium
                                        color: Theme.textSecondary
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        objectName: "sysInfoValue"
                                        Layout.fillWidth: true
                                        text: infoRow.info.value
                                        font.pixelSize: 12
                                        color: Theme.textPrimary
                                        elide: Text.ElideMiddle
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Recent activity.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: Theme.spacing.xxl
                spacing: Theme.spacing.m
                SectionHeader {
                    title: L10n.tr("home.recentActivity", L10n.language)
                }
                Text {
                    objectName: "noActivity"
                    visible: vm.journal.length === 0
                    Layout.topMargin: Theme.spacing.s
                    Layout.bottomMargin: Theme.spacing.s
                    text: L10n.tr("home.noActivity", L10n.language)
                    font.pixelSize: Theme.fontSize.body
                    color: Theme.textTertiary
                }
                Rectangle {
                    visible: vm.journal.length > 0
                    Layout.fillWidth: true
                    implicitHeight: journalColumn.implicitHeight + 2 * Theme.spacing.m
                    radius: Theme.radius.card
                    color: Theme.glassSurface
                    border.color: Theme.hairline
                    border.width: 0.5
                    ColumnLayout {
                        id: journalColumn
                        x: Theme.spacing.m
                        y: Theme.spacing.m
                        width: parent.width - 2 * Theme.spacing.m
                        spacing: Theme.spacing.xs
                        Repeater {
                            model: vm.journal.length
                            delegate: JournalRow {
                                required property int index
                                Layout.fillWidth: true
                                entry: rows.rowOf(vm.journal, index, page.noEntry)
                            }
                        }
                    }
                }
            }
        }
    }
}
