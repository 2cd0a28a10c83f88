#include "Core/Collation.h"

#include "Core/L10n.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>
#include <mutex>

namespace nerul {

int localizedCaseInsensitiveCompare(const std::string& a, const std::string& b) {
    // One collator per locale, made on first use; collators are not safe to share between threads
    // while comparing, so comparisons hold the lock.
    static std::mutex m;
    static std::string locale;
    static std::unique_ptr<icu::Collator> collator;
    std::lock_guard g(m);
    const std::string wanted = L10n::localeIdentifier();
    if (!collator || wanted != locale) {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale(wanted.c_str()), status));
        if (U_FAILURE(status))
            collator.reset();
        else
            collator->setStrength(icu::Collator::SECONDARY);
        locale = wanted;
    }
    if (!collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const auto r = collator->compareUTF8(a, b, status);
    if (U_FAILURE(status)) return a.compare(b);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

} // namespace nerul
