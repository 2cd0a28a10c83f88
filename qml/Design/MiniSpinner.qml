import QtQuick
import Nerul

// A small turning arc for running work that reports no progress. It turns whatever the motion setting.
MiniSpinnerItem {
    color: Theme.warning
    Accessible.ignored: true
}
