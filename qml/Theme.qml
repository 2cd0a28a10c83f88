pragma Singleton
import QtQuick
import Nerul

// The design tokens: spacing, radii, font sizes, motion curves, window sizes and the colours, each colour
// with a light and a dark value that follows the effective appearance.
QtObject {
    id: theme

    component SpacingTokens: QtObject {
        readonly property int xs: 4
        readonly property int s: 8
        readonly property int m: 12
        readonly property int l: 16
        readonly property int xl: 20
        readonly property int xxl: 24
        readonly property int huge: 40
    }
    component RadiusTokens: QtObject {
        readonly property int small: 6
        readonly property int control: 10
        readonly property int card: 14
        readonly property int sheet: 22
    }
    component FontSizeTokens: QtObject {
        readonly property int micro: 10
        readonly property int small: 12
        readonly property int body: 13
        readonly property int bodyLg: 15
        readonly property int title: 17
        readonly property int titleLg: 20
        readonly property int heroLg: 36
    }
    // Durations in milliseconds; every curve eases out.
    component MotionTokens: QtObject {
        readonly property int micro: 120
        readonly property int button: 150
        readonly property int common: 220
        readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]
        readonly property var easeInOut: [0.42, 0, 0.58, 1, 1, 1]
    }
    component WindowTokens: QtObject {
        readonly property int defaultWidth: 1180
        readonly property int defaultHeight: 760
        readonly property int minWidth: 1000
        readonly property int minHeight: 680
        readonly property int sidebarWidth: 236
        readonly property int sidebarIdeal: 236
    }

    // The keyboard focus ring around the focused control: its line and its gap to the control's edge.
    component FocusRingTokens: QtObject {
        readonly property int width: 2
        readonly property int gap: 2
    }

    readonly property SpacingTokens spacing: SpacingTokens {}
    readonly property FocusRingTokens focusRing: FocusRingTokens {}
    readonly property RadiusTokens radius: RadiusTokens {}
    readonly property FontSizeTokens fontSize: FontSizeTokens {}
    readonly property MotionTokens motion: MotionTokens {}
    readonly property WindowTokens window: WindowTokens {}

    /// The effective appearance.
    readonly property bool dark: AppearanceController.dark
    /// Reduced motion: still emblems, no turning marks, instant navigation.
    readonly property bool reduceMotion: AppModel.reduceMotion

    readonly property color spaceDeep: dark ? Qt.rgba(0.043, 0.055, 0.102, 1) : Qt.rgba(0.955, 0.96, 0.97, 1)
    readonly property color spaceMid: dark ? Qt.rgba(0.071, 0.086, 0.153, 1) : Qt.rgba(0.935, 0.942, 0.955, 1)
    readonly property color spaceRaised: dark ? Qt.rgba(0.094, 0.113, 0.192, 1) : Qt.rgba(0.905, 0.915, 0.93, 1)
    readonly property color sidebarBg: dark ? Qt.rgba(0.055, 0.066, 0.118, 0.88) : Qt.rgba(0.94, 0.948, 0.96, 0.96)
    readonly property color glassSurface: dark ? Qt.rgba(1, 1, 1, 0.045) : Qt.rgba(1, 1, 1, 0.88)
    readonly property color glassSurfaceHover: dark ? Qt.rgba(1, 1, 1, 0.075) : Qt.rgba(1, 1, 1, 0.98)
    readonly property color glassSurfaceActive: dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(1, 1, 1, 1)
    readonly property color hairline: dark ? Qt.rgba(1, 1, 1, 0.085) : Qt.rgba(0, 0, 0, 0.09)
    readonly property color hairlineStrong: dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.15)
    readonly property color textPrimary: dark ? Qt.rgba(1, 1, 1, 0.92) : Qt.rgba(0.08, 0.09, 0.11, 1)
    readonly property color textSecondary: dark ? Qt.rgba(1, 1, 1, 0.58) : Qt.rgba(0.25, 0.27, 0.32, 1)
    readonly property color textTertiary: dark ? Qt.rgba(1, 1, 1, 0.36) : Qt.rgba(0.42, 0.45, 0.50, 1)
    readonly property color textQuaternary: dark ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(0.55, 0.58, 0.64, 1)
    readonly property color success: dark ? Qt.rgba(0.30, 0.85, 0.55, 1) : Qt.rgba(0.18, 0.68, 0.42, 1)
    readonly property color warning: dark ? Qt.rgba(1.00, 0.72, 0.28, 1) : Qt.rgba(0.88, 0.58, 0.12, 1)
    readonly property color danger: dark ? Qt.rgba(1.00, 0.42, 0.42, 1) : Qt.rgba(0.88, 0.28, 0.28, 1)
    readonly property color infoBlue: dark ? Qt.rgba(0.40, 0.65, 1.00, 1) : Qt.rgba(0.15, 0.50, 0.90, 1)
    readonly property color neutral: dark ? Qt.rgba(1, 1, 1, 0.45) : Qt.rgba(0, 0, 0, 0.40)
    readonly property color surfaceBase: spaceDeep
    // The standard controls: the field of a text field or picker, its border, a switch's track when off,
    // and the list a picker opens with its highlighted row.
    readonly property color controlFill: dark ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(1, 1, 1, 1)
    readonly property color controlFillPressed: dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0.92, 0.93, 0.95, 1)
    readonly property color controlBorder: dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.18)
    readonly property color switchTrackOff: dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.13)
    readonly property color popupBackground: dark ? Qt.rgba(0.12, 0.14, 0.22, 1) : Qt.rgba(1, 1, 1, 1)
    readonly property color popupHighlight: infoBlue
    readonly property color focusRingColor: infoBlue

    /// A colour token by name ("success", "textPrimary", …); transparent for an unknown name.
    function token(name: string): color {
        switch (name) {
        case "success": return success
        case "warning": return warning
        case "danger": return danger
        case "infoBlue": return infoBlue
        case "neutral": return neutral
        case "textPrimary": return textPrimary
        case "textSecondary": return textSecondary
        case "textTertiary": return textTertiary
        case "textQuaternary": return textQuaternary
        }
        return "transparent"
    }

    /// `c` with its alpha multiplied by `opacity`.
    function alpha(c: color, opacity: real): color {
        return Qt.rgba(c.r, c.g, c.b, c.a * opacity)
    }

    /// The display font of the poetic lines at a size.
    function poetry(size: real): font {
        return Typography.poetry(size)
    }
}
