/*
 * Translates between libplist's node trees and PlistValue. Reading goes from file bytes through a
 * cheap look at their start to libplist, whose tree convert() copies into plain values before it
 * is freed, so no result points into library memory. Writing builds a tree with toNode(), has
 * libplist encode it, and copies the encoded bytes into a string. The accessors return null or
 * none on a type mismatch, so callers can probe a value without checking its type first.
 */
#include "Core/PropertyList.h"

#include "Core/FileIO.h"

#include <plist/plist.h>

#include <chrono>
#include <limits>

namespace nerul {

const PlistValue::Array* PlistValue::asArray() const {
    const auto* p = std::get_if<std::shared_ptr<const Array>>(&v_);
    return p ? p->get() : nullptr;
}

const PlistValue::Dictionary* PlistValue::asDictionary() const {
    const auto* p = std::get_if<std::shared_ptr<const Dictionary>>(&v_);
    return p ? p->get() : nullptr;
}

// The pointer leads into the shared dictionary and stays valid only while some PlistValue still
// holds it.
const PlistValue* PlistValue::operator[](std::string_view key) const {
    const Dictionary* d = asDictionary();
    if (d == nullptr) return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

std::optional<std::string> PlistValue::stringFor(std::string_view key) const {
    const PlistValue* v = (*this)[key];
    if (v == nullptr || v->string() == nullptr) return std::nullopt;
    return *v->string();
}

std::optional<std::vector<std::string>> PlistValue::stringArrayFor(std::string_view key) const {
    const PlistValue* v = (*this)[key];
    const Array* a = v ? v->asArray() : nullptr;
    if (a == nullptr) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(a->size());
    for (const PlistValue& e : *a) {
        // One element of another type rejects the whole array, so a caller never gets a shortened
        // list; an empty array gives an empty list, not none.
        if (e.string() == nullptr) return std::nullopt;
        out.push_back(*e.string());
    }
    return out;
}

namespace {

// Copies a node and its children recursively. The root has depth 0 and anything deeper than 256
// becomes an empty value, which bounds the stack that nested input can use.
PlistValue convert(plist_t node, int depth) {
    if (node == nullptr || depth > 256) return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(PlistValue::Storage(b != 0));
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        // A stored 18446744073709551615 comes out as -1.
        plist_get_uint_val(node, &u);
        // libplist keeps signed integers in the same node; values above INT64_MAX wrap as the format does.
        return PlistValue(PlistValue::Storage(static_cast<std::int64_t>(u)));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return PlistValue(PlistValue::Storage(d));
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* s = nullptr;
        if (plist_get_node_type(node) == PLIST_STRING) plist_get_string_val(node, &s);
        else plist_get_key_val(node, &s);
        std::string out = s ? s : "";
        // libplist allocates the text for the caller, so it is freed once copied; a null result
        // has become an empty string.
        free(s);
        return PlistValue(PlistValue::Storage(std::move(out)));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        // For example, sec = 86400 and usec = 500000 give 978393600.5 seconds since 1970.
        plist_get_date_val(node, &sec, &usec);
        // Property-list dates count from 2001-01-01.
        const double since1970 = 978307200.0 + sec + usec / 1e6;
        return PlistValue(PlistValue::Storage(dateFromSeconds(since1970)));
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &bytes, &len);
        PlistValue::Data data(bytes, bytes + len);
        free(bytes);
        return PlistValue(PlistValue::Storage(std::move(data)));
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        return PlistValue(PlistValue::Storage(PlistValue::Uid{u}));
    }
    case PLIST_ARRAY: {
        PlistValue::Array a;
        const uint32_t n = plist_array_get_size(node);
        a.reserve(n);
        // The items still belong to the array node, so they are read here and not freed.
        for (uint32_t i = 0; i < n; ++i) a.push_back(convert(plist_array_get_item(node, i), depth + 1));
        return PlistValue::array(std::move(a));
    }
    case PLIST_DICT: {
        PlistValue::Dictionary d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            // A null key marks the end of the dictionary. Each key returned before that is the
            // caller's to free, while the value stays with the tree.
            if (key == nullptr) break;
            d.emplace(key, convert(value, depth + 1));
            free(key);
        }
        free(it);
        return PlistValue::dictionary(std::move(d));
    }
    default:
        return {};
    }
}

// The caller owns the returned node. Children added to an array or dictionary node pass to that
// parent, so freeing the root frees them all.
plist_t toNode(const PlistValue& v) {
    if (const auto* b = v.boolean()) return plist_new_bool(*b ? 1 : 0);
    if (const auto* i = v.integer()) return plist_new_uint(static_cast<uint64_t>(*i));
    if (const auto* s = v.string()) return plist_new_string(s->c_str());
    if (const auto* u = v.uid()) return plist_new_uid(u->value);
    if (const auto* a = v.asArray()) {
        plist_t node = plist_new_array();
        for (const auto& e : *a) plist_array_append_item(node, toNode(e));
        return node;
    }
    if (const auto* d = v.asDictionary()) {
        plist_t node = plist_new_dict();
        for (const auto& [k, e] : *d) plist_dict_set_item(node, k.c_str(), toNode(e));
        return node;
    }
    return plist_new_string("");
}

// Accepts the binary header, or "<" as the first character after an optional UTF-8 byte order mark
// and whitespace. With the mark and one newline, i goes from 3 to 4 and "<" is expected there.
bool looksLikePlist(std::string_view bytes) {
    if (bytes.starts_with("bplist00")) return true;
    size_t i = 0;
    if (bytes.starts_with("\xEF\xBB\xBF")) i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    return i < bytes.size() && bytes[i] == '<';
}

} // namespace

namespace PropertyList {

std::optional<PlistValue> parse(std::string_view bytes, std::string* error) {
    // The size limit protects the cast below: a length of 4294967306 would be cut to 10 and only
    // the first ten bytes parsed.
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max() || !looksLikePlist(bytes)) {
        if (error) *error = "not a property list";
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) {
        if (error) *error = "malformed property list";
        return std::nullopt;
    }
    PlistValue v = convert(root, 0);
    // Possible only because convert() has copied everything out of the tree.
    plist_free(root);
    return v;
}

std::optional<PlistValue> read(const std::string& path, std::string* error) {
    // 16u << 20 is 16777216 bytes, or 16 MiB.
    auto bytes = readSmallFile(path, 16u << 20);
    if (!bytes) {
        if (error) *error = "cannot be read";
        return std::nullopt;
    }
    return parse(*bytes, error);
}

std::string serialize(const PlistValue& value, Format format) {
    plist_t node = toNode(value);
    char* out = nullptr;
    uint32_t length = 0;
    if (format == Format::xml) plist_to_xml(node, &out, &length);
    else plist_to_bin(node, &out, &length);
    std::string bytes = out ? std::string(out, length) : std::string();
    // The buffer belongs to libplist and goes back through the function matching its format. If
    // encoding gave no buffer, the result is an empty string.
    if (out) {
        if (format == Format::xml) plist_to_xml_free(out);
        else plist_to_bin_free(out);
    }
    plist_free(node);
    return bytes;
}

std::optional<PlistValue> readDictionary(const std::string& path) {
    auto v = read(path);
    if (!v || v->asDictionary() == nullptr) return std::nullopt;
    return v;
}

} // namespace PropertyList

} // namespace nerul
