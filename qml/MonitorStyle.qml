pragma Singleton
import QtQuick

// The colours of the monitor pages by the token names their rules give ("danger", "accent", …).
QtObject {
    function color(token: string): color {
        switch (token) {
        case "accent": return Theme.infoBlue
        case "orange": return Theme.dark ? Qt.rgba(1.0, 0.62, 0.25, 1) : Qt.rgba(0.9, 0.48, 0.05, 1)
        case "danger": return Theme.danger
        case "warning": return Theme.warning
        case "success": return Theme.success
        case "infoBlue": return Theme.infoBlue
        case "textSecondary": return Theme.textSecondary
        case "textTertiary": return Theme.textTertiary
        default: return Theme.textPrimary
        }
    }
}
