/*
 * Constructs the clean page's object, handing its parent on to QObject.
 */
#include "App/CleanViewModel.h"

namespace nerul {

CleanViewModel::CleanViewModel(QObject* parent) : QObject(parent) {}

} // namespace nerul
