/*
 * Starts a sample forum server in the test process and drives it over HTTP, checking each reply
 * and what the forum stored. Most tests use the httplib client through the SampleForumTest
 * fixture, whose post helper sends a form, parses the JSON reply and collects every Set-Cookie
 * header. Signed-in tests first call signIn and pass the returned session cookie to later
 * commands. RawConnection writes hand-made requests for framings the client will not produce, and
 * withDatabase reads the store directly. KeptSampleForumTest keeps the data in a temporary folder
 * across restarts, and standalone tests cover option parsing, address rewriting and the PNG
 * checksums.
 */
#include "PngWriter.h"
#include "SampleForum.h"
#include "SampleText.h"
#include "kit/base/Base64.h"

#include "kit/base/Json.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using sample::SampleForum;

// A connection that writes a request as the test says: bodies that a client
// library would not send (chunked without end, held back).
class RawConnection {
public:
    // Opens a close-on-exec TCP socket to the loopback address. A failed connect only records a
    // non-fatal test failure; the object still exists, and its later writes return false.
    explicit RawConnection(int port)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // The int port is narrowed to 16 bits, and both port and address are put in network byte
        // order.
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ADD_FAILURE() << "no connection to port " << port;
        }
    }
    // Copying is deleted, so exactly one object closes each descriptor.
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Writes all of `bytes`; false once the server takes no more.
    bool write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
            // SIGPIPE. That failure is how the tests see that the server stopped reading, without
            // the test process being killed.
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            // An interrupted send has written nothing, so it is simply retried.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Zero or an error other than EINTR ends the write: the caller learns that the server
            // refused more bytes.
            if (n <= 0) {
                return false;
            }
            // send may take only part of the buffer, so the sent prefix is dropped and the loop
            // sends the rest.
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Whether the reply has begun to come, within `milliseconds`.
    bool answered(int milliseconds)
    {
        pollfd fd { fd_, POLLIN, 0 };
        // Also true when the server has closed the connection, since poll then reports the socket
        // readable.
        return ::poll(&fd, 1, milliseconds) > 0;
    }

    // The reply's status code (0 when none came): what arrived up to the
    // end of its headers.
    int status()
    {
        std::string head;
        char chunk[4096];
        // Reads until the blank line that ends the headers, or until the peer closes. Any body
        // bytes read with the head are discarded.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            head.append(chunk, static_cast<std::size_t>(n));
        }
        // For "HTTP/1.1 413 Payload Too Large", the three characters at offset 9 are "413". The
        // size check guarantees those digits exist. A reply with another protocol prefix, or no
        // reply, gives 0.
        return head.starts_with("HTTP/1.1 ") && head.size() >= 12 ? std::atoi(head.substr(9, 3).c_str()) : 0;
    }

private:
    int fd_;
};

// Each test gets a forum with default options and a client bound to its port. Tests that need
// other options call startWith again, which replaces both.
class SampleForumTest : public testing::Test {
protected:
    void SetUp() override { startWith({}); }

