import QtQuick
import QtQuick.Controls
import Nerul

// The round close mark of the clean page's sheets, with its "Close" tooltip.
AbstractButton {
    id: button
    implicitWidth: 18
    implicitHeight: 18
    ToolTip.visible: hovered
    ToolTip.text: L10n.tr("common.close", L10n.language)
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    FocusRing {
        controlRadius: button.height / 2
        shown: button.visualFocus
    }
    contentItem: SymbolIcon {
        name: "xmark.circle.fill"
        color: Theme.textTertiary
    }
}
