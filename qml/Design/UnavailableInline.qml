import QtQuick
import Nerul

// A notice for data this machine does not provide: a minus sign and the reason, which wraps within the
// width its card gives it.
Row {
    id: notice
    property string reason
    spacing: Theme.spacing.s
    SymbolIcon {
        y: 2
        width: 13
        height: 13
        name: "minus.circle"
        color: Theme.textTertiary
    }
    Text {
        width: Math.max(40, (notice.parent ? notice.parent.width : 0) - 13 - notice.spacing)
        text: notice.reason
        font.pixelSize: Theme.fontSize.body
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
}
