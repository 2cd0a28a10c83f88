import QtQuick
import Nerul

// A compact line chart of `values` within [lower, upper], with a fading fill under the line.
SparklineItem {
    Accessible.ignored: true
}
