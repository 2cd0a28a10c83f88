import QtQuick
import QtQuick.Shapes
import Nerul

// The backdrop of the main window's pages and of the settings window: the deep space colours in a
// gradient from the top-leading to the bottom-trailing corner.
Shape {
    id: backdrop

    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: backdrop.width
            y2: backdrop.height
            GradientStop { position: 0; color: Theme.spaceDeep }
            GradientStop { position: 0.5; color: Theme.spaceMid }
            GradientStop { position: 1; color: Theme.spaceDeep }
        }
        startX: 0
        startY: 0
        PathLine { x: backdrop.width; y: 0 }
        PathLine { x: backdrop.width; y: backdrop.height }
        PathLine { x: 0; y: backdrop.height }
        PathLine { x: 0; y: 0 }
    }
}