    // The forum is started before the client is built, because the client needs the port the forum
    // reports after start(0). Assigning forum_ destroys any earlier forum only after the new one
    // is constructed. This is why some tests reset it first.
    void startWith(SampleForum::Options options)
    {
        forum_ = std::make_unique<SampleForum>(std::move(options));
        forum_->start(0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", forum_->port());
        // httplib gives up after 5 s; a sign-in on a loaded machine may take longer, never half a minute.
        client_->set_read_timeout(30, 0);
    }

    // Posts a form and answers the status, the parsed reply and the Set-Cookie headers.
    struct Exchange {
        // Stays 0 when no reply came at all.
        int status = 0;
        // Left as a default value when the body is not JSON, so later lookups on it fail the
        // test's expectations instead of crashing.
        kit::Value reply;
        // Every Set-Cookie header, in the order the reply carried them.
        std::vector<std::string> cookies;
    };

    // Sends the fields as an ordinary form. A Cookie header is added only when one is given, so
    // guest requests carry none. A missing reply fails the test but still returns an empty
    // Exchange, so callers keep running.
    Exchange post(const std::string& path, const httplib::Params& fields, const std::string& cookie = {})
    {
        httplib::Headers headers;
        if (!cookie.empty()) {
            headers.emplace("Cookie", cookie);
        }
        auto result = client_->Post(path, headers, fields);
        Exchange e;
        if (!result) {
            ADD_FAILURE() << "no reply from " << path;
            return e;
        }
        e.status = result->status;
        auto parsed = kit::Json::parse(result->body);
        EXPECT_TRUE(parsed.has_value()) << result->body;
        if (parsed) {
            e.reply = *parsed;
        }
        // A reply may set several cookies, so each Set-Cookie value is collected by index.
        for (std::size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i) {
            e.cookies.push_back(result->get_header_value("Set-Cookie", i));
        }
        return e;
    }

    // forum goes to the plug-in's endpoint and can carry a session. central goes to the central
    // service's endpoint and never sends a cookie.
    Exchange forum(const httplib::Params& fields, const std::string& cookie = {})
    {
        return post("/forum/colloquo/request.php", fields, cookie);
    }
    Exchange central(const httplib::Params& fields) { return post("/central/colloquo/request.php", fields); }

    // "name=value" of the session cookie that a reply set.
    static std::string sessionCookie(const Exchange& e)
    {
        for (const auto& c : e.cookies) {
            // rfind with position 0 is a prefix test. The value is cut at the first ';' to drop
            // attributes such as Max-Age. If there is no ';', find returns npos and the whole
            // cookie is kept. An empty result is how the tests express "no session".
            if (c.rfind("sample_session=", 0) == 0) {
                return c.substr(0, c.find(';'));
            }
        }
        return {};
    }

    // Marked strings are "|B64|" followed by base64. For example, "|B64|ZGVtbw==" becomes "demo".
    // Unmarked or undecodable text comes back with a visible label, so an equality check against
    // plain text fails and shows why.
    static std::string unmarked(const kit::Value& value)
    {
        const std::string& text = value.string();
        if (text.rfind("|B64|", 0) != 0) {
            return "(not marked) " + text;
        }
        auto bytes = kit::base64Decode(text.substr(5));
        return bytes ? std::string(bytes->begin(), bytes->end()) : "(bad base64)";
    }

    Exchange signIn()
    {
        // The forum itself supplies the sample account's name and password, so the tests never
        // hard-code the password it expects.
        const auto [name, password] = forum_->account();
        return forum({ { "cmd", "login" }, { "username", name }, { "password", password } });
    }

    std::unique_ptr<SampleForum> forum_;
    std::unique_ptr<httplib::Client> client_;
};

// A spec is one or more comma-separated command names, then a colon and a number of seconds that
// applies to every name. Zero is accepted. A missing name or number, a non-numeric or negative
// number, or an empty entry between commas is refused. Options are compared only when the spec was
// read.
TEST(SampleForumOptions, SlowCommandsAreReadAsNamesAndSeconds)
{
    struct Case {
        const char* spec;
        bool read;
        // std::less<> gives the map transparent lookup, and it must match the type of
        // Options::slowCommands for the comparison to compile.
        std::map<std::string, double, std::less<>> slow;
    };
    const Case cases[] = {
        { "push:6", true, { { "push", 6 } } },
        { "unsubscribe_thread,get_pms:1.5", true, { { "get_pms", 1.5 }, { "unsubscribe_thread", 1.5 } } },
        { "get_pms:0", true, { { "get_pms", 0 } } },
        { "push", false, {} },
        { ":6", false, {} },
        { "push:", false, {} },
        { "push:soon", false, {} },
        { "push,,like:2", false, {} },
        { "push:-1", false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        SampleForum::Options options;
        EXPECT_EQ(SampleForum::addSlowCommands(c.spec, options), c.read);
        if (c.read) {
            EXPECT_EQ(options.slowCommands, c.slow);
        }
    }
}

// A mistyped name would slow nothing: the forum names the ones it does not answer.
TEST(SampleForumOptions, SlowCommandsNoHandlerAnswersAreNamed)
{
    SampleForum::Options options;
    // Here like and post_reply are plug-in commands and p is the central check-in. Only vote has
    // no handler, so it is the one name reported.
    ASSERT_TRUE(SampleForum::addSlowCommands("like,vote,post_reply,p:2", options));
    const SampleForum forum(options);
    EXPECT_EQ(forum.unknownSlowCommands(), std::vector<std::string> { "vote" });
}

TEST_F(SampleForumTest, CheckInAnswersAnEmptyDataObjectAndRecordsTheForum)
{
    // The check-in is command "p" on the central service. The forum id sent here is the one the
    // database must record.
    auto e = central({ { "cmd", "p" }, { "forumid", "12" }, { "cqp", "ip" }, { "cqv", "3.2.0" } });
    EXPECT_EQ(e.status, 200);
    EXPECT_TRUE(e.reply["success"].boolValue());
    EXPECT_TRUE(e.reply["data"].isObject());
    EXPECT_EQ(e.reply["data"].size(), 0u);
    // The central service carries no notice counts.
    EXPECT_FALSE(e.reply.has("pm_notices"));
    EXPECT_EQ(forum_->withDatabase([](auto& db) { return db.checkIns(); }), std::vector<std::int64_t> { 12 });
}

TEST_F(SampleForumTest, CheckInCarriesTheAffiliateSettingsWhenBothAreConfigured)
{
    // The default forum is stopped before the one with affiliate settings starts.
    forum_.reset();
    SampleForum::Options options;
    options.affiliateSubID = "sub-7";
    options.affiliateKey = "key-9";
    startWith(options);
    auto e = central({ { "cmd", "p" }, { "forumid", "1" } });
    EXPECT_EQ(e.reply["data"]["vigsubid"].string(), "sub-7");
    EXPECT_EQ(e.reply["data"]["vigapi"].string(), "key-9");
}

TEST_F(SampleForumTest, CheckInRefusesAForumIdThatIsNotAnInteger)
{
    // Covers an empty id, trailing letters, SQL text and a number too large for 64 bits. None may
    // be recorded.
    for (const char* id : { "", "12abc", "1 OR 1=1", "99999999999999999999" }) {
        auto e = central({ { "cmd", "p" }, { "forumid", id } });
        EXPECT_FALSE(e.reply["success"].boolValue()) << id;
    }
    EXPECT_TRUE(forum_->withDatabase([](auto& db) { return db.checkIns(); }).empty());
}

TEST_F(SampleForumTest, GuestLoginReportsThePlatformAndFlagsAndSetsNoSession)
{
    auto e = forum({ { "cmd", "login" } });
    ASSERT_TRUE(e.reply["success"].boolValue());
    const auto& data = e.reply["data"];
    EXPECT_EQ(data["p"].string(), "vb40");
    EXPECT_EQ(data["v"].string(), "1.8.0");
    EXPECT_EQ(data["navbg"].string(), "52,101,164");
    // The fixture's forum has news from section 1 and lets users register.
    EXPECT_TRUE(data["cms"].boolValue());
    EXPECT_EQ(data["cms_section"].intValue(), 1);
    EXPECT_TRUE(data.has("reg"));
    EXPECT_FALSE(data["requires_authentication"].boolValue());
    EXPECT_FALSE(data.has("authenticated"));
    EXPECT_EQ(e.reply["pm_notices"].intValue(), 0);
    EXPECT_EQ(e.reply["sub_notices"].intValue(), 0);
    // A guest sign-in sets no session cookie at all.
    EXPECT_TRUE(sessionCookie(e).empty());
}

TEST_F(SampleForumTest, GuestLoginOfAMembersOnlyForumRequiresAuthentication)
{
    // Replaces the default forum with a members-only one whose platform and plug-in version
    // differ, to show the reply echoes the configured values.
    forum_.reset();
    SampleForum::Options options;
    options.platform = "xen10";
    options.pluginVersion = "1.1.3";
    options.guestRequiresLogin = true;
    startWith(options);
    auto e = forum({ { "cmd", "login" } });
    EXPECT_TRUE(e.reply["data"]["requires_authentication"].boolValue());
    EXPECT_EQ(e.reply["data"]["p"].string(), "xen10");
    EXPECT_EQ(e.reply["data"]["v"].string(), "1.1.3");
}

TEST_F(SampleForumTest, LoginWithTheAccountSetsASessionCookieAndAMarkedUserName)
{
    // The user name comes back marked, so it is compared after unmarked decodes it.
    auto e = signIn();
    ASSERT_TRUE(e.reply["success"].boolValue()) << e.reply.toJson();
    EXPECT_TRUE(e.reply["data"]["authenticated"].boolValue());
    EXPECT_EQ(unmarked(e.reply["data"]["username"]), "demo");
    EXPECT_EQ(e.reply["data"]["p"].string(), "vb40");
    // The sample account has two unread messages and one subscription with news.
    EXPECT_EQ(e.reply["pm_notices"].intValue(), 2);
    EXPECT_EQ(e.reply["sub_notices"].intValue(), 1);

    const std::string cookie = sessionCookie(e);
    ASSERT_FALSE(cookie.empty());
    // Later commands with the cookie count as the signed-in user.
    auto later = forum({ { "cmd", "set_push_token" }, { "token", "<0a1b2c3d 4e5f6071>" } }, cookie);
    EXPECT_EQ(later.reply["pm_notices"].intValue(), 2);
    auto without = forum({ { "cmd", "set_push_token" }, { "token", "<0a1b2c3d 4e5f6071>" } });
    EXPECT_EQ(without.reply["pm_notices"].intValue(), 0);
}

TEST_F(SampleForumTest, LoginAcceptsTheUserNameInAnotherCaseAndAsMultipartFields)
{
    // Each item is name, content, file name and content type. Empty file names make these plain
    // fields, sent as multipart instead of a url-encoded form, and the name is given in upper
    // case.
    httplib::MultipartFormDataItems items = {
        { "cmd", "login", "", "" },
        { "username", "DEMO", "", "" },
        { "password", forum_->account().second, "", "" },
    };
    auto result = client_->Post("/forum/colloquo/request.php", items);
    ASSERT_TRUE(result);
    auto reply = kit::Json::parse(result->body);
    ASSERT_TRUE(reply);
    EXPECT_TRUE((*reply)["success"].boolValue()) << result->body;
    EXPECT_EQ(unmarked((*reply)["data"]["username"]), "demo");
}

TEST_F(SampleForumTest, RefusedLoginsFailWithAMessageAndOpenNoSession)
{
    // Every attempt must fail with a non-empty message and set no session cookie. The attempts are
    // a wrong password, an empty password, a missing password, an unknown user, a member with no
    // password, and SQL text in both fields.
    const std::vector<httplib::Params> attempts = {
        { { "cmd", "login" }, { "username", "demo" }, { "password", "wrong" } },
        { { "cmd", "login" }, { "username", "demo" }, { "password", "" } },
        { { "cmd", "login" }, { "username", "demo" } },
        { { "cmd", "login" }, { "username", "nobody" }, { "password", "sample-pass" } },
        // A member without a password cannot sign in, whatever is typed.
        { { "cmd", "login" }, { "username", "Marta" }, { "password", "" } },
        { { "cmd", "login" }, { "username", "demo' OR '1'='1" }, { "password", "' OR '1'='1" } },
    };
    for (const auto& fields : attempts) {
        auto e = forum(fields);
        EXPECT_FALSE(e.reply["success"].boolValue()) << e.reply.toJson();
        EXPECT_FALSE(e.reply["message"].string().empty());
        EXPECT_TRUE(sessionCookie(e).empty());
    }
}

TEST_F(SampleForumTest, GuestLoginEndsTheSessionTheClientStillHolds)
{
    const std::string cookie = sessionCookie(signIn());
    // A guest login sent with a live session cookie must both expire the cookie in the client
    // (Max-Age=0) and end the session on the server. The old cookie sent again afterwards counts
    // as a guest.
    auto guest = forum({ { "cmd", "login" } }, cookie);
    ASSERT_EQ(guest.cookies.size(), 1u);
    EXPECT_NE(guest.cookies[0].find("Max-Age=0"), std::string::npos);
    auto later = forum({ { "cmd", "set_push_token" }, { "token", "<aa>" } }, cookie);
    EXPECT_EQ(later.reply["pm_notices"].intValue(), 0);
}

TEST_F(SampleForumTest, PushTokensAreRecordedForTheSignedInUserOrTheGuest)
{
    const std::string cookie = sessionCookie(signIn());
    EXPECT_TRUE(forum({ { "cmd", "set_push_token" }, { "token", "<0a1b2c3d>" } }, cookie).reply["success"].boolValue());
    EXPECT_TRUE(forum({ { "cmd", "set_push_token" }, { "token", "<ffffffff>" } }).reply["success"].boolValue());
    // A sign-in with push in use carries its token as well.
    forum({ { "cmd", "login" }, { "username", "demo" }, { "password", "sample-pass" }, { "token", "<12345678>" },
        { "cq_b", "1" } });
    // An empty token and one with a line break are refused and must not appear among the recorded
    // tokens.
    for (const char* bad : { "", "line\nbreak" }) {
        EXPECT_FALSE(forum({ { "cmd", "set_push_token" }, { "token", bad } }).reply["success"].boolValue());
    }
    // Tokens are listed in the order they were recorded. The first member of each pair is 1 for
    // the signed-in account and 0 for the guest.
    const std::vector<std::pair<std::int64_t, std::string>> expected = {
        { 1, "<0a1b2c3d>" }, { 0, "<ffffffff>" }, { 1, "<12345678>" }
    };
    EXPECT_EQ(forum_->withDatabase([](auto& db) { return db.pushTokens(); }), expected);
}

TEST_F(SampleForumTest, UnknownCommandsAreRefusedByName)
{
    auto e = forum({ { "cmd", "delete_everything" }, { "forumid", "1" } });
    EXPECT_FALSE(e.reply["success"].boolValue());
    EXPECT_EQ(e.reply["message"].string(), "Unknown command: delete_everything");
    // The plug-in's commands are not the central service's, and the other way round.
    EXPECT_EQ(central({ { "cmd", "login" } }).reply["message"].string(), "Unknown command: login");
    EXPECT_EQ(forum({ { "cmd", "p" } }).reply["message"].string(), "Unknown command: p");
    // A form without any cmd field is refused as well.
    EXPECT_FALSE(forum({}).reply["success"].boolValue());
}

TEST_F(SampleForumTest, ACommandAddedLaterIsAnsweredThroughTheTable)
{
    // Registers a handler after start. The test passes only if dispatch goes through the same
    // table as the built-in commands. The echoed text is marked, so non-ASCII characters and
    // quotes must survive the round trip.
    forum_->registerCommand("echo", [](sample::SampleCall& call) {
        kit::Value data = kit::Value::object();
        data.set("said", sample::SampleReply::marked(call.field("text")));
        return sample::SampleReply::success(std::move(data));
    });
    auto e = forum({ { "cmd", "echo" }, { "text", "Grüße \"quoted\"" } });
    EXPECT_EQ(unmarked(e.reply["data"]["said"]), "Grüße \"quoted\"");
}

TEST_F(SampleForumTest, UnparsableReportsAreRecordedWithOrWithoutPostData)
{
    // One report has post data and a status, the next has neither, and an empty response is still
    // accepted. A report with no fields at all is refused. Reports come back in the order they
    // were sent.
    central({ { "cmd", "report_unparsable" }, { "url", "http://forum.test/colloquo/request.php" },
        { "postdata", "({key = cmd; value = login;})" }, { "response", "<html>oops" }, { "version", "3.2.0" },
        { "appname", "Slatewise" }, { "status", "413" } });
    central({ { "cmd", "report_unparsable" }, { "url", "u" }, { "response", "" }, { "version", "3.2.0" },
        { "appname", "Slatewise" } });
    EXPECT_FALSE(central({ { "cmd", "report_unparsable" } }).reply["success"].boolValue());

    auto reports = forum_->withDatabase([](auto& db) { return db.unparsableReports(); });
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].postdata.value_or("(none)"), "({key = cmd; value = login;})");
    EXPECT_EQ(reports[0].response, "<html>oops");
    EXPECT_EQ(reports[0].appname, "Slatewise");
    EXPECT_EQ(reports[0].status, "413");
    EXPECT_FALSE(reports[1].postdata.has_value());
}

