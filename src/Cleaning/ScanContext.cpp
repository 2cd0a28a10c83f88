#include "Cleaning/ScanContext.h"

namespace nerul {

bool isBundleIdentifierLike(std::string_view name) {
    int pieces = 0;
    std::size_t firstLength = 0;
    std::size_t i = 0;
    while (i <= name.size()) {
        auto dot = name.find('.', i);
        if (dot == std::string_view::npos) dot = name.size();
        if (dot > i) {
            if (pieces == 0) {
                // Characters, not bytes: UTF-8 continuation bytes do not count.
                for (char c : name.substr(i, dot - i))
                    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++firstLength;
            }
            ++pieces;
        }
        i = dot + 1;
    }
    return pieces >= 2 && firstLength >= 2;
}

std::string ScanContext::bundleIDHint(std::string_view dirName) {
    return isBundleIdentifierLike(dirName) ? std::string(dirName) : std::string();
}

AppRunningState ScanContext::appRunningState(std::string_view hint) const {
    if (!isBundleIdentifierLike(hint)) return AppRunningState::unknown;
    if (!processTableReadable) return AppRunningState::unknown;
    return runningBundleIDs.contains(std::string(hint)) ? AppRunningState::running
                                                        : AppRunningState::notRunning;
}

} // namespace nerul
