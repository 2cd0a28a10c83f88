/*
 * Maps each ProcessSignal to the platform's constant; a value outside the enumeration yields 0,
 * which kill() treats as an existence check.
 */
#include "Platform/ProcessControl.h"

#include <csignal>

namespace nerul {

int signalNumber(ProcessSignal s) {
    switch (s) {
    case ProcessSignal::stop:
        return SIGSTOP;
    case ProcessSignal::cont:
        return SIGCONT;
    case ProcessSignal::terminate:
        return SIGTERM;
    case ProcessSignal::kill:
        return SIGKILL;
    }
    return 0;
}

} // namespace nerul