TEST_F(SampleForumTest, FormsAreTakenAsLargeAsThePayloadLimit)
{
    const std::string cookie = sessionCookie(signIn());
    ASSERT_FALSE(cookie.empty());
    // 2000 two-byte characters make 4000 bytes of UTF-8.
    std::string hebrew;
    for (int i = 0; i < 2000; ++i) {
        hebrew += "\xD7\xA9"; // shin
    }
    // The first message also checks that '+', '=' and '&' inside a value survive form encoding.
    const std::string cases[] = { std::string(10000, 'x') + " 1 + 1 = 2 & more", hebrew };
    for (const auto& message : cases) {
        auto e = forum({ { "cmd", "post_reply" }, { "threadid", "3" }, { "message", message } }, cookie);
        ASSERT_EQ(e.status, 200);
        ASSERT_TRUE(e.reply["success"].boolValue()) << kit::Json::write(e.reply);
        // The post id is read as a string and bound to the query as text.
        const auto postID = e.reply["data"]["postid"].stringValue();
        const std::string stored = forum_->withDatabase([&](sample::SampleDatabase& db) {
            SQLite::Statement query(db.connection(), "SELECT html FROM posts WHERE id = ?");
            query.bind(1, postID);
            return query.executeStep() ? query.getColumn(0).getString() : std::string();
        });
        // What is stored must equal the forum's own conversion of the message, so nothing was cut
        // or mangled on the way.
        EXPECT_EQ(stored, sample::SampleText::postHTML(message));
    }
}

