#pragma once
// Fetching a document over the web for the update checks: http and https only (also after redirects),
// a success status only, a time limit and a cap on the body's size.

#include "Core/AppError.h"
#include "Core/Expected.h"

#include <cstddef>
#include <memory>
#include <string>

namespace nerul {

class HttpClient {
public:
    struct Limits {
        double totalSeconds = 20.0;
        std::size_t maxBodyBytes = std::size_t{8} << 20;
        int maxRedirects = 10;
    };

    virtual ~HttpClient() = default;
    /// The body of a GET of `url`. Fails on another scheme, a transport error, a status outside 200–299,
    /// the time limit, or a body above the cap.
    virtual Expected<std::string, AppError> get(const std::string& url) = 0;
};

} // namespace nerul
