/*
 * Unit tests for the form body encoder, with no network involved. They cover percent escaping and
 * url-encoded bodies joined in order. They check multipart bodies with a fixed default boundary
 * that is replaced when any part would contain it, and escaping that stops names and file names
 * from breaking the part headers. Reading files from disk and choosing a content type from a file
 * name are covered too. bytesOf turns text into the byte type that file parts carry.
 */
#include "kit/net/FormBody.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using kit::FormBody;
using kit::FormFile;

kit::Bytes bytesOf(std::string_view text)
{
    return kit::Bytes(text.begin(), text.end());
}

TEST(FormBody, EscapingKeepsOnlyAsciiLettersDigitsAndThreeMarks)
{
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // Only ASCII letters, digits and the marks - . _ pass unchanged. Everything else, tilde and
    // space included, becomes % plus two uppercase hex digits per byte, and empty input stays
    // empty.
    const Case cases[] = {
        { "AZaz09-._", "AZaz09-._" },
        { "a b", "a%20b" },
        { "~", "%7E" },
        { ":/?#[]@!$ &'()*+,;=\"<>%{}|\\^`", "%3A%2F%3F%23%5B%5D%40%21%24%20%26%27%28%29%2A%2B%2C%3B%3D%22%3C%3E%25%7B%7D%7C%5C%5E%60" },
        { "\xC3\xA9\xE2\x82\xAC", "%C3%A9%E2%82%AC" },
        { "\n\t", "%0A%09" },
        { "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormBody::escape(c.in), c.out) << c.in;
    }
}

TEST(FormBody, UrlEncodedBodyJoinsThePairsInOrderWithNothingAfterTheLast)
{
    auto body = FormBody::urlEncoded({ { "cmd", "get_thread" }, { "title", "a&b=c" }, { "empty", "" } });
    EXPECT_EQ(body.contentType(), "application/x-www-form-urlencoded; charset=utf-8");
    // An empty value still writes its name and equals sign, and no & follows the last pair; no
    // pairs at all gives an empty body.
    EXPECT_EQ(body.bytes(), "cmd=get_thread&title=a%26b%3Dc&empty=");
    EXPECT_EQ(FormBody::urlEncoded({}).bytes(), "");
}

TEST(FormBody, MultipartBodyHasTheBoundaryHeadersAndLineBreaksAsTheServerExpects)
{
    // The explicit length of 9 keeps the NUL byte in the data.
    FormFile file { "attachment", "photo.jpg", "image/jpeg", bytesOf(std::string_view("JPEG\0DATA", 9)), {} };
    auto body = FormBody::multipart({ { "cmd", "upload_attachment" }, { "poststarttime", "123" } }, { file });
    EXPECT_EQ(body.contentType(), "multipart/form-data; charset=utf-8; boundary=0xKhTmLbOuNdArY");
    // Each part's content ends with CR LF before the next boundary line; only the file part gets
    // filename and Content-Type lines.
    const std::string expected = std::string("--0xKhTmLbOuNdArY\r\n"
                                             "Content-Disposition: form-data; name=\"cmd\"\r\n\r\n"
                                             "upload_attachment"
                                             "\r\n--0xKhTmLbOuNdArY\r\n"
                                             "Content-Disposition: form-data; name=\"poststarttime\"\r\n\r\n"
                                             "123"
                                             "\r\n--0xKhTmLbOuNdArY\r\n"
                                             "Content-Disposition: form-data; name=\"attachment\"; filename=\"photo.jpg\"\r\n"
                                             "Content-Type: image/jpeg\r\n\r\n")
        + std::string("JPEG\0DATA", 9) + "\r\n--0xKhTmLbOuNdArY--\r\n";
    EXPECT_EQ(body.bytes(), expected);
}

TEST(FormBody, APartThatContainsTheBoundaryGetsAnotherBoundaryNamedInTheHeader)
{
    FormFile file { "attachment", "a.bin", "application/octet-stream", bytesOf("xx--0xKhTmLbOuNdArY--xx"), {} };
    auto body = FormBody::multipart({ { "cmd", "upload" } }, { file });
    // The file bytes contain the default boundary, so another one is chosen and named in the
    // content type.
    ASSERT_NE(body.boundary(), FormBody::kBoundary);
    EXPECT_EQ(body.contentType(), "multipart/form-data; charset=utf-8; boundary=" + body.boundary());
    // Opening line, one separator and the closing line: nothing else.
    std::size_t count = 0;
    for (auto pos = body.bytes().find(body.boundary()); pos != std::string::npos;
         pos = body.bytes().find(body.boundary(), pos + 1)) {
        ++count;
    }
    // The chosen boundary occurs three times: opening, between the two parts, and closing, and
    // never inside the data.
    EXPECT_EQ(count, 3u);

    // A field value containing the default boundary also forces a change, even alongside an empty
    // file part.
    auto byValue = FormBody::multipart({ { "message", "see 0xKhTmLbOuNdArY" } }, { FormFile { "f", "f", "", {}, {} } });
    EXPECT_NE(byValue.boundary(), FormBody::kBoundary);
}

TEST(FormBody, QuotesAndLineBreaksInPartNamesCannotForgeHeaders)
{
    FormFile file { "file", "evil\"\r\nContent-Type: text/html.jpg", "image/jpeg\r\nX-Injected: 1", bytesOf("x"), {} };
    auto body = FormBody::multipart({ { "na\"me", "v" } }, { file });
    // Quotes are percent-escaped in names, and CR and LF are escaped too in file names, so the
    // quoted value cannot end early or start a new header line.
    EXPECT_NE(body.bytes().find("name=\"na%22me\""), std::string::npos);
    EXPECT_NE(body.bytes().find("filename=\"evil%22%0D%0AContent-Type: text/html.jpg\""), std::string::npos);
    // In the content type the line break is removed rather than escaped, so the injected text
    // stays on the Content-Type line.
    EXPECT_NE(body.bytes().find("Content-Type: image/jpegX-Injected: 1\r\n"), std::string::npos);
    EXPECT_EQ(body.bytes().find("\r\nX-Injected"), std::string::npos);
}

TEST(FormBody, EncodeReadsFilesGivenByPathAndReportsOnesThatCannotBeRead)
{
    const auto dir = std::filesystem::temp_directory_path() / ("formbody-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "pic.png";
    {
        std::ofstream out(path, std::ios::binary);
        out << "PNGDATA";
    }
    // Only a path is given, so the file name comes from the path's last component and the content
    // type from its extension.
    FormFile byPath { "attachment", "", "", {}, path };
    auto body = FormBody::encode({ { "cmd", "upload" } }, { byPath });
    ASSERT_TRUE(body);
    EXPECT_NE(body->bytes().find("filename=\"pic.png\"\r\nContent-Type: image/png\r\n\r\nPNGDATA"), std::string::npos);

    std::string error;
    FormFile missing { "attachment", "", "", {}, dir / "missing.jpg" };
    // An unreadable file makes encode return nothing, and the error text names the file.
    EXPECT_FALSE(FormBody::encode({}, { missing }, &error));
    EXPECT_NE(error.find("missing.jpg"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(FormBody, ContentTypeFollowsTheFileNamesExtension)
{
    // The extension match ignores case.
    EXPECT_EQ(FormFile::contentTypeForFileName("a.JPG"), "image/jpeg");
    EXPECT_EQ(FormFile::contentTypeForFileName("a.jpeg"), "image/jpeg");
    EXPECT_EQ(FormFile::contentTypeForFileName("a.png"), "image/png");
    EXPECT_EQ(FormFile::contentTypeForFileName("a.gif"), "image/gif");
    // Only the last extension counts, and an unknown extension or none at all falls back to
    // application/octet-stream.
    EXPECT_EQ(FormFile::contentTypeForFileName("a.tar.gz"), "application/octet-stream");
    EXPECT_EQ(FormFile::contentTypeForFileName("noext"), "application/octet-stream");
}

}
