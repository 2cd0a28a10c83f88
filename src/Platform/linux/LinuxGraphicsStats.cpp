/*
 * Turns sysfs attributes and nvidia-smi output into accelerator records, and finds a display name
 * for the default card. Both queries begin with a fresh scan of the DRM class folder. The load
 * query then reads each card's counters and appends the rows of nvidia-smi when the proprietary
 * driver is seen. Names come from the card itself or from a PCI id database and are cached by card
 * folder. The mutex guards that cache; counters and the external command are read outside it, so a
 * slow nvidia-smi does not hold up a name lookup.
 */
#include "Platform/linux/LinuxGraphicsStats.h"

#include "Platform/linux/KeptOpenFile.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <unistd.h>

namespace nerul {

namespace {

// nvidia-smi reports memory in MiB while the sysfs VRAM files hold bytes, so only the former is
// multiplied by this.
constexpr double mebibyte = 1024.0 * 1024.0;

// Accepts the whole text or nothing: "0x10de" and "10de" both give 4318, while empty text,
// trailing characters or a value too large for unsigned give none. The prefix has to go first
// because from_chars would stop at the "x".
std::optional<unsigned> parseHex(std::string_view text) {
    text = trim(text);
    if (text.substr(0, 2) == "0x") text.remove_prefix(2);
    unsigned v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string vendorName(unsigned vendor) {
    switch (vendor) {
    case 0x8086:
        return "Intel";
    case 0x1002:
        return "AMD";
    case 0x10de:
        return "NVIDIA";
    default:
        return {};
    }
}

// Gives the last component of the link's target, so "../../bus/pci/drivers/i915" becomes "i915",
// and an empty string when the path is no readable link. readlink adds no terminating zero, so the
// string is built from the returned length.
std::string linkTarget(const std::string& path) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string target(buf, static_cast<std::size_t>(n));
    const auto slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

// The DRM folder also holds connectors ("card0-HDMI-A-1") and render nodes ("renderD128");
// accepting digits alone after "card" keeps each card from being counted again through them.
bool isCardName(const std::string& name) {
    if (name.rfind("card", 0) != 0 || name.size() == 4) return false;
    for (std::size_t i = 4; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

} // namespace

LinuxGraphicsStats::LinuxGraphicsStats() : LinuxGraphicsStats(Options{}, CommandRunner::system()) {}

LinuxGraphicsStats::LinuxGraphicsStats(Options options, std::shared_ptr<CommandRunner> runner)
    : options_(std::move(options)), runner_(std::move(runner)) {}

// Cards come in the text order of listFolder, so "card10" stands before "card2". An id that cannot
// be read becomes 0 and the card stays in the list.
std::vector<LinuxGraphicsStats::Card> LinuxGraphicsStats::cards() {
    std::vector<Card> out;
    const std::string drm = options_.sysRoot + "/class/drm";
    for (const auto& name : listFolder(drm)) {
        if (!isCardName(name)) continue;
        Card c;
        c.dir = drm + "/" + name + "/device";
        c.driver = linkTarget(c.dir + "/driver");
        c.vendor = parseHex(readTrimmedLine(c.dir + "/vendor").value_or("")).value_or(0);
        c.device = parseHex(readTrimmedLine(c.dir + "/device").value_or("")).value_or(0);
        c.bootDisplay = readTrimmedLine(c.dir + "/boot_vga").value_or("0") == "1";
        out.push_back(std::move(c));
    }
    return out;
}

// The driver's own proc folder is the second test, so a GPU that has no DRM card entry is still
// noticed.
bool LinuxGraphicsStats::nvidiaPresent(const std::vector<Card>& cards) const {
    for (const auto& c : cards)
        if (c.driver == "nvidia") return true;
    return !listFolder(options_.procRoot + "/driver/nvidia/gpus").empty();
}

// Walks the text line by line: vendors start in the first column, devices after one tab, and lines
// with two tabs are passed over. The next unindented line after the vendor's block ends the
// search, so an equal device id under another vendor cannot match.
std::optional<std::string> LinuxGraphicsStats::pciName(std::string_view database, unsigned vendor,
                                                       unsigned device) {
    // Ids are compared as text in the database's form, four lower-case digits with leading zeros:
    // 0x2e becomes "002e".
    char vendorKey[8], deviceKey[8];
    std::snprintf(vendorKey, sizeof vendorKey, "%04x", vendor);
    std::snprintf(deviceKey, sizeof deviceKey, "%04x", device);
    std::string vendorText;
    bool inVendor = false;
    for (const auto line : splitLines(database)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] != '\t') {
            if (inVendor) break;
            if (line.size() > 6 && line.substr(0, 4) == vendorKey) {
                inVendor = true;
                vendorText = std::string(trim(line.substr(4)));
            }
            continue;
        }
        if (inVendor && line.size() > 6 && line[1] != '\t' && line.substr(1, 4) == deviceKey)
            return vendorText + " " + std::string(trim(line.substr(5)));
    }
    return std::nullopt;
}

std::optional<std::string> LinuxGraphicsStats::cardName(const Card& card) {
    // Caller holds the lock.
    if (const auto it = names_.find(card.dir); it != names_.end()) return it->second;
    std::optional<std::string> name;
    if (auto product = readTrimmedLine(card.dir + "/product_name"); product && !product->empty())
        name = *product;
    if (!name) {
        // The database is large and a card is named once: read it for this lookup only.
        for (const auto& f : options_.pciIdFiles)
            if (const auto database = readSmallFile(f, std::size_t{32} << 20)) {
                name = pciName(*database, card.vendor, card.device);
                break;
            }
    }
    // A failed lookup is stored too, as an empty optional, so the databases are not read again for
    // a card they do not list.
    names_[card.dir] = name;
    return name;
}

// A row "X, 35, 1024, 8192" gives 35 percent, 1073741824 bytes in use and 8589934592 bytes in
// total. Rows with fewer than four cells or an empty name are dropped; a cell that is not a number
// leaves out just its own statistic.
std::vector<Accelerator> LinuxGraphicsStats::parseNvidiaSmi(std::string_view csv) {
    std::vector<Accelerator> out;
    for (const auto line : splitLines(csv)) {
        std::vector<std::string_view> cells;
        std::string_view rest = line;
        for (;;) {
            const auto comma = rest.find(',');
            cells.push_back(trim(rest.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        if (cells.size() < 4 || cells[0].empty()) continue;
        Accelerator a;
        a.className = "NVIDIA nvidia";
        a.utilizationInPercent = true;
        std::map<std::string, double> st;
        if (const auto u = parseDouble(cells[1])) st["Device Utilization %"] = *u;
        if (const auto used = parseDouble(cells[2])) st["In use system memory"] = *used * mebibyte;
        if (const auto total = parseDouble(cells[3])) {
            st["Alloc system memory"] = *total * mebibyte;
            st["Total VRAM"] = *total * mebibyte;
        }
        if (!st.empty()) a.performanceStatistics = std::move(st);
        out.push_back(std::move(a));
    }
    return out;
}

std::optional<std::string> LinuxGraphicsStats::defaultDeviceName() {
    std::lock_guard g(m_);
    auto list = cards();
    if (list.empty()) return std::nullopt;
    // The card that drives the boot display is the default one.
    const Card* chosen = &list.front();
    // When no card is flagged as the boot display, the first in name order stays chosen.
    for (const auto& c : list)
        if (c.bootDisplay) {
            chosen = &c;
            break;
        }
    return cardName(*chosen);
}

std::optional<std::vector<Accelerator>> LinuxGraphicsStats::accelerators() {
    std::vector<Card> list;
    {
        std::lock_guard g(m_);
        list = cards();
    }
    std::vector<Accelerator> out;
    for (const auto& c : list) {
        if (c.driver == "nvidia") continue; // measured through nvidia-smi below
        Accelerator a;
        const std::string vendor = vendorName(c.vendor);
        a.className = vendor.empty() ? c.driver : vendor + " " + c.driver;
        a.utilizationInPercent = true;
        std::map<std::string, double> st;
        // A missing or non-numeric file yields none and its statistic is left out, so a driver
        // that offers none of these files still gives an accelerator with its class name.
        const auto number = [&](const char* file) -> std::optional<double> {
            const auto text = readTrimmedLine(c.dir + "/" + file);
            return text ? parseDouble(*text) : std::nullopt;
        };
        if (const auto busy = number("gpu_busy_percent")) st["Device Utilization %"] = *busy;
        if (const auto used = number("mem_info_vram_used")) st["In use system memory"] = *used;
        if (const auto total = number("mem_info_vram_total")) {
            st["Alloc system memory"] = *total;
            st["Total VRAM"] = *total;
        }
        if (!st.empty()) a.performanceStatistics = std::move(st);
        out.push_back(std::move(a));
    }
    if (runner_ && nvidiaPresent(list)) {
        auto r = runner_->execute(
            options_.nvidiaSmi,
            {"--query-gpu=name,utilization.gpu,memory.used,memory.total", "--format=csv,noheader,nounits"},
            options_.nvidiaSmiTimeoutSeconds);
        // A failed start, a timeout or a non-zero exit adds nothing, and the accelerators measured
        // through sysfs are still returned.
        if (r && !r->timedOut && r->exitStatus == 0)
            for (auto& a : parseNvidiaSmi(r->output))
                out.push_back(std::move(a));
    }
    return out;
}

} // namespace nerul
