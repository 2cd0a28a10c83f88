/*
 * Answers questions about the machine from small text files below the proc, sys and etc roots,
 * asking the kernel directly for the machine name and, as a fallback, the host name. The
 * os-release queries go through osRelease, which picks the file and has osReleaseValue search its
 * text; the cpuinfo queries go through cpuinfoValue. Files are read again at each call, and the
 * roots are the only state kept here, so the methods need no order. When a source is missing,
 * optional results are empty and the others fall back to a plain value such as "Linux", 0 or
 * false.
 */
#include "Platform/linux/LinuxSystemFacts.h"

#include "Platform/linux/KeptOpenFile.h"
#include "Platform/linux/LinuxProcessorStats.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace nerul {

LinuxSystemFacts::LinuxSystemFacts() : LinuxSystemFacts(Roots{}) {}

LinuxSystemFacts::LinuxSystemFacts(Roots roots) : roots_(std::move(roots)) {}

// The first line whose trimmed text before '=' equals the key wins; later duplicates are not
// looked at.
std::optional<std::string> LinuxSystemFacts::osReleaseValue(std::string_view text, std::string_view key) {
    for (const auto raw : splitLines(text)) {
        const auto line = trim(raw);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || line.substr(0, eq) != key) continue;
        std::string_view v = line.substr(eq + 1);
        // The size check keeps a value that is one lone quote from being taken for both its
        // opening and closing quote.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        std::string out;
        for (std::size_t i = 0; i < v.size(); ++i) {
            // A backslash is dropped and the character after it kept, so a\$b becomes a$b; a
            // backslash at the very end has nothing to escape and stays.
            if (v[i] == '\\' && i + 1 < v.size()) ++i;
            out.push_back(v[i]);
        }
        return out;
    }
    return std::nullopt;
}

std::optional<std::string> LinuxSystemFacts::osRelease(std::string_view key) {
    auto text = readSmallFile(roots_.etc + "/os-release");
    // The path goes up from the etc root, so a fixture root leads to the fixture's own usr/lib.
    if (!text) text = readSmallFile(roots_.etc + "/../usr/lib/os-release");
    return text ? osReleaseValue(*text, key) : std::nullopt;
}

std::optional<std::string> LinuxSystemFacts::cpuinfoValue(std::string_view key) {
    const auto text = readSmallFile(roots_.proc + "/cpuinfo");
    if (!text) return std::nullopt;
    // A multiprocessor cpuinfo repeats its keys for each processor; the first match is returned.
    for (const auto line : splitLines(*text)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || trim(line.substr(0, colon)) != key) continue;
        return std::string(trim(line.substr(colon + 1)));
    }
    return std::nullopt;
}

std::optional<std::string> LinuxSystemFacts::modelIdentifier() {
    const auto v = readTrimmedLine(roots_.sys + "/class/dmi/id/product_name");
    if (!v || v->empty()) return std::nullopt;
    return v;
}

std::string LinuxSystemFacts::osName() {
    const auto v = osRelease("NAME");
    return v && !v->empty() ? *v : "Linux";
}

std::optional<std::string> LinuxSystemFacts::osVersionText() {
    auto id = osRelease("VERSION_ID");
    if (!id || id->empty()) return std::nullopt;
    // With VERSION_ID "12", a debian_version of "12.11" is taken. The added dot keeps "1" from
    // matching "12.11", and the digits-and-dots check turns down a text with a suffix; in both
    // cases VERSION_ID is returned.
    if (osRelease("ID") == std::optional<std::string>("debian")) {
        // VERSION_ID names the major release only; the point release lives beside it.
        if (const auto point = readTrimmedLine(roots_.etc + "/debian_version");
            point && point->starts_with(*id + ".") &&
            point->find_first_not_of("0123456789.") == std::string::npos)
            return point;
    }
    return id;
}

OSVersion LinuxSystemFacts::osVersion() {
    OSVersion version;
    const std::string id = osVersionText().value_or("");
    // "12.11" sets major to 12 and minor to 11, then the loop stops for want of another dot,
    // leaving patch at its initial value.
    int* parts[] = {&version.major, &version.minor, &version.patch};
    std::string_view rest(id);
    for (int* part : parts) {
        const auto dot = rest.find('.');
        *part = static_cast<int>(parseUnsigned(rest.substr(0, dot)).value_or(0));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return version;
}

std::optional<std::string> LinuxSystemFacts::osBuild() {
    return kernelVersion();
}

std::optional<std::string> LinuxSystemFacts::kernelVersion() {
    const auto type = readTrimmedLine(roots_.proc + "/sys/kernel/ostype");
    const auto release = readTrimmedLine(roots_.proc + "/sys/kernel/osrelease");
    if (!release) return std::nullopt;
    return type.value_or("Linux") + " " + *release;
}

std::string LinuxSystemFacts::hostName() {
    if (auto h = readTrimmedLine(roots_.proc + "/sys/kernel/hostname"); h && !h->empty()) return *h;
    char buf[256] = {};
    // One byte less than the zeroed buffer is offered, so a name that fills it still ends in a
    // NUL.
    if (::gethostname(buf, sizeof buf - 1) == 0) return buf;
    return {};
}

std::optional<std::string> LinuxSystemFacts::cpuBrand() {
    return cpuinfoValue("model name");
}

std::uint64_t LinuxSystemFacts::physicalMemory() {
    const auto text = readSmallFile(roots_.proc + "/meminfo");
    return text ? kilobyteField(*text, "MemTotal").value_or(0) : 0;
}

int LinuxSystemFacts::processorCount() {
    return LinuxProcessorStats(roots_.proc, roots_.sys).processorCount();
}

std::string LinuxSystemFacts::machine() {
    if (!roots_.machine.empty()) return roots_.machine;
    utsname u{};
    return ::uname(&u) == 0 ? u.machine : "";
}

std::string LinuxSystemFacts::cpuArchitecture() {
    const std::string machine = this->machine();
    // A cpuinfo without vendor_id, as on ARM, yields the bare machine name.
    const std::string vendor = cpuinfoValue("vendor_id").value_or("");
    if (vendor == "GenuineIntel") return machine + " (Intel)";
    if (vendor == "AuthenticAMD") return machine + " (AMD)";
    return machine;
}

bool LinuxSystemFacts::isAppleSilicon() {
    // The device tree's "compatible" list is a run of zero-terminated names such as "apple,j314s".
    const auto compatible = readSmallFile(roots_.sys + "/firmware/devicetree/base/compatible");
    // Searching backwards from position 0 can match only at the start, so just the first name in
    // the list decides.
    return compatible && compatible->rfind("apple,", 0) == 0;
}

std::optional<std::string> LinuxSystemFacts::platformSerialNumber() {
    const auto v = readTrimmedLine(roots_.sys + "/class/dmi/id/product_serial");
    if (!v || v->empty()) return std::nullopt;
    return v;
}

double LinuxSystemFacts::uptime() {
    const auto text = readSmallFile(roots_.proc + "/uptime");
    if (!text) return 0;
    // The first field is the seconds since boot; the idle time after it is ignored.
    const auto f = splitFields(*text);
    return f.empty() ? 0 : parseDouble(f[0]).value_or(0);
}

} // namespace nerul
