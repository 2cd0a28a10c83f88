#include "Core/CleanResult.h"

namespace nerul {

const CleanResult& CleanResult::empty() {
    static const CleanResult r{};
    return r;
}

} // namespace nerul
