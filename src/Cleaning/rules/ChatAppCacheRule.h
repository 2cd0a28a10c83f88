#pragma once
// The image, video and web-view caches that the WeChat and QQ desktop applications keep inside their
// sandbox containers: one item per cache folder. Only the listed cache folders of a container are ever
// offered, never the rest of it; chat history is never touched.

#include "Cleaning/CleanRule.h"

#include <string>
#include <vector>

namespace nerul {

class ChatAppCacheRule final : public CleanRule {
public:
    ChatAppCacheRule();

    /// The cache folders relative to a container, in the order they are offered.
    const std::vector<std::string>& cacheSubpaths() const { return cacheSubpaths_; }
    /// A container qualifies when its name begins with one of these (case-sensitive).
    const std::vector<std::string>& bundlePrefixes() const { return bundlePrefixes_; }
    /// A Flatpak application's folder qualifies when its name is one of these ids.
    const std::vector<std::string>& flatpakIds() const { return flatpakIds_; }

    RuleItems scan(const ScanContext& context) const override;

private:
    std::vector<std::string> cacheSubpaths_;
    std::vector<std::string> bundlePrefixes_;
    std::vector<std::string> flatpakIds_;
};

} // namespace nerul