TEST_F(SampleForumTest, ABodyPastTheLimitIsCutOffAsItArrivesWhateverItsFramingAndNothingIsStored)
{
    const std::string cookie = sessionCookie(signIn());
    const auto posts = [&] {
        return forum_->withDatabase([](sample::SampleDatabase& db) { return db.connection().execAndGet("SELECT count(*) FROM posts").getInt(); });
    };
    const int before = posts();
    // form is the start of a post_reply body whose message is then fed without end. multipart is
    // the same fields as multipart parts, with the last part left open.
    const std::string form = "cmd=post_reply&threadid=3&message=";
    const std::string multipart = "--b\r\nContent-Disposition: form-data; name=\"cmd\"\r\n\r\npost_reply\r\n"
                                  "--b\r\nContent-Disposition: form-data; name=\"threadid\"\r\n\r\n3\r\n"
                                  "--b\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n";
    const std::string headers = "Host: 127.0.0.1\r\nCookie: " + cookie + "\r\n";
    const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        std::string head;
        std::string start;
        // Most cases expect 413. The chunked multipart expects 411, and the unknown address
        // expects 404.
        int status = 413;
    } cases[] = {
        { "chunked form", "POST /forum/colloquo/request.php HTTP/1.1\r\n" + headers + "Content-Type: application/x-www-form-urlencoded\r\n" + chunked, form },
        // The multipart reader sees only the parts, not the bytes between
        // them (junk before the first boundary, long header lines): a
        // multipart body says its length, or is refused unread.
        { "chunked multipart", "POST /forum/colloquo/request.php HTTP/1.1\r\n" + headers + "Content-Type: multipart/form-data; boundary=b\r\n" + chunked,
            multipart, 411 },
        { "chunked to a page", "GET /forum/images/harbour.png HTTP/1.1\r\n" + headers + chunked, form },
        { "chunked to no address", "POST /forum/nothing.php HTTP/1.1\r\n" + headers + chunked, form, 404 },
        { "a length past the limit", "POST /forum/colloquo/request.php HTTP/1.1\r\n" + headers
                + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 67108864\r\n\r\n", form },
    };
    // Four times the limit is offered; the server reads no further than it.
    const std::size_t offered = 4 * SampleForum::kPayloadMaxLength;
    const std::string text(64 * 1024, 'x');
    for (const auto& c : cases) {
        // The chunked marker includes the blank line that ends the headers, so only the chunked
        // heads end with it.
        const bool isChunked = c.head.ends_with(chunked);
        const auto framed = [&](const std::string& part) {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", part.size());
            // In chunked framing each part gets its size in hex and a line break, then a trailing
            // line break. For example, the 34-byte form start is framed as "22\r\n" + form +
            // "\r\n", and each 65536-byte block gets "10000\r\n". A body with a Content-Length is
            // sent as is.
            return isChunked ? size + part + "\r\n" : part;
        };
        RawConnection connection(forum_->port());
        std::size_t sent = 0;
        bool open = connection.write(c.head) && connection.write(framed(c.start));
        // sent counts whole blocks attempted, including the one whose write failed. The message
        // therefore shows roughly how far the server let the body go.
        for (const std::string chunk = framed(text); open && sent < offered; sent += text.size()) {
            open = connection.write(chunk);
        }
        // open still true means every offered byte was accepted, so the server never cut the body
        // off.
        EXPECT_FALSE(open) << c.name << ": the server read all " << sent << " bytes";
        EXPECT_EQ(connection.status(), c.status) << c.name;
    }
    // Not one of the refused bodies may have created a post.
    EXPECT_EQ(posts(), before);
}

