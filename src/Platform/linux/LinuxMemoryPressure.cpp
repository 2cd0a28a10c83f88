#include "Platform/linux/LinuxMemoryPressure.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <sys/mman.h>

namespace nerul {

LinuxMemoryPressure::LinuxMemoryPressure(std::string procRoot) : procRoot_(std::move(procRoot)) {}

std::optional<std::uint64_t> LinuxMemoryPressure::availableBytes() {
    std::ifstream in(procRoot_ + "/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        const auto b = line.find_first_not_of(" \t", 13);
        if (b == std::string::npos) return std::nullopt;
        const auto e = line.find_first_of(" \t", b);
        std::uint64_t kb = 0;
        const auto* first = line.data() + b;
        const auto* last = line.data() + (e == std::string::npos ? line.size() : e);
        if (auto [p, ec] = std::from_chars(first, last, kb); ec != std::errc() || p != last)
            return std::nullopt;
        return kb * 1024;
    }
    return std::nullopt;
}

bool LinuxMemoryPressure::touchAnonymous(std::size_t bytes) {
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    auto* bytesPtr = static_cast<volatile unsigned char*>(block);
    unsigned char sum = 0;
    for (std::size_t offset = 0; offset < bytes; offset += 4096) {
        sum = static_cast<unsigned char>(sum + bytesPtr[offset]);
        bytesPtr[offset] = sum;
    }
    ::munmap(block, bytes);
    return true;
}

std::shared_ptr<MemoryPressure> MemoryPressure::system() {
    static const auto pressure = std::make_shared<LinuxMemoryPressure>();
    return pressure;
}

} // namespace nerul
