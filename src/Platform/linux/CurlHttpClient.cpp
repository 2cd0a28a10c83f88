#include "Platform/linux/CurlHttpClient.h"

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

} // namespace

std::shared_ptr<HttpClient> HttpClient::system(Limits limits) { return std::make_shared<CurlHttpClient>(limits); }

CurlHttpClient::CurlHttpClient(Limits limits) : limits_(limits) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Expected<std::string, AppError> CurlHttpClient::get(const std::string& url) {
    if (!isWebScheme(url)) return unexpected(AppError::unsupported(url));
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return unexpected(AppError::systemUnavailable("libcurl"));
    Sink sink;
    sink.cap = limits_.maxBodyBytes;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(limits_.maxRedirects));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.totalSeconds * 1000));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(h);
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) return unexpected(AppError::ioFailure("response too large"));
    if (rc == CURLE_OPERATION_TIMEDOUT) return unexpected(AppError::timeout(url));
    if (rc != CURLE_OK) return unexpected(AppError::ioFailure(curl_easy_strerror(rc)));
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) return unexpected(AppError::ioFailure("HTTP status " + std::to_string(status)));
    return std::move(sink.body);
}

} // namespace nerul
