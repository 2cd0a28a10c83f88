#pragma once
// Posts work to the Qt event loop of the GUI thread.

#include "Core/MainQueue.h"

#include <QObject>

namespace nerul {

class QtMainQueue final : public QObject, public MainQueue {
    Q_OBJECT
public:
    explicit QtMainQueue(QObject* parent = nullptr);
    void post(std::function<void()> work) override;
    void postAfter(double seconds, std::function<void()> work) override;
};

} // namespace nerul
