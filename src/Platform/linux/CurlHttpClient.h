/*
 * Fetches web resources as strings, under size, time and redirect limits fixed when the client is
 * constructed.
 */
#pragma once
// HttpClient over libcurl.

#include "Platform/HttpClient.h"

namespace nerul {

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(Limits limits = {});
    Expected<std::string, AppError> get(const std::string& url) override;

private:
    Limits limits_;
};

} // namespace nerul
