/*
 * Drives one request on one easy handle. prepare encodes the form and sets the options; libcurl
 * then fills the reply buffers through the static callbacks, and result turns the finishing code
 * and the buffers into a reply or an error. The callbacks reach the object through the pointer
 * stored as their user data and as CURLOPT_PRIVATE, which is also how of() maps a handle back to
 * its transfer. Each callback calls touch, so lastActivity follows the latest traffic. Before
 * another pass on the same handle, useCredential or resetResponse clears the previous reply.
 */
#include "kit/net/CurlTransfer.h"

#include "kit/base/Text.h"
#include "kit/net/CurlShare.h"
#include "kit/net/FormBody.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

    std::string withoutLineBreaks(std::string text)
    {
        // A CR or LF in the agent text would end the User-Agent header line and start another, so
        // both are removed.
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
        return text;
    }

}

CurlTransfer::CurlTransfer(TransportRequest request, const CurlShare& share, std::function<double()> now)
    : request_(std::move(request))
    , now_(std::move(now))
    , easy_(curl_easy_init())
{
    // Stamped at once so that idleness counts from creation even if no callback ever fires.
    lastActivity_ = now_();
    // If curl_easy_init failed, easy_ is null and prepare reports it as an error.
    if (easy_) {
        share.attach(easy_.get());
    }
}

CurlTransfer* CurlTransfer::of(CURL* easy)
{
    char* owner = nullptr;
    if (!easy || curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner) != CURLE_OK) {
        return nullptr;
    }
    // prepare sets CURLOPT_PRIVATE to this, which is what lets a finished handle lead back to its
    // transfer.
    return reinterpret_cast<CurlTransfer*>(owner);
}

std::optional<HttpError> CurlTransfer::prepare()
{
    if (!easy_) {
        return HttpError::invalidRequest("The transfer library could not start");
    }
    const bool get = request_.method == HttpMethod::Get;
    // A GET that has fields or files is refused rather than sent without its form.
    if (get && (!request_.fields.empty() || !request_.files.empty())) {
        return HttpError::invalidRequest("A GET carries no form");
    }
    std::string contentType;
    if (!get) {
        std::string problem;
        auto body = FormBody::encode(request_.fields, request_.files, &problem);
        if (!body) {
            return HttpError::invalidRequest(problem);
        }
        // The body stays in a member because CURLOPT_POSTFIELDS points at it without copying, so
        // it must live as long as the handle uses it.
        body_ = body->bytes();
        contentType = body->contentType();
    }

    CURL* h = easy_.get();
    curl_slist* list = nullptr;
    if (!get) {
        list = curl_slist_append(list, ("Content-Type: " + contentType).c_str());
    }
    // The whole body goes at once; waiting for "100 Continue" only costs a round trip.
    list = curl_slist_append(list, "Expect:");
    // headers_ owns the list, which must stay alive while the handle refers to it through
    // CURLOPT_HTTPHEADER.
    headers_.reset(list);

    curl_easy_setopt(h, CURLOPT_URL, request_.url.c_str());
    // Only http and https are allowed, for the first URL and for every redirect, so a Location
    // header cannot lead to another scheme.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // NOSIGNAL stops libcurl from using signals for its time-outs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (get) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body_.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, withoutLineBreaks(request_.userAgent).c_str());
    // Asks for gzip and lets libcurl decompress, so replyBody_ holds decoded bytes.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
    // Redirects keep a POST a POST with its body, as RFC 2616 asks for 301
    // and 302; a 303 turns it into a GET.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
    // Pooled connections that have been idle for more than 60 seconds are not reused.
    curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, 60L);
    // Only a POST can opt out of reusing a connection; a GET reuses one whenever it can.
    if (!get && !request_.mayReuseConnection) {
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    }
    if (request_.totalTimeoutSeconds > 0) {
        // Rounded up to whole milliseconds, so the limit is never shorter than asked: 2.5001
        // seconds gives 2501 ms. This caps the total time; the idle limit is enforced by the
        // transport.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(request_.totalTimeoutSeconds * 1000.0)));
    }
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl writes its detailed message here, and resetResponse empties it before each pass.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(h, CURLOPT_PRIVATE, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    // Progress is off by default; turning it on lets onProgress see the upload and download
    // counts.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    // The debug stream is how we learn whether request bytes left: only
    // then may a failed attempt be sent again.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &CurlTransfer::onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    return std::nullopt;
}

