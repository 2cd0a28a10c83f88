/*
 * Loads the application names in a queued call, so load returns before they arrive; listeners hear
 * of the new list before loading turns false.
 */
#include "App/SoftwareViewModel.h"

#include <QMetaObject>

namespace nerul {

SoftwareViewModel::SoftwareViewModel(QObject* parent) : QObject(parent) {}

void SoftwareViewModel::load() {
    if (!apps_.isEmpty()) return;
    if (!loading_) {
        loading_ = true;
        emit loadingChanged();
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            apps_ = loader_ ? loader_() : QStringList();
            emit appsChanged();
            loading_ = false;
            emit loadingChanged();
        },
        Qt::QueuedConnection);
}

} // namespace nerul
