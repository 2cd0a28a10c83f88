// Spanish texts.

#include "Core/L10n.h"

namespace nerul::L10n::tables {

std::span<const Entry> es() { return {}; }

} // namespace nerul::L10n::tables
