/*
 * The text for what() is made from message_, since the parameter is already moved from; message_
 * must stay declared before what_.
 */
#include "HttpError.h"

namespace kestrow {

HttpError::HttpError(Kind kind, HttpRequest request, QString message, std::optional<HttpResponse> response)
    : kind_(kind)
    , request_(std::move(request))
    , message_(std::move(message))
    , response_(std::move(response))
    , what_(message_.toStdString()) {}

} // namespace kestrow