// Each field is an entry in memory once read: a form or multipart body of
// many empty fields, well under the length limit, is refused.
TEST_F(SampleForumTest, ABodyOfTooManyFieldsIsRefusedAndNothingIsStored)
{
    const std::string cookie = sessionCookie(signIn());
    const auto posts = [&] {
        return forum_->withDatabase([](sample::SampleDatabase& db) { return db.connection().execAndGet("SELECT count(*) FROM posts").getInt(); });
    };
    const int before = posts();
    std::string form = "cmd=post_reply&threadid=3&message=hello";
    std::string multipart = "--b\r\nContent-Disposition: form-data; name=\"cmd\"\r\n\r\npost_reply\r\n"
                            "--b\r\nContent-Disposition: form-data; name=\"threadid\"\r\n\r\n3\r\n"
                            "--b\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\nhello\r\n";
    // The three real fields plus kMaxFields empty "a" fields put each body over the field cap
    // while staying well under the length limit.
    for (std::size_t i = 0; i < SampleForum::kMaxFields; ++i) {
        form += "&a=";
        multipart += "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n\r\n";
    }
    // Closes the multipart body, so it is complete and well framed; only its field count is at
    // fault.
    multipart += "--b--\r\n";
    const httplib::Headers headers { { "Cookie", cookie } };
    for (const auto& [body, type] : { std::pair { form, "application/x-www-form-urlencoded" }, std::pair { multipart, "multipart/form-data; boundary=b" } }) {
        SCOPED_TRACE(type);
        // Sent as a raw body with an explicit content type, so the hand-built form and multipart
        // strings reach the server unchanged.
        auto result = client_->Post("/forum/colloquo/request.php", headers, body, type);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 413);
    }
    EXPECT_EQ(posts(), before);
}

// A sender that trickles its body never stands still long enough for the
// idle time-out; the body as a whole has a time.
TEST_F(SampleForumTest, ABodyThatTakesLongerThanItsTimeIsRefused)
{
    SampleForum::Options hasty;
    // A body time of zero seconds is exceeded by any body, so even this tiny form must get 408.
    hasty.bodySeconds = 0;
    startWith(hasty);
    auto result = client_->Post("/forum/colloquo/request.php", "cmd=get_config", "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 408);
}

// Slow senders each hold a worker until they end: as many as used to be all
// the workers leave others to answer at once.
TEST_F(SampleForumTest, SlowSendersLeaveWorkersForTheOthers)
{
    SampleForum::Options patient;
    // A long idle time keeps the stalled connections from being dropped for idleness during the
    // test.
    patient.idleSeconds = 120;
    startWith(patient);
    std::vector<std::unique_ptr<RawConnection>> stalled;
    // Each of the eight connections promises 100 bytes but sends only "cmd=", so each stays in the
    // middle of its body.
    for (int i = 0; i < 8; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(forum_->port()));
        ASSERT_TRUE(stalled.back()->write("POST /forum/colloquo/request.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100\r\n\r\ncmd="));
    }
    // A fresh sign-in must still be answered while all the stalled senders wait.
    EXPECT_EQ(signIn().status, 200);
}

