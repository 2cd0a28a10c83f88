/*
 * Runs lsof for one process and turns its text listing into socket records. The output is first
 * cut down to the lines of the wanted pid, then each remaining line is split at its protocol word
 * into addresses and state. Lines that do not fit the expected shape are skipped, not reported, so
 * a caller sees only what could be read.
 */
#include "Monitor/ProcessConnections.h"

#include "Core/TextUtil.h"

#include <algorithm>
#include <cctype>

namespace nerul::ProcessConnections {

namespace {

bool isProtocol(std::string_view piece) {
    std::string upper(piece);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return upper == "TCP" || upper == "UDP" || upper == "ICMP" || upper == "ICMPV6" || upper == "RAW";
}

} // namespace

std::vector<std::string> lsofArguments(std::int32_t pid) {
    // "-a": all conditions at once. Without it lsof lists the internet sockets of every process and,
    // besides, every file of this one.
    return {"-a", "-i", "-n", "-P", "-p", std::to_string(pid)};
}

std::string linesOfProcess(std::string_view text, std::int32_t pid) {
    const std::string wanted = std::to_string(pid);
    std::string out;
    forEachLine(text, [&](std::string_view line) {
        const auto p = splitFields(line);
        // Checks the pid column even though lsof was asked for one process, so rows of others
        // never reach the parser. The title row goes too, as its second field is "PID".
        if (p.size() >= 2 && p[1] == wanted) {
            out.append(line);
            out += '\n';
        }
    });
    return out;
}

std::vector<ProcessSocketConnection> parse(std::string_view text) {
    std::vector<ProcessSocketConnection> out;
    forEachLine(text, [&](std::string_view raw) {
        const auto line = trim(raw, " \t");
        if (line.empty() || line.starts_with("COMMAND") || line.starts_with("lsof")) return;
        const auto p = splitFields(line);
        if (p.size() < 8) return;
        // The protocol word is the anchor: all fields after it form the name, so the columns
        // before it need no fixed positions. A line with nothing after it has no address and is
        // dropped.
        const auto proto = std::find_if(p.begin(), p.end(), isProtocol);
        if (proto == p.end() || proto + 1 == p.end()) return;

        std::string name;
        for (auto it = proto + 1; it != p.end(); ++it) {
            if (!name.empty()) name += ' ';
            name.append(*it);
        }
        std::string state = "-";
        const auto open = name.find('(');
        const auto close = name.find(')');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            state = std::string(trim(std::string_view(name).substr(open + 1, close - open - 1), " \t"));
            name.erase(open, close - open + 1);
            name = std::string(trim(name, " \t\r\n"));
        }
        // Without an arrow, as for a listening socket, the whole name is the local address.
        std::string local = name, remote = "*";
        if (const auto arrow = name.find("->"); arrow != std::string::npos) {
            local = std::string(trim(std::string_view(name).substr(0, arrow), " \t\r\n"));
            auto rest = std::string_view(name).substr(arrow + 2);
            if (const auto next = rest.find("->"); next != std::string_view::npos)
                rest = rest.substr(0, next);
            remote = std::string(trim(rest, " \t\r\n"));
        }
        if (local.empty()) return;
        out.push_back({std::string(*proto), std::move(local), std::move(remote), std::move(state)});
    });
    return out;
}

std::vector<ProcessSocketConnection> fetch(std::int32_t pid, CommandRunner& runner) {
    const auto output = runner.run(lsofTool, lsofArguments(pid), lsofTimeoutSeconds);
    // A failed run and a process without sockets both give an empty list, so callers cannot tell
    // them apart.
    if (!output) return {};
    return parse(linesOfProcess(*output, pid));
}

} // namespace nerul::ProcessConnections
