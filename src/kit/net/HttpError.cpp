/*
 * Builds the HttpError values the client reports, with one factory per code and a fixed localised
 * description for each.
 */
#include "kit/net/HttpError.h"

#include "kit/base/Localization.h"

namespace kit {

HttpError HttpError::connectionFailure(std::string underlying, bool requestSent)
{
    return HttpError { HttpErrorCode::ConnectionFailure, localized("A connection failure occurred"), std::move(underlying), requestSent };
}

HttpError HttpError::timedOut(bool requestSent)
{
    return HttpError { HttpErrorCode::TimedOut, localized("The request timed out"), {}, requestSent };
}

HttpError HttpError::authentication(std::string underlying)
{
    // requestSent is true here and for server errors because a server answered. It is false for a
    // cancellation and for a request that could not be built.
    return HttpError { HttpErrorCode::Authentication, localized("Authentication needed"), std::move(underlying), true };
}

HttpError HttpError::cancelled()
{
    return HttpError { HttpErrorCode::Cancelled, localized("The request was cancelled"), {}, false };
}

HttpError HttpError::serverError(int status)
{
    // Status 503 gives the localised form of "The server had an error (HTTP 503)".
    return HttpError { HttpErrorCode::ServerError, format(localized("The server had an error (HTTP %d)"), { arg(status) }), {}, true };
}

HttpError HttpError::invalidRequest(std::string underlying)
{
    return HttpError { HttpErrorCode::InvalidRequest, localized("The request could not be created"), std::move(underlying), false };
}

}