TEST_F(SampleForumTest, OnlyAFewLargeBodiesAreReadAtOnceAndTheOthersAreAskedAgainLater)
{
    // The bodies held back wait while the test looks for the turned away,
    // which on a loaded machine can take longer than the forum's patience.
    SampleForum::Options patient;
    patient.idleSeconds = 120;
    startWith(patient);
    const std::string cookie = sessionCookie(signIn());
    // Each body is more than twice kLargeBody, so every request counts as large.
    const std::string form = "cmd=post_reply&threadid=3&message=" + std::string(2 * SampleForum::kLargeBody, 'x');
    const std::string head = "POST /forum/colloquo/request.php HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie
        + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n";
    // Each says how large it is and holds its body back.
    std::vector<std::unique_ptr<RawConnection>> waiting;
    // Two connections more than kLargeBodiesAtOnce announce large bodies, so exactly two should be
    // turned away.
    for (int i = 0; i < SampleForum::kLargeBodiesAtOnce + 2; ++i) {
        waiting.push_back(std::make_unique<RawConnection>(forum_->port()));
        ASSERT_TRUE(waiting.back()->write(head));
    }
    // Those past the few are turned away at once, before a byte is read.
    int busy = 0;
    for (int polls = 0; busy < 2 && polls < 600; ++polls) {
        for (auto it = waiting.begin(); it != waiting.end();) {
            // Only the first remaining connection waits, up to 100 ms, and the rest are checked
            // without waiting. Each pass therefore takes at most about 100 ms, and 600 passes
            // bound the search to about a minute.
            if ((*it)->answered(it == waiting.begin() ? 100 : 0)) {
                EXPECT_EQ((*it)->status(), 503);
                ++busy;
                // Answered connections are removed, so the later loop sends bodies only to those
                // still waiting.
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
    }
    ASSERT_EQ(busy, 2);
    // The others go on as if nothing happened; then their places are free again.
    for (const auto& connection : waiting) {
        // Each admitted connection now sends its whole body and must get a normal reply.
        ASSERT_TRUE(connection->write(form));
        EXPECT_EQ(connection->status(), 200);
    }
    // Closing the admitted connections frees their places. A new large request must then be read
    // and answered, not refused with 503.
    waiting.clear();
    RawConnection later(forum_->port());
    ASSERT_TRUE(later.write(head + form));
    EXPECT_EQ(later.status(), 200);
}

TEST(SampleTextTest, OnlyTheForumsOwnAddressesAreMadeWhole)
{
    // Only "{forum}" at the start of a src or href value is replaced by the URL. The second case
    // keeps the link text "{forum}" while its href is made whole. Typed text, entity-escaped
    // quotes, other attributes and other sites' addresses stay as written.
    const std::string url = "http://127.0.0.1:4000/forum";
    const struct {
        const char* stored;
        std::string sent;
    } cases[] = {
        { "<img src=\"{forum}/images/a.png\"/>", "<img src=\"" + url + "/images/a.png\"/>" },
        { "<a href=\"{forum}/showthread.php?t=5\">{forum}</a>", "<a href=\"" + url + "/showthread.php?t=5\">{forum}</a>" },
        // What members write: text, and whole addresses that hold it.
        { "typed {forum}, src=&quot;{forum}", "typed {forum}, src=&quot;{forum}" },
        { "<img src=\"http://e.org/{forum}\"/>", "<img src=\"http://e.org/{forum}\"/>" },
        { "<img data-src=\"{forum}/a.png\"/>", "<img data-src=\"{forum}/a.png\"/>" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sample::SampleText::withForumURL(c.stored, url), c.sent) << c.stored;
    }
}

// Runs the forum on a data folder that outlives restarts. SetUp replaces the base class's, so no
// default forum without a folder is ever started.
class KeptSampleForumTest : public SampleForumTest {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, which is why the template is a writable array.
        char folder[] = "/tmp/kept-forum-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        dataDir_ = folder;
        restart(false);
    }
    void TearDown() override
    {
        // The forum is destroyed before its folder is removed.
        forum_.reset();
        std::filesystem::remove_all(dataDir_);
    }

    // The client and the old forum are destroyed before the new forum starts. This way, two forums
    // never use the same data folder at once.
    void restart(bool fresh)
    {
        client_.reset();
        forum_.reset();
        SampleForum::Options options;
        options.dataDir = dataDir_;
        options.fresh = fresh;
        startWith(options);
    }

    // The HTML of the posts whose text holds `text`.
    std::vector<std::string> postsWith(const std::string& text)
    {
        return forum_->withDatabase([&](sample::SampleDatabase& db) {
            // instr matches the text anywhere in the stored HTML. Results are in id order so they
            // can be compared as lists.
            SQLite::Statement query(db.connection(), "SELECT html FROM posts WHERE instr(html, ?) > 0 ORDER BY id");
            query.bind(1, text);
            std::vector<std::string> html;
            while (query.executeStep()) {
                html.push_back(query.getColumn(0).getString());
            }
            return html;
        });
    }

    std::string dataDir_;
};

TEST_F(KeptSampleForumTest, WhatWasPostedIsThereAfterARestartUntilItStartsAfresh)
{
    const std::string cookie = sessionCookie(signIn());
    ASSERT_TRUE(forum({ { "cmd", "post_reply" }, { "threadid", "3" }, { "message", "Kept over a restart" } }, cookie)
                    .reply["success"]
                    .boolValue());
    // The forum's own addresses are kept as "{forum}", whatever the port.
    ASSERT_FALSE(postsWith("{forum}/images/harbour.png").empty());
    // A stored post holds "{forum}" in place of the forum's address, and never the current URL
    // itself.
    EXPECT_TRUE(postsWith(forum_->forumURL()).empty());

    restart(false);
    EXPECT_EQ(postsWith("Kept over a restart").size(), 1u);
    // forum.db is the main forum's file in the data folder.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dataDir_) / "forum.db"));

    // A fresh start drops the member's post, but the fixture posts are written again.
    restart(true);
    EXPECT_TRUE(postsWith("Kept over a restart").empty());
    EXPECT_FALSE(postsWith("{forum}/images/harbour.png").empty());
}

TEST_F(KeptSampleForumTest, StartingAfreshDeletesOnlyTheFilesTheForumWrites)
{
    // A forum besides the main one keeps a file of its own from its first use.
    const std::string other = forum_->forumPaths().at(1);
    // The first request to a second forum creates its own database file.
    ASSERT_EQ(post(other + "/colloquo/request.php", { { "cmd", "get_forum" } }).status, 200);
    std::string otherFile = other.substr(1);
    // The path loses its leading slash and turns '/' into '-'; for example, "/a/b" would give the
    // file "a-b.db".
    std::replace(otherFile.begin(), otherFile.end(), '/', '-');
    const std::filesystem::path folder(dataDir_);
    ASSERT_TRUE(std::filesystem::exists(folder / (otherFile + ".db")));
    const std::string cookie = sessionCookie(signIn());
    ASSERT_TRUE(forum({ { "cmd", "post_reply" }, { "threadid", "3" }, { "message", "Gone at a fresh start" } }, cookie)
                    .reply["success"]
                    .boolValue());
    // Someone else's files in the same folder, some named like the forum's.
    const char* foreign[] = { "notes.db", "notes.db.part", "forum.db.bak", "forum-archive.db" };
    for (const char* name : foreign) {
        std::ofstream(folder / name) << "kept: " << name;
    }

    restart(true);
    EXPECT_TRUE(postsWith("Gone at a fresh start").empty());
    EXPECT_FALSE(std::filesystem::exists(folder / (otherFile + ".db")));
    for (const char* name : foreign) {
        std::ifstream in(folder / name);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, std::string("kept: ") + name);
    }
}

