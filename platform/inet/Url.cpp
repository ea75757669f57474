// Addresses taken apart by libcurl's own URL parser, so that the host the
// client connects to is the host libcurl would see in the same address.
#include <curl/curl.h>

#include <memory>

#include "platform/inet/Inet.h"

namespace platform::inet {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

// One part of the parsed address; empty when the address has none.
bool Part(CURLU* url, CURLUPart which, std::string& text, CURLUcode& code) {
    char* value = nullptr;
    code = curl_url_get(url, which, &value, 0);
    if (code == CURLUE_OK) {
        text = value;
        curl_free(value);
        return true;
    }
    text.clear();
    // A part the address leaves out is no failure.
    switch (code) {
        case CURLUE_NO_PORT:
        case CURLUE_NO_QUERY:
        case CURLUE_NO_FRAGMENT:
        case CURLUE_NO_USER:
        case CURLUE_NO_PASSWORD:
        case CURLUE_NO_OPTIONS:
            code = CURLUE_OK;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool SplitUrl(const std::string& url, UrlParts& parts, std::string& error) {
    parts = UrlParts();
    error.clear();
    UrlPtr handle(curl_url());
    if (!handle) {
        error = curl_url_strerror(CURLUE_OUT_OF_MEMORY);
        return false;
    }
    // Blanks in a path were always taken (and escaped on the way out).
    CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_ALLOW_SPACE);
    std::string scheme, host, port, path, query;
    if (code == CURLUE_OK && Part(handle.get(), CURLUPART_SCHEME, scheme, code) &&
        Part(handle.get(), CURLUPART_HOST, host, code) && Part(handle.get(), CURLUPART_PORT, port, code) &&
        Part(handle.get(), CURLUPART_PATH, path, code) && Part(handle.get(), CURLUPART_QUERY, query, code)) {
        // The parser gives the scheme in lower case.
        if (scheme != "http" && scheme != "https") {
            error = curl_url_strerror(CURLUE_UNSUPPORTED_SCHEME);
            return false;
        }
        if (host.empty()) {
            error = curl_url_strerror(CURLUE_NO_HOST);
            return false;
        }
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        parts.secure = scheme == "https";
        parts.host = host;
        // The parser has checked the digits and the range already.
        parts.port = port.empty() ? 0 : int32_t(std::stol(port));
        parts.object = path.empty() || path.front() != '/' ? path : path.substr(1);
        if (!query.empty()) parts.object += "?" + query;
        return true;
    }
    error = curl_url_strerror(code);
    return false;
}

}  // namespace platform::inet
