pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The software page: the header with the number of installed applications, the tab bar with its count
// badges and the current tab's controls, the body of the current tab, the detail and confirmation sheets
// and the three overlays (uninstall progress, success toast, alert banner). Everything comes from the
// shared software view model.
Item {
    id: page
    objectName: "page:software"
    readonly property SoftwareViewModel vm: AppModel.softwareVM

    Component.onCompleted: {
        vm.setPageShown(true)
        vm.load()
    }
    Component.onDestruction: vm.setPageShown(false)

    Connections {
        target: page.vm
        function onSearchFocusRequested() { searchField.takeFocus() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeroHeader {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.xl
            Layout.rightMargin: Theme.spacing.xl
            Layout.topMargin: Theme.spacing.l
            Layout.bottomMargin: Theme.spacing.l
            page: "software"
            status: page.vm.headerStatus
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

        RowLayout {
            objectName: "softwareTabBar"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.xl
            Layout.rightMargin: Theme.spacing.xl
            Layout.topMargin: Theme.spacing.s
            Layout.bottomMargin: Theme.spacing.s
            spacing: Theme.spacing.m

            Row {
                spacing: Theme.spacing.xs
                SoftwareTabButton { vm: page.vm; tab: "apps"; symbol: "square.grid.2x2"; label: L10n.tr("sw.apps", L10n.language); count: page.vm.appCount }
                SoftwareTabButton { vm: page.vm; tab: "updates"; symbol: "arrow.up.circle"; label: L10n.tr("sw.updates", L10n.language); count: page.vm.updateCount }
                SoftwareTabButton { vm: page.vm; tab: "loginItems"; symbol: "person.crop.circle.badge.clock"; label: L10n.tr("sw.loginItems", L10n.language); count: page.vm.loginCount }
                SoftwareTabButton { vm: page.vm; tab: "leftovers"; symbol: "trash.slash"; label: L10n.tr("sw.leftovers", L10n.language); count: page.vm.leftoverCount }
            }
            Item { Layout.fillWidth: true }

            // The search box gives way to long tab names.
            SoftwareSearchField {
                id: searchField
                vm: page.vm
                visible: page.vm.tab === "apps"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                Layout.minimumWidth: 120
            }
            ThemedComboBox {
                id: sortMenu
                objectName: "softwareSort"
                visible: page.vm.tab === "apps"
                implicitWidth: Math.max(130, implicitContentWidth + leftPadding + rightPadding)
                textRole: "text"
                valueRole: "key"
                model: [
                    { key: "name", text: L10n.tr("sw.sort.name", L10n.language) },
                    { key: "size", text: L10n.tr("sw.sort.size", L10n.language) },
                    { key: "lastUsed", text: L10n.tr("sw.sort.lastUsed", L10n.language) }
                ]
                currentIndex: page.vm.sortKey === "size" ? 1 : page.vm.sortKey === "lastUsed" ? 2 : 0
                onActivated: page.vm.sortKey = currentValue
                FocusRing { controlRadius: Theme.radius.control; shown: sortMenu.visualFocus }
            }

            GhostButton {
                id: checkButton
                objectName: "softwareCheckUpdates"
                visible: page.vm.tab === "updates"
                enabled: !page.vm.checkingUpdates
                text: L10n.tr("sw.checkUpdates", L10n.language)
                onClicked: page.vm.checkUpdates()
            }
            MiniSpinner {
                visible: page.vm.tab === "updates" && page.vm.checkingUpdates
                implicitWidth: 14
                implicitHeight: 14
            }
            Text {
                visible: page.vm.tab === "leftovers"
                text: L10n.itemCount(page.vm.leftoverCount, L10n.language)
                font.pixelSize: Theme.fontSize.small
                color: Theme.textTertiary
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: page.vm.tab === "updates" ? 1 : page.vm.tab === "loginItems" ? 2 : page.vm.tab === "leftovers" ? 3 : 0
            SoftwareAppsTab { vm: page.vm }
            SoftwareUpdatesTab { vm: page.vm }
            SoftwareLoginItemsTab { vm: page.vm; shown: page.vm.tab === "loginItems" }
            SoftwareLeftoversTab { vm: page.vm; shown: page.vm.tab === "leftovers" }
        }
    }

    SoftwareSuccessToast {
        vm: page.vm
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacing.xl
    }
    SoftwareAlertBanner {
        objectName: "softwarePageBanner"
        anchors.fill: parent
        vm: page.vm
        visible: page.vm.hasError && !page.vm.hasSelection
    }
    SoftwareUninstallOverlay {
        anchors.fill: parent
        vm: page.vm
    }

    SoftwareAppDetailSheet { vm: page.vm }
    SoftwareUninstallConfirmSheet { vm: page.vm }
}
