import QtQuick
import Nerul

// The slowly twinkling star background; it fills the space it is given.
StarfieldItem {
    starCount: 140
    backdrop: Theme.spaceMid
    reduceMotion: Theme.reduceMotion
    Accessible.ignored: true
}
