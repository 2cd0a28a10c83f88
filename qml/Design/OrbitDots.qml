import QtQuick
import Nerul

// A small spinning activity indicator: three dots orbiting on a ring.
OrbitDotsItem {
    width: 28
    height: 28
    ringColor: Theme.hairline
    dotColor: Theme.infoBlue
    reduceMotion: Theme.reduceMotion
    Accessible.ignored: true
}
