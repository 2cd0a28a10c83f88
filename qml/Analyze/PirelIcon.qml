import QtQuick
import Nerul

// The disk analyzer's icon at an edge length.
PirelIconItem {
    property real size: 64
    width: size
    height: size
}
