#include "Platform/InstalledApplications.h"

namespace nerul {

namespace {

/// Linux keeps no index of when an application was last opened.
class AbsentMetadataIndex final : public MetadataIndex {
public:
    std::vector<MetadataItem> applications(const std::vector<std::string>&, double) override { return {}; }
};

} // namespace

std::shared_ptr<MetadataIndex> MetadataIndex::system() { return std::make_shared<AbsentMetadataIndex>(); }

} // namespace nerul
