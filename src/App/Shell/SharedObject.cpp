/*
 * Keeps one pointer to the present owner, which an owner sets on construction and clears on
 * destruction.
 */
#include "App/Shell/SharedObject.h"

namespace nerul {

namespace {

SharedObjectOwner*& currentOwner() {
    static SharedObjectOwner* owner = nullptr;
    return owner;
}

} // namespace

SharedObjectOwner::SharedObjectOwner() {
    currentOwner() = this;
}

SharedObjectOwner::~SharedObjectOwner() {
    // An owner made later may hold the place by now and must keep it.
    if (currentOwner() == this) currentOwner() = nullptr;
}

SharedObjectOwner* SharedObjectOwner::current() {
    return currentOwner();
}

} // namespace nerul
