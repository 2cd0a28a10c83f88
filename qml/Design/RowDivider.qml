import QtQuick
import QtQuick.Layouts
import Nerul

// The hairline between two rows of a settings group, starting under the row text.
Rectangle {
    Layout.fillWidth: true
    Layout.leftMargin: Theme.spacing.m
    implicitHeight: 1
    color: Theme.hairline
}
