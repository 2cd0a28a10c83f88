/*
 * Passes notification names from QML to the process-wide center as UTF-8.
 */
#include "App/Desktop/NotificationPoster.h"

#include "Core/NotificationCenter.h"

namespace nerul {

void NotificationPoster::post(const QString& name) const {
    NotificationCenter::shared().post(name.toStdString());
}

} // namespace nerul