void CurlTransfer::useCredential(const CredentialStore::Entry& entry)
{
    credential_ = entry;
    CURL* h = easy_.get();
    curl_easy_setopt(h, CURLOPT_USERNAME, entry.credential.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, entry.credential.password.c_str());
    // Any method other than "Digest" is answered with Basic.
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, entry.space.method == "Digest" ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
    // The next pass reuses the same buffers, so the old reply must be cleared first.
    resetResponse();
}

void CurlTransfer::resetResponse()
{
    replyBody_.clear();
    replyHeaders_.clear();
    errorText_[0] = '\0';
    tooLarge_ = false;
    lastUp_ = -1;
    lastDown_ = -1;
    // Restarts the idle clock for the coming pass.
    touch();
}

TransportResult CurlTransfer::result(CURLcode code) const
{
    // Returning short from onWrite makes libcurl fail with a write error; this replaces that code
    // with a message that says why.
    if (tooLarge_) {
        return TransportResult::of(HttpError::connectionFailure("The reply is too large", true));
    }
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        char* effective = nullptr;
        curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &effective);
        // A redirect may change the address, so the reply carries the effective URL and falls back
        // to the request's URL.
        return TransportResult::of(HttpReply(static_cast<int>(status), replyHeaders_, replyBody_,
            effective ? std::string(effective) : request_.url));
    }
    std::string text = errorText_[0] != '\0' ? std::string(errorText_) : std::string(curl_easy_strerror(code));
    // Malformed or unsupported addresses become invalid requests. A time-out or any other failure
    // carries sent_, so the caller knows whether the request may be sent again.
    switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return TransportResult::of(HttpError::invalidRequest(std::move(text)));
    case CURLE_OPERATION_TIMEDOUT:
        return TransportResult::of(HttpError::timedOut(sent_));
    default:
        return TransportResult::of(HttpError::connectionFailure(std::move(text), sent_));
    }
}

std::size_t CurlTransfer::onWrite(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* t = static_cast<CurlTransfer*>(self);
    const std::size_t n = size * count;
    // A return other than n makes libcurl abort the transfer, and tooLarge_ records why. A body 10
    // bytes short of the 64 MiB limit stops when a 20-byte chunk arrives.
    if (t->replyBody_.size() + n > kMaxReplyBytes) {
        t->tooLarge_ = true;
        return 0;
    }
    t->replyBody_.insert(t->replyBody_.end(), reinterpret_cast<std::uint8_t*>(data),
        reinterpret_cast<std::uint8_t*>(data) + n);
    t->touch();
    return n;
}

std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* t = static_cast<CurlTransfer*>(self);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    t->touch();
    // Every status line starts a new response, so the buffers are emptied: after a 302 and then a
    // 200, only the 200's headers and body remain.
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect, a challenge or "100 Continue"):
        // only the final one's headers are the reply's.
        t->replyHeaders_.clear();
        t->replyBody_.clear();
        return n;
    }
    auto colon = line.find(':');
    // Lines with no colon, such as the blank line that ends the headers, are skipped; names and
    // values are trimmed.
    if (colon != std::string_view::npos) {
        t->replyHeaders_.emplace_back(std::string(trim(line.substr(0, colon), kWhitespace)),
            std::string(trim(line.substr(colon + 1), kWhitespace)));
    }
    return n;
}

int CurlTransfer::onProgress(void* self, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow)
{
    auto* t = static_cast<CurlTransfer*>(self);
    // Only a change in either counter counts as activity, because libcurl also calls this
    // regularly while nothing moves.
    if (dlNow != t->lastDown_ || ulNow != t->lastUp_) {
        t->touch();
    }
    // The total is the size of the encoded body, so progress reads as form bytes sent out of all
    // of them.
    if (ulNow != t->lastUp_ && ulNow > 0 && t->onUploadProgress) {
        t->onUploadProgress(static_cast<std::uint64_t>(ulNow), static_cast<std::uint64_t>(t->body_.size()));
    }
    t->lastDown_ = dlNow;
    t->lastUp_ = ulNow;
    return 0;
}

int CurlTransfer::onDebug(CURL*, curl_infotype type, char*, std::size_t, void* self)
{
    auto* t = static_cast<CurlTransfer*>(self);
    switch (type) {
    case CURLINFO_HEADER_OUT:
    case CURLINFO_DATA_OUT:
        // Outgoing header or body bytes mark the request as sent, and later failures are reported
        // that way.
        t->sent_ = true;
        t->touch();
        break;
    case CURLINFO_HEADER_IN:
    case CURLINFO_DATA_IN:
    case CURLINFO_SSL_DATA_IN:
    case CURLINFO_SSL_DATA_OUT:
        t->touch();
        break;
    default:
        break;
    }
    return 0;
}

}
