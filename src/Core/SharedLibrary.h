#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace nerul {

/// A shared library opened the first time one of its functions is wanted. Libraries that only one rare
/// action needs (a download, a duplicate search) are not linked, so a start that never uses them does not
/// load, relocate and page them in together with everything they pull along.
class SharedLibrary {
public:
    /// `names` are tried in order (sonames such as "libcurl.so.4").
    explicit SharedLibrary(std::vector<std::string> names);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    /// Opens the library on the first call; false if none of the names could be opened.
    bool open();
    /// Points `slot` (a function pointer, e.g. of type `decltype(&curl_easy_init)`) at the function called
    /// `name`; false, leaving it null, when the library could not be opened or has no such symbol.
    template <class F> bool bind(F& slot, const char* name) {
        slot = reinterpret_cast<F>(symbol(name));
        return slot != nullptr;
    }
    /// Why `open()` or the last lookup failed.
    std::string error() const;

private:
    void* symbol(const char* name);

    std::vector<std::string> names_;
    std::once_flag once_;
    void* handle_ = nullptr;
    mutable std::mutex mutex_;
    std::string error_;
};

} // namespace nerul