TEST_F(KeptSampleForumTest, ARestartOnAnotherPortLeavesWhatMembersWroteAsTheyWroteIt)
{
    const std::string cookie = sessionCookie(signIn());
    const std::string old = forum_->forumURL();
    // A picture of the member's own, and a reply quoting the forum's old
    // addresses: as a picture, as a link, inside another address.
    httplib::MultipartFormDataItems upload { { "cmd", "upload_attachment", "", "" }, { "poststarttime", "1700000000", "", "" },
        { "attachment", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), "mine.png", "image/png" } };
    auto uploaded = client_->Post("/forum/colloquo/request.php", { { "Cookie", cookie } }, upload);
    ASSERT_TRUE(uploaded);
    // A reply that is not JSON gives a null value here, so the id reads as 0 and the later checks
    // fail.
    const std::string attachment = std::to_string(kit::Json::parse(uploaded->body).value_or(kit::Value())["data"]["attachmentid"].int64Value());
    // The old address appears as a picture, as a link, and followed by "x", which is not one of
    // the forum's addresses. The message also contains a literal "{forum}".
    const std::string message = "[img]" + old + "/images/harbour.png[/img]\nSee [url]" + old + "/showthread.php?t=5[/url] and "
        + old + "x, not {forum}.";
    // The same poststarttime as the upload ties the attachment to this reply.
    auto reply = forum({ { "cmd", "post_reply" }, { "threadid", "3" }, { "message", message }, { "poststarttime", "1700000000" } }, cookie);
    ASSERT_TRUE(reply.reply["success"].boolValue()) << kit::Json::write(reply.reply);
    const std::string postID = reply.reply["data"]["postid"].stringValue();
    const std::vector<std::string> stored = postsWith(old + "x");
    ASSERT_EQ(stored.size(), 1u);

    // The forum comes back on another port.
    for (int tries = 0; tries < 10 && forum_->forumURL() == old; ++tries) {
        restart(false);
    }
    const std::string now = forum_->forumURL();
    ASSERT_NE(now, old);

    // The stored text is compared byte for byte with what was stored before the restart.
    EXPECT_EQ(postsWith(old + "x"), stored) << "what the member wrote is never edited";
    const auto shown = forum({ { "cmd", "get_post" }, { "postid", postID } }).reply["data"]["html"].stringValue();
    // The member's old addresses are shown exactly as written, even though they no longer point at
    // the forum.
    for (const std::string& written : { "<img src=\"" + old + "/images/harbour.png\"/>", "<a href=\"" + old + "/showthread.php?t=5\">",
             old + "x, not {forum}." }) {
        EXPECT_NE(shown.find(written), std::string::npos) << written << " in " << shown;
    }
    // The forum's own addresses follow it to the new port, and answer there.
    const std::string picture = now + "/colloquo/attachment.php?id=" + attachment;
    // The attachment's picture, which the forum added itself, is shown at the new address.
    EXPECT_NE(shown.find("<img src=\"" + picture + "\""), std::string::npos) << shown;
    // Takes the first fixture post whose stored HTML holds the placeholder picture address.
    const std::string fixturePost = forum_->withDatabase([](sample::SampleDatabase& db) {
        return db.connection().execAndGet("SELECT id FROM posts WHERE instr(html, '{forum}/images/harbour.png') ORDER BY id LIMIT 1").getString();
    });
    const auto fixture = forum({ { "cmd", "get_post" }, { "postid", fixturePost } }).reply["data"];
    EXPECT_NE(fixture["html"].stringValue().find("src=\"" + now + "/images/harbour.png\""), std::string::npos) << fixture.toJson();
    for (const std::string& address : { picture, now + "/images/harbour.png" }) {
        // Both addresses are fetched relative to the root URL, to show they are served at the new
        // port.
        auto served = client_->Get(address.substr(forum_->rootURL().size()), { { "Cookie", cookie } });
        ASSERT_TRUE(served) << address;
        EXPECT_EQ(served->status, 200) << address;
    }
}

