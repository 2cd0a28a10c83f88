import QtQuick
import QtQuick.Controls
import Nerul

// The detail area: the backdrop of every page, the star field, and the one page of the current navigation,
// fading from one page to the next.
Item {
    id: detail
    objectName: "detailContainer"
    clip: true

    /// The view shown: the sub-page when one is open, whatever the page, else the page.
    readonly property string shown: AppModel.subPage.length > 0 ? AppModel.subPage : AppModel.page
    readonly property int fadeDuration: Theme.reduceMotion ? 1 : 150

    WindowBackdrop {
        anchors.fill: parent
    }

    StarfieldView {
        objectName: "detailStarfield"
        anchors.fill: parent
        opacity: Theme.dark ? 0.8 : 0.08
    }

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        // The first page may already be there when the current page was set during loading.
        Component.onCompleted: if (depth === 0) push(detail.pageComponent(), detail.pageProperties())
        replaceEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: detail.fadeDuration; easing.type: Easing.Bezier; easing.bezierCurve: detail.curve }
        }
        replaceExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: detail.fadeDuration; easing.type: Easing.Bezier; easing.bezierCurve: detail.curve }
        }
    }
    readonly property var curve: Theme.reduceMotion ? Theme.motion.easeOut : Theme.motion.easeInOut

    // Read at each change (a binding could still hold the previous page's value).
    function showsClean(): bool {
        return AppModel.subPage.length === 0 && detail.shown === "clean"
    }
    function showsAnalyze(): bool {
        return AppModel.subPage.length === 0 && detail.shown === "analyze"
    }
    function showsOptimize(): bool {
        return AppModel.subPage.length === 0 && detail.shown === "optimize"
    }
    function showsHome(): bool {
        return AppModel.subPage.length === 0 && detail.shown === "home"
    }
    function showsSoftware(): bool {
        return AppModel.subPage.length === 0 && detail.shown === "software"
    }
    // The status page and its three detail pages; empty for any other view.
    function monitorPage(): string {
        switch (detail.shown) {
        case "memory": return "Monitor/MemoryDetailPage"
        case "network": return "Monitor/NetworkDetailPage"
        case "processes": return "Monitor/ProcessDetailPage"
        case "status": return AppModel.subPage.length === 0 ? "Monitor/StatusPage" : ""
        default: return ""
        }
    }
    // The file of the page shown. Pages are named by their file, not made from components declared here:
    // a page's file and everything it uses load when the page is first shown, so a start loads only the
    // page it shows.
    function pageFile(): string {
        if (showsClean()) return "Clean/CleanPage"
        if (showsAnalyze()) return "Analyze/AnalyzePage"
        if (showsOptimize()) return "Optimize/OptimizePage"
        if (showsHome()) return "Home/HomePage"
        if (showsSoftware()) return "Software/SoftwarePage"
        return monitorPage()
    }
    function pageComponent(): var {
        const file = pageFile()
        return file.length > 0 ? Qt.resolvedUrl("../" + file + ".qml") : pageView
    }
    function pageProperties(): var {
        return pageFile().length > 0 ? {} : { view: detail.shown, isSubPage: AppModel.subPage.length > 0 }
    }
    // A reduced change is instant (the fade would last a millisecond).
    onShownChanged: {
        if (stack.depth === 0)
            stack.push(pageComponent(), pageProperties(), StackView.Immediate)
        else
            stack.replace(pageComponent(), pageProperties(), Theme.reduceMotion ? StackView.Immediate : StackView.Transition)
    }

    // Any view without a page of its own shows its placeholder.
    Component {
        id: pageView
        EmptyStateView {
            objectName: "page:" + view
            property string view
            property bool isSubPage
            icon: "hourglass"
            title: isSubPage ? L10n.tr("sub." + view + ".title", L10n.language) : AppModel.pageLabel(view, L10n.language)
            message: isSubPage ? "" : L10n.tr("poetry." + view, L10n.language)
        }
    }
}
