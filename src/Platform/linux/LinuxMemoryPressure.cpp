/*
 * Reads the available-memory figure from the meminfo file below a configurable root, and creates
 * memory pressure by mapping a private block, touching it page by page and unmapping it before
 * returning.
 */
#include "Platform/linux/LinuxMemoryPressure.h"

#include "Core/FileIO.h"
#include "Core/TextUtil.h"

#include <sys/mman.h>

namespace nerul {

LinuxMemoryPressure::LinuxMemoryPressure(std::string procRoot) : procRoot_(std::move(procRoot)) {}

std::optional<std::uint64_t> LinuxMemoryPressure::availableBytes() {
    const auto text = readSmallFile(procRoot_ + "/meminfo");
    return text ? kilobyteField(*text, "MemAvailable") : std::nullopt;
}

bool LinuxMemoryPressure::touchAnonymous(std::size_t bytes) {
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    auto* bytesPtr = static_cast<volatile unsigned char*>(block);
    unsigned char sum = 0;
    // One write per 4096 bytes makes the kernel back that page with real memory; volatile keeps
    // the compiler from dropping the accesses.
    for (std::size_t offset = 0; offset < bytes; offset += 4096) {
        sum = static_cast<unsigned char>(sum + bytesPtr[offset]);
        bytesPtr[offset] = sum;
    }
    ::munmap(block, bytes);
    return true;
}

} // namespace nerul
