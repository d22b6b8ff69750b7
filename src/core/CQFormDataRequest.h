#pragma once

#include "kit/base/TemporaryFile.h"
#include "kit/base/Value.h"
#include "kit/net/FormRequest.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cq {

// One form POST to a forum plug-in or the central service. Every request of
// this class posts "cqp" = "ip" and "cqv" = the short version first, waits
// 10 s per attempt with 2 retries after a time-out, carries the sender's
// `mode` tag and the count of connection failures seen for its exchange,
// shows the network activity indicator while it runs and saves the cookie
// jar when it ends.
class CQFormDataRequest : public kit::FormRequest {
public:
    explicit CQFormDataRequest(std::string url);
    static std::shared_ptr<CQFormDataRequest> requestWithURL(std::string url);
    // "<base URL>/colloquo/request.php" of the open forum; empty when no
    // forum with an address is open, so the request refuses to go.
    static std::string forumRequestURL();
    ~CQFormDataRequest() override;

    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    int errorCount() const { return errorCount_; }
    void setErrorCount(int count) { errorCount_ = count; }

    // Posts the value's text form under `key`, after removing every earlier
    // pair with that key. A nil (absent or null) value removes the key and
    // posts nothing.
    void setPostValue(std::string key, const kit::Value& value);
    // The value text of the first pair with the key.
    std::optional<std::string> getPostValueForKey(std::string_view key) const { return postValue(key); }

    // Posts the file under `key` and keeps it until this request and its
    // repeat are gone, so that an upload's temporary file outlives every
    // attempt and then goes.
    // `fileName` is the name the part carries; the file's own by default.
    void addTemporaryFile(std::string key, std::shared_ptr<kit::TemporaryFile> file, std::string fileName = {});

    // How a value travels: text as it is, numbers in decimal, a bool as 1 or
    // 0, data as "<xxxxxxxx xxxxxxxx ...>"; nothing for nil.
    static std::optional<std::string> postValueText(const kit::Value& value);
    // Lower-case hex in groups of eight digits between angle brackets.
    static std::string dataDescription(const kit::Bytes& data);

    // Without an http or https address the request is refused: it fails
    // with an invalid-request error, through the delegate like any failure,
    // instead of going to "(null)/colloquo/request.php" or the like.
    void startAsynchronous() override;
    void startSynchronous() override;
    bool hasAddress() const;
    // Whether the command only reads ("get_..." and the searches) and no
    // field carries a password: only then may it go on a reused connection.
    bool onlyReads() const;

    // A new request for the same exchange: address, posted fields, files,
    // time-out, tag, delegate and error count. Not started.
    std::shared_ptr<CQFormDataRequest> repeatRequest() const;
    // After this request failed: counts a connection failure and answers the
    // one repeat, not started, when it is the exchange's first and nothing
    // reached the server (otherwise a slow forum would get the same post
    // twice); null when it is not to be repeated.
    std::shared_ptr<CQFormDataRequest> repeatAfterFailure();

protected:
    void onFinish() override;
    void onFail(const kit::HttpError& error) override;
    // An HTTP status of 500 or more whose body is not a JSON object is the
    // server's own error page, not the plug-in's reply: the request fails
    // with a server error (the server had it, so it may have acted on it),
    // rather than passing for an unreadable reply of an outdated plug-in.
    std::optional<kit::HttpError> failureOf(const kit::HttpReply& reply) const override;

private:
    void beginActivity();
    void endActivity();
    void refuseIfUnaddressed();
    void prepareToStart();

    int mode_ = 0;
    int errorCount_ = 0;
    std::vector<std::shared_ptr<kit::TemporaryFile>> temporaryFiles_;
    bool showingActivity_ = false;
};

}
