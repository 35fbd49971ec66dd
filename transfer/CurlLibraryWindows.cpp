#include "transfer/CurlLibrary.h"

#include <curl/curl.h>

#include <mutex>

// libcurl is linked in statically here: only its start waits for the first use.
bool StartCurl() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return started;
}
