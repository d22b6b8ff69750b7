#pragma once

#include <string>

namespace kit {

// Codes of the HTTP client's error domain. Code 1 is the connection failure
// that the system repeats once; a time-out has been retried already.
enum class HttpErrorCode {
    ConnectionFailure = 1,
    TimedOut = 2,
    Authentication = 3,
    Cancelled = 4,
    InvalidRequest = 5,
    // The server answered with an error status and no reply of its own.
    ServerError = 6,
};

// A failed exchange, as a value. HTTP error statuses are not errors of the
// plain client: their body is a reply. A request class that knows what its
// replies look like may take a server's error page as a failure
// (ServerError).
struct HttpError {
    HttpErrorCode code = HttpErrorCode::ConnectionFailure;
    // The localised description, e.g. "The request timed out".
    std::string description;
    // The underlying error's text (the transfer library's), or empty.
    std::string underlying;
    // Whether any byte of the request reached the server. A request whose
    // bytes may have arrived is never sent again by accident: the server may
    // already have acted on it.
    bool requestSent = false;

    int codeValue() const { return static_cast<int>(code); }
    bool isConnectionFailure() const { return code == HttpErrorCode::ConnectionFailure; }
    bool isTimeOut() const { return code == HttpErrorCode::TimedOut; }
    bool isServerError() const { return code == HttpErrorCode::ServerError; }
    // The underlying text when there is one, else the description.
    const std::string& underlyingOrDescription() const { return underlying.empty() ? description : underlying; }

    static HttpError connectionFailure(std::string underlying, bool requestSent);
    static HttpError timedOut(bool requestSent);
    static HttpError authentication(std::string underlying = {});
    static HttpError cancelled();
    static HttpError invalidRequest(std::string underlying);
    // An HTTP status of 500 or more; the server had the request.
    static HttpError serverError(int status);
};

}
