#include "Cleaning/rules/EditorObsoleteExtensionsRule.h"

#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/L10n.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <optional>

namespace nerul {

EditorObsoleteExtensionsRule::EditorObsoleteExtensionsRule()
    : CleanRule(RuleCatalogue::editorObsoleteExtensions) {
    editorRoots_ = RuleCatalogue::editorObsoleteExtensionsConstants().editorRoots;
}

std::vector<std::string> EditorObsoleteExtensionsRule::obsoleteNames(std::string_view text) {
    using nlohmann::json;
    // Only the top level matters: nested arrays and objects are dropped while parsing, so a deeply nested
    // text builds nothing.
    const json::parser_callback_t flat = [](int depth, json::parse_event_t event, json&) {
        return depth == 0 ||
               (event != json::parse_event_t::object_start && event != json::parse_event_t::array_start);
    };
    const json object = json::parse(text.begin(), text.end(), flat, /*allow_exceptions=*/false);
    std::vector<std::string> names;
    if (!object.is_object()) return names;
    for (const auto& [key, value] : object.items())
        if (value.is_boolean() && value.get<bool>()) names.push_back(key);
    return names;
}

bool EditorObsoleteExtensionsRule::isSingleChildName(std::string_view name) {
    return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
           name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

RuleItems EditorObsoleteExtensionsRule::scan(const ScanContext& context) const {
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    ItemBatch batch(context);
    for (const auto& root : editorRoots_) {
        const std::string extensions = FSUtil::appendingPathComponent(context.home, root.relativePath);
        if (!FSUtil::isDirectory(extensions)) continue;
        const std::string obsoleteFile = FSUtil::appendingPathComponent(extensions, ".obsolete");
        if (!FSUtil::itemExists(obsoleteFile)) continue;
        // Unreadable, too large or malformed: nothing from this editor.
        const auto text = readSmallFile(obsoleteFile, static_cast<std::size_t>(maxObsoleteFileSize));
        if (!text) continue;

        for (const auto& name : obsoleteNames(*text)) {
            if (!isSingleChildName(name)) continue;
            const std::string folder = FSUtil::appendingPathComponent(extensions, name);
            // Not a link: its canonical path is the extensions folder's plus the name, so nothing outside
            // the extensions folder can be reached through it.
            if (!FSUtil::isRealDirectory(folder)) continue;
            offer(batch, folder, context,
                  ItemOptions{
                      .reason = reason, .recovery = recovery, .owner = root.editorName, .canRegenerate = true});
            if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
        }
    }
    return batch.finish();
}

} // namespace nerul
