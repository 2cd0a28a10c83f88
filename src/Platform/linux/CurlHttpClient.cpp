/*
 * Downloads one http or https resource into memory within limits on size, time and redirects. The
 * first accepted request loads libcurl and binds its functions into a table shared by later
 * requests; a failed load is remembered and reported each time. A request then sets up its own
 * easy handle, lets the write callback collect the body in a local sink, and turns the transfer
 * result and HTTP status into a body or an error.
 */
#include "Platform/linux/CurlHttpClient.h"

#include "Core/SharedLibrary.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace nerul {

namespace {

struct Sink {
    std::string body;
    std::size_t cap = 0;
    bool tooLarge = false;
};

// Accepts a chunk only if the whole of it fits: with a cap of 10 and 8 bytes held, 2 more are
// taken and 3 end the transfer. Returning a count other than the one offered makes libcurl abort
// with a write error.
std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body.size() + n > sink->cap) {
        sink->tooLarge = true;
        return 0; // ends the transfer
    }
    sink->body.append(data, n);
    return n;
}

bool isWebScheme(const std::string& url) {
    auto lower = url.substr(0, 8);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.starts_with("http://") || lower.starts_with("https://");
}

/// libcurl, opened on the first download: most runs never fetch anything, and linking it would load a
/// score of libraries (TLS, Kerberos, LDAP, SSH …) into every start.
struct Curl {
    // The types come from the curl headers through decltype, which is not evaluated, so no symbol
    // has to be linked.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    std::string error;
};

const Curl& curl() {
    // A static local is initialized once even when several threads arrive together. The library
    // object is static as well, because the bound pointers are valid only while the library stays
    // loaded.
    static const Curl loaded = [] {
        static SharedLibrary library({"libcurl.so.4", "libcurl-gnutls.so.4"});
        Curl c;
        const bool found =
            library.bind(c.globalInit, "curl_global_init") && library.bind(c.easyInit, "curl_easy_init") &&
            library.bind(c.easyCleanup, "curl_easy_cleanup") && library.bind(c.setopt, "curl_easy_setopt") &&
            library.bind(c.perform, "curl_easy_perform") && library.bind(c.getinfo, "curl_easy_getinfo") &&
            library.bind(c.strerror, "curl_easy_strerror");
        if (!found)
            c.error = library.error();
        else if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            c.error = "curl_global_init failed";
        return c;
    }();
    return loaded;
}

} // namespace

CurlHttpClient::CurlHttpClient(Limits limits) : limits_(limits) {}

Expected<std::string, AppError> CurlHttpClient::get(const std::string& url) {
    if (!isWebScheme(url)) return unexpected(AppError::unsupported(url));
    const Curl& api = curl();
    if (!api.error.empty()) return unexpected(AppError::systemUnavailable("libcurl: " + api.error));
    // The deleter cleans up the handle on every return below.
    std::unique_ptr<CURL, decltype(api.easyCleanup)> curl(api.easyInit(), api.easyCleanup);
    if (!curl) return unexpected(AppError::systemUnavailable("libcurl"));
    Sink sink;
    sink.cap = limits_.maxBodyBytes;
    CURL* h = curl.get();
    api.setopt(h, CURLOPT_URL, url.c_str());
    api.setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    api.setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api.setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    api.setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(limits_.maxRedirects));
    api.setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.totalSeconds * 1000));
    // Keeps libcurl from using signals for timeouts, which does not suit a process with several
    // threads.
    api.setopt(h, CURLOPT_NOSIGNAL, 1L);
    api.setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
    api.setopt(h, CURLOPT_WRITEFUNCTION, onData);
    api.setopt(h, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = api.perform(h);
    // Tested before the general error: a transfer stopped by onData comes back as a plain write
    // error, and only the flag tells the reason.
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return unexpected(AppError::ioFailure("response too large"));
    if (rc == CURLE_OPERATION_TIMEDOUT) return unexpected(AppError::timeout(url));
    if (rc != CURLE_OK) return unexpected(AppError::ioFailure(api.strerror(rc)));
    long status = 0;
    api.getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // A reply such as 404 is still a successful transfer to libcurl, so the status needs its own
    // test.
    if (status < 200 || status > 299)
        return unexpected(AppError::ioFailure("HTTP status " + std::to_string(status)));
    return std::move(sink.body);
}

} // namespace nerul