TEST_F(KeptSampleForumTest, AFileKeptWithWholeAddressesHasThemMadeForumAddressesOnceAndMembersTextLeftAlone)
{
    // A member's reply with a picture, and a fixture post a member edited.
    const std::string cookie = sessionCookie(signIn());
    httplib::MultipartFormDataItems upload { { "cmd", "upload_attachment", "", "" }, { "poststarttime", "1700000000", "", "" },
        { "attachment", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), "mine.png", "image/png" } };
    ASSERT_TRUE(client_->Post("/forum/colloquo/request.php", { { "Cookie", cookie } }, upload));
    const std::string old = forum_->forumURL();
    const std::string message = "[img]" + old + "/images/harbour.png[/img] typed {forum} here";
    auto reply = forum({ { "cmd", "post_reply" }, { "threadid", "3" }, { "message", message }, { "poststarttime", "1700000000" } }, cookie);
    ASSERT_TRUE(reply.reply["success"].boolValue());
    const std::string mine = reply.reply["data"]["postid"].stringValue();
    // Stands for a fixture post that a member edited, holding the whole old address instead of the
    // placeholder.
    const std::string edited = "<img src=\"" + old + "/images/lens.png\"/> edited";
    // before holds every post as the current forum would store it: placeholders for the forum's
    // own addresses, and members' text untouched.
    std::vector<std::string> before;
    forum_->withDatabase([&](sample::SampleDatabase& db) {
        auto& c = db.connection();
        SQLite::Statement edit(c, "UPDATE posts SET html = ? WHERE id = (SELECT min(id) FROM posts WHERE instr(html, '{forum}/images/lens.png'))");
        edit.bind(1, edited);
        edit.exec();
        SQLite::Statement all(c, "SELECT html FROM posts ORDER BY id");
        while (all.executeStep())
            before.push_back(all.getColumn(0).getString());
        // As the forum kept it before: every "{forum}" that the forum wrote
        // made whole with the URL of the day, and that URL in the store.
        for (const char* sql : { "UPDATE posts SET html = replace(html, '{forum}', ?1) WHERE id <> ?2",
                 "UPDATE posts SET html = replace(html, '{forum}/colloquo/', ?1 || '/colloquo/') WHERE id = ?2",
                 "UPDATE private_messages SET html = replace(html, '{forum}', ?1)",
                 "UPDATE conversation_messages SET html = replace(html, '{forum}', ?1)",
                 "UPDATE users SET signature = replace(signature, '{forum}', ?1)",
                 "DELETE FROM sample_store WHERE key = 'forum_addresses'",
                 "INSERT INTO sample_store (key, value) VALUES ('forum_url', ?1)" }) {
            SQLite::Statement update(c, sql);
            // ?1 used twice still counts as one parameter, so only the statement with ?2 is also
            // given the member's post id.
            if (update.getBindParameterCount() > 0)
                update.bind(1, old);
            if (update.getBindParameterCount() > 1)
                update.bind(2, mine);
            update.exec();
        }
        return 0;
    });
    ASSERT_FALSE(postsWith(old + "/colloquo/attachment.php").empty());

    // Two restarts show the conversion happens once: the second start must find the same posts and
    // change nothing.
    for (int start = 0; start < 2; ++start) {
        restart(false);
        std::vector<std::string> after;
        forum_->withDatabase([&](sample::SampleDatabase& db) {
            SQLite::Statement all(db.connection(), "SELECT html FROM posts ORDER BY id");
            while (all.executeStep())
                after.push_back(all.getColumn(0).getString());
            EXPECT_EQ(db.connection().execAndGet("SELECT count(*) FROM sample_store WHERE key = 'forum_url'").getInt(), 0);
            // No private message may still hold a whole loopback address after the conversion.
            EXPECT_EQ(db.connection().execAndGet("SELECT count(*) FROM private_messages WHERE instr(html, 'http://127.0.0.1')").getInt(), 0);
            return 0;
        });
        EXPECT_EQ(after, before) << "start " << start;
    }
    EXPECT_EQ(postsWith(edited).size(), 1u);
    // A literal "{forum}" typed by a member is kept as text.
    EXPECT_EQ(postsWith("typed {forum} here").size(), 1u);
}

TEST_F(SampleForumTest, PicturesAreServedAndTheThumbnailProxyScalesOnlyItsOwn)
{
    auto picture = client_->Get("/forum/images/harbour.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(picture->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    const std::string own = forum_->forumURL() + "/images/harbour.png";
    // The proxy is asked to scale the forum's own picture into an 80 by 80 box.
    auto thumb = client_->Get("/forum/colloquo/image.php?w=80&h=80&url=" + own);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->status, 200);
    // Width and height from the IHDR chunk: 320 x 200 fitted into 80 x 80.
    auto be32 = [&](std::size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(thumb->body.data() + at);
        return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    };
    EXPECT_EQ(be32(16), 80);
    // 320 by 200 fitted into 80 by 80 scales by a quarter, giving 80 by 50.
    EXPECT_EQ(be32(20), 50);

    // Each of these must give 404: a picture on another host, a zero width, an oversized width, a
    // missing picture, and malformed parameters to the ad and icon pages.
    for (const std::string& path : {
             std::string("/forum/colloquo/image.php?w=80&h=80&url=http://example.org/images/harbour.png"),
             "/forum/colloquo/image.php?w=0&h=80&url=" + own,
             "/forum/colloquo/image.php?w=99999&h=80&url=" + own,
             std::string("/forum/images/nothing.png"),
             std::string("/forum/colloquo/ad.php?p=zz"),
             std::string("/central/icon.php?id=x"),
         }) {
        auto r = client_->Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
}

TEST_F(SampleForumTest, TheHelpPageEscapesWhatTheClientSent)
{
    auto r = client_->Get("/central/help//?b=0&bs=3.2.0&bv=320&l=en<script>");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // The language parameter appears in the page only in escaped form, and no raw script tag
    // appears anywhere.
    EXPECT_NE(r->body.find("en&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(r->body.find("<script>"), std::string::npos);
}

TEST(PngWriterTest, ChecksumsMatchTheirKnownValues)
{
    const std::string digits = "123456789";
    // 0xCBF43926 is the usual CRC-32 check value for the nine ASCII digits.
    EXPECT_EQ(sample::PngWriter::crc32(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()),
        0xCBF43926u);
    const std::string word = "Wikipedia";
    // The Adler-32 value is the one commonly given for "Wikipedia".
    EXPECT_EQ(sample::PngWriter::adler32(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()),
        0x11E60398u);
}

}
