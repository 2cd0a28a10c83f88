import QtQuick
import Nerul

// The yin-yang figure in two colours, primary on the left; it fills the space it is given.
TaijiItem {
}
