/*
 * Builds the "Parse Error" alert for an unreadable reply. It copies the failed request's URL, body
 * and HTTP status, and also its posted fields when the request is a CQFormDataRequest that posted
 * any. The alert acts as its own AlertView delegate. When it is dismissed with Report, sendReport
 * posts those values, the app's version and its name to the central URL; the posted fields go as
 * property-list text, with password keys dropped. Every dismissal or cancel is then passed to the
 * weakly held myDelegate_. The anonymous-namespace helpers do the plist quoting.
 */
#include "core/ReportAlertView.h"

#include "core/BuildSettings.h"
#include "core/CQFormDataRequest.h"
#include "kit/base/Bundle.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace cq {

namespace {

bool isPasswordKey(std::string_view key)
{
    // The key is lowercased before the search, so "Password", "PASSWORD" and "newpassword" all
    // match.
    return kit::asciiLowercase(key).find("password") != std::string::npos;
}

bool isBareWordCharacter(unsigned char c)
{
    // Characters a bare plist word may hold; any other character in a string forces the quoted
    // form.
    return std::isalnum(c) || c == '_' || c == '$' || c == '.' || c == '/' || c == ':' || c == '-';
}

// One UTF-16 code unit, as \Uxxxx.
void appendUnit(std::string& out, std::uint16_t unit)
{
    // "\U" plus four hex digits plus the terminating NUL is 7 bytes, so 8 always holds it.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\U%04x", static_cast<unsigned>(unit));
    out += buffer;
}

// A string as the platform's old-style property list writes it: bare when it
// is a plain word, else quoted with escapes and non-ASCII as UTF-16 units.
std::string plistString(const std::string& text)
{
    // An empty string fails the !empty test and is written as "" rather than as nothing.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isBareWordCharacter(static_cast<unsigned char>(c)); })) {
        return text;
    }
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const kit::Utf8Char c = kit::decodeUtf8At(text, i);
        const char32_t cp = c.cp;
        i += c.length;
        switch (cp) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (cp >= 0x20 && cp < 0x7F) {
                out += static_cast<char>(cp);
            } else if (cp >= 0x10000) {
                appendUnit(out, static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                appendUnit(out, static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                // Remaining control characters such as \r, DEL and the rest of the BMP go out as
                // one unit; for example é (0xE9) becomes \U00e9.
                appendUnit(out, static_cast<std::uint16_t>(cp));
            }
        }
    }
    out += '"';
    return out;
}

}

ReportAlertView::ReportAlertView(std::string title, std::string message)
    : kit::AlertView(std::move(title), std::move(message), {}, kit::localized("OK"), { kit::localized("Report") })
{
}

std::shared_ptr<ReportAlertView> ReportAlertView::initWithRequestObj(const kit::FormRequest& request,
    std::weak_ptr<kit::AlertViewDelegate> myDelegate)
{
    auto alert = std::make_shared<ReportAlertView>(kit::localized("Parse Error"),
        kit::localized("The remote server sent a unknown response.  This could be a result of the forum software plugin being outdated.  Tap the \"Report\" button below to send this report to support for analysis."));
    // The alert is its own delegate through a weak pointer, so it does not hold a strong reference
    // to itself.
    alert->setDelegate(std::weak_ptr<kit::AlertViewDelegate>(alert));
    alert->myDelegate_ = std::move(myDelegate);
    alert->url_ = request.url();
    alert->response_ = request.responseString();
    // A server's refusal (a body too large) reads as an unreadable reply
    // too; its status tells it from a broken plug-in. A server error never
    // comes here: the request fails with it.
    alert->status_ = request.responseStatusCode();
    kit::Log::warning(kit::format("An unreadable reply from %@: HTTP status %d, %d bytes.",
        { kit::arg(request.url()), kit::arg(alert->status_), kit::arg(static_cast<int>(alert->response_.size())) }));
    // When postData_ stays empty, sendReport sends no "postdata" field at all.
    if (dynamic_cast<const CQFormDataRequest*>(&request) && !request.postData().empty()) {
        alert->postData_ = request.postData();
    }
    return alert;
}

std::string ReportAlertView::postDataDescription(const std::vector<kit::FormField>& fields)
{
    // For the fields {user: bob} and {Password: x}, the result is "(\n        {\n        key =
    // user;\n        value = bob;\n    }\n)". When every key is a password key, or there are no
    // fields, the result is "()".
    std::string out = "(";
    bool first = true;
    for (const auto& [key, value] : fields) {
        if (isPasswordKey(key)) {
            continue;
        }
        out += first ? "\n" : ",\n";
        first = false;
        out += "        {\n        key = " + plistString(key) + ";\n        value = " + plistString(value) + ";\n    }";
    }
    out += first ? ")" : "\n)";
    return out;
}

std::shared_ptr<CQFormDataRequest> ReportAlertView::sendReport() const
{
    // The request is started and handed back but not kept here, so whatever the caller does with
    // the result decides how long it lives.
    auto request = CQFormDataRequest::requestWithURL(BuildSettings::current().centralRequestURL());
    request->setPostValue("cmd", "report_unparsable");
    request->setPostValue("url", url_);
    if (postData_) {
        request->setPostValue("postdata", postDataDescription(*postData_));
    }
    request->setPostValue("response", response_);
    request->setPostValue("version", kit::Bundle::main().shortVersion());
    request->setPostValue("appname", kit::Bundle::main().displayName());
    request->setPostValue("status", status_);
    // Nobody listens: a report that does not arrive is not retried or shown.
    request->startAsynchronous();
    return request;
}

void ReportAlertView::alertViewDidDismissWithButtonIndex(kit::AlertView& alert, int buttonIndex)
{
    // Only index 1 (kReport) sends; OK (0) sends nothing, and myDelegate_ is told in both cases.
    if (buttonIndex == kReport) {
        sendReport();
    }
    if (auto delegate = myDelegate_.lock()) {
        delegate->alertViewDidDismissWithButtonIndex(alert, buttonIndex);
    }
}

void ReportAlertView::alertViewCancel(kit::AlertView& alert)
{
    if (auto delegate = myDelegate_.lock()) {
        delegate->alertViewCancel(alert);
    }
}

}
