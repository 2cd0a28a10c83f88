import QtQuick
import Nerul

// The translucent card background: a rounded rectangle in the glass surface colour with a hairline edge.
Rectangle {
    property real fillOpacity: 1.0
    radius: Theme.radius.card
    color: Theme.alpha(Theme.glassSurface, fillOpacity)
    border.color: Theme.hairline
    border.width: 0.5
}
