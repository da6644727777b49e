/*
 * Checks the string functions that complete, shorten and resolve web addresses. The tests are
 * mostly tables of input and expected output, and each failure prints the input that caused it. No
 * network is used, so the hosts in the tables need not exist.
 */
#include "core/http/UrlTools.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

TEST(NormalizeRootUrl, AppendsASlashAndAsksForAScheme) {
    struct Case {
        std::string text;
        std::string normalized;
        bool answer;
    };
    const Case cases[] = {
        {"", "", false},
        {"http://www.example.com", "http://www.example.com/", true},
        {"http://www.example.com/", "http://www.example.com/", true},
        {"https://jobs.example.org/listing", "https://jobs.example.org/listing/", true},
        // A prefix of links keeps its path and port.
        {"http://localhost:8080/a/b", "http://localhost:8080/a/b/", true},
        {"www.example.com", "www.example.com/", false},
        {"/", "/", false},
    };
    for (const Case& c : cases) {
        // The function edits its argument in place, so it works on a copy and the table entry
        // stays intact for the failure message.
        std::string text = c.text;
        EXPECT_EQ(NormalizeRootUrl(text), c.answer) << c.text;
        EXPECT_EQ(text, c.normalized) << c.text;
    }
}

TEST(GetRootUrl, KeepsSchemeHostAndPortOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://www.example.com/jobs/list.asp?q=nurse", "http://www.example.com/"},
        {"http://www.example.com", "http://www.example.com/"},
        {"http://www.example.com/", "http://www.example.com/"},
        {"https://jobs.example.org:8443/a.b/c", "https://jobs.example.org:8443/"},
        {"http://127.0.0.1:5000/page", "http://127.0.0.1:5000/"},
        // Hosts without a dot and addresses without a path.
        {"http://localhost:8080/a/b", "http://localhost:8080/"},
        {"http://intranet/x.y/z", "http://intranet/"},
        {"http://www.example.com?q=1", "http://www.example.com/"},
        {"HTTP://WWW.Example.COM/Path", "HTTP://WWW.Example.COM/"},
        // Not an address with a scheme: cut after the first "/" past a ".".
        {"www.example.com/jobs/x", "www.example.com/"},
        {"localhost", "localhost/"},
        {"", "/"},
    };
    for (const auto& [url, root] : cases) {
        EXPECT_EQ(GetRootUrl(url), root) << url;
    }
}

TEST(ResolveUrl, MakesReferencesAbsoluteAgainstTheirAddress) {
    // The reference resolution examples of the URI standard (RFC 3986, 5.4).
    const std::string base = "http://a/b/c/d;p?q";
    // Dot segments are resolved against the directory of the base, "/b/c/", after its last segment
    // "d;p" is dropped. So "../g" removes "c" and gives "/b/g", while "../../../g" has one step
    // too many, which is ignored at the root and gives "/g". An empty reference and "#s" keep the
    // query of the base; "?y" replaces it.
    const std::pair<std::string, std::string> cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/../y", "http://a/b/c/y"},
    };
    for (const auto& [reference, target] : cases) {
        EXPECT_EQ(ResolveUrl(base, reference), target) << reference;
    }
}

// A relative reference keeps the scheme, host and port of the base. One that starts with "//"
// keeps just the scheme, so port 8080 is dropped, and one with its own scheme ignores the base,
// though its dot segments are still removed.
TEST(ResolveUrl, KeepsPortsAndSchemesOfRedirects) {
    const std::string base = "http://127.0.0.1:8080/search/list?page=2";
    EXPECT_EQ(ResolveUrl(base, "next?page=3"), "http://127.0.0.1:8080/search/next?page=3");
    EXPECT_EQ(ResolveUrl(base, "/login"), "http://127.0.0.1:8080/login");
    EXPECT_EQ(ResolveUrl(base, "//cdn.example.com/x"), "http://cdn.example.com/x");
    EXPECT_EQ(ResolveUrl(base, "https://secure.example.com/a/../b"),
              "https://secure.example.com/b");
    EXPECT_EQ(ResolveUrl(base, "file:///etc/passwd"), "file:///etc/passwd");
    // The base has no path here, so a slash has to be put between host and reference.
    EXPECT_EQ(ResolveUrl("http://www.example.com", "jobs"), "http://www.example.com/jobs");
}

} // namespace
} // namespace kestrix
