// Arabic texts.

#include "Core/L10n.h"

namespace nerul::L10n::tables {

std::span<const Entry> ar() { return {}; }

} // namespace nerul::L10n::tables
