/*
 * Ends the process in two stages: the terminate hook gets its chance first, and a delayed exit
 * follows whatever it did, with the full-quit flag set beforehand so that code reached through the
 * hook already sees it.
 */
#include "App/Shell/AppLifecycle.h"

#include "Core/MainQueue.h"
#include "App/Tray/CleanScreenController.h"
#include "App/Tray/MenuBarController.h"

#include <cstdio>
#include <cstdlib>

namespace nerul {

namespace {

bool explicitFullQuit = false;

AppLifecycle::Hooks& hooks() {
    static AppLifecycle::Hooks h;
    return h;
}

} // namespace

bool AppLifecycle::isExplicitFullQuit() {
    return explicitFullQuit;
}

void AppLifecycle::setHooks(Hooks h) {
    hooks() = std::move(h);
}

void AppLifecycle::resetForTesting() {
    explicitFullQuit = false;
    hooks() = {};
}

void AppLifecycle::quitAll() {
    explicitFullQuit = true;

    auto& keepAwake = MenuBarController::shared().keepAwake();
    keepAwake.setMode(KeepAwakeMode::off);
    keepAwake.apply();

    CleanScreenController::shared().exit(true);

    if (hooks().terminate) hooks().terminate();

    auto exitProcess = hooks().exitProcess ? hooks().exitProcess : [](int status) {
        // _Exit() runs no atexit handlers or static destructors, so buffered stdio output is
        // written out here first or could be lost.
        std::fflush(nullptr);
        std::_Exit(status);
    };
    auto exitLater = [exitProcess] { exitProcess(0); };
    if (hooks().after)
        hooks().after(exitDelaySeconds, exitLater);
    else
        MainQueue::shared().postAfter(exitDelaySeconds, exitLater);
}

} // namespace nerul
