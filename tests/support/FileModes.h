#pragma once
// File modes for a test that runs as root.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nerul::test {

// Lets root be refused by file modes, as any other user is, for the life of the object (this thread and
// the threads it starts).
class FileModesApplyToRoot {
public:
    FileModesApplyToRoot() {
        if (::geteuid() != 0) return;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FileModesApplyToRoot() {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    FileModesApplyToRoot(const FileModesApplyToRoot&) = delete;
    FileModesApplyToRoot& operator=(const FileModesApplyToRoot&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

} // namespace nerul::test
