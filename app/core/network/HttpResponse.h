// A response as the client hands it back: status, headers, the raw bytes and the decoded body.
#pragma once

#include "HttpHeaders.h"
#include "HttpRequest.h"

#include <nlohmann/json.hpp>

namespace kestrow {

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray rawBody;
    // The JSON value when the response declares JSON; otherwise the body as a JSON string.
    nlohmann::ordered_json data;
    HttpRequest request;
};

} // namespace kestrow
