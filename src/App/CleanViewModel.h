#pragma once
// The clean page's view model: one shared instance for the life of the process
// (`AppModel::sharedCleanVM()`). Its scan and execution states arrive with the clean page.

#include <QObject>

namespace nerul {

class CleanViewModel : public QObject {
    Q_OBJECT
public:
    explicit CleanViewModel(QObject* parent = nullptr);
};

} // namespace nerul
