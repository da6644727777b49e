#include "platform/inet/Url.h"

#include <gtest/gtest.h>
#include <ostream>

namespace kestrix::inet {
namespace {

struct ParseCase {
    const char* name;
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    bool portWritten;
    const char* pathAndQuery;
    const char* origin;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.text;
}

class UrlParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlParse, SplitsTheAddress) {
    const ParseCase& c = GetParam();
    const auto url = Url::parse(c.text);
    ASSERT_TRUE(url.has_value()) << c.text;
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->portWritten, c.portWritten);
    EXPECT_EQ(url->pathAndQuery, c.pathAndQuery);
    EXPECT_EQ(url->origin(), c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlParse,
    ::testing::Values(
        ParseCase{"Plain", "http://www.example.com/jobs/list.asp?q=sales&p=2#top", "http",
                  "www.example.com", 80, false, "/jobs/list.asp?q=sales&p=2",
                  "http://www.example.com"},
        ParseCase{"SchemeInCapitals", "HTTPS://Example.com", "https", "Example.com", 443, false,
                  "/", "https://Example.com"},
        ParseCase{"PortWritten", "http://localhost:8080/a/b", "http", "localhost", 8080, true,
                  "/a/b", "http://localhost:8080"},
        ParseCase{"QueryWithoutPath", "http://jobs.example.com?q=1", "http", "jobs.example.com", 80,
                  false, "/?q=1", "http://jobs.example.com"},
        ParseCase{"UserInfo", "http://user:secret@host.example.net/x", "http", "host.example.net",
                  80, false, "/x", "http://host.example.net"},
        ParseCase{"Ipv6", "http://[::1]:9000/x", "http", "[::1]", 9000, true, "/x",
                  "http://[::1]:9000"},
        ParseCase{"Ftp", "ftp://files.example.org/pub/a.txt", "ftp", "files.example.org", 21, false,
                  "/pub/a.txt", "ftp://files.example.org"},
        ParseCase{"File", "file:///etc/passwd", "file", "", 0, false, "/etc/passwd", "file://"}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return param.param.name; });

TEST(UrlParse, RefusesWhatIsNotAnAbsoluteAddress) {
    for (const char* text : {"", "www.example.com/jobs", "/relative/path", "next.html",
                             "http//example.com/", "://example.com/", "http://exa mple.com/"}) {
        EXPECT_FALSE(Url::parse(text).has_value()) << text;
    }
}

} // namespace
} // namespace kestrix::inet
