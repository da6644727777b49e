#include "core/engine/CLinkExtractor.h"

#include "core/engine/ParseRule.h"
#include "core/engine/SearchResult.h"
#include "core/engine/UrlInfo.h"
#include "core/http/UrlTools.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

constexpr const char* kPage = "http://host.example/search/list.asp?x=1";

struct LinkCase {
    const char* name;
    const char* piece;
    const char* addroot;
    int nocase;
    int noxmlremove;
    const char* expectedHref;
    const char* expectedText;
};

_tagParseRule MakeRule(const LinkCase& c) {
    _tagParseRule rule;
    rule.getlink = 1;
    rule.nocase = c.nocase;
    rule.noxmlremove = c.noxmlremove;
    rule.addroot = c.addroot;
    rule.hasAddroot = rule.addroot.empty() ? 0 : 1;
    return rule;
}

TEST(ExtractLinkParts, LinksAndTextsFromPieces) {
    const LinkCase cases[] = {
        {"upper-case anchor from the root", "<A HREF=\"/jobs/1.html\">Nurse</A>", "", 1, 0,
         "http://host.example/jobs/1.html", "Nurse"},
        {"addroot prefixes and nothing more", "<A HREF=\"/jobs/1.html\">Nurse</A>",
         "http://host.example/", 1, 0, "http://host.example/jobs/1.html", "Nurse"},
        {"unquoted link ends at a blank", "<a href=jobs/2.html class=\"x\">Nurse</a>", "", 1, 0,
         "http://host.example/search/jobs/2.html", "Nurse"},
        {"unquoted link ends at the tag's end", "<a href=/jobs/4.html>Four</a>", "", 1, 0,
         "http://host.example/jobs/4.html", "Four"},
        {"apostrophes and an escaped ampersand", "<a href='job.asp?id=1&amp;s=2'>Job</a>", "", 1, 0,
         "http://host.example/search/job.asp?id=1&amp;s=2", "Job"},
        {"blanks around the equal sign", "<a href = \"x.html\">X</a>", "", 1, 0,
         "http://host.example/search/x.html", "X"},
        {"doubly escaped ampersand in the text", "<a href=\"/x\">Tom &amp;amp; Jerry</a>", "", 1, 0,
         "http://host.example/x", "Tom & Jerry"},
        {"escaped bold tags are stripped", "<a href=\"/x\">&lt;b&gt;Nurse&lt;/b&gt;</a>", "", 1, 0,
         "http://host.example/x", "Nurse"},
        {"escaped bold tags kept with noxmlremove", "<a href=\"/x\">&lt;b&gt;Nurse&lt;/b&gt;</a>",
         "", 1, 1, "http://host.example/x", "<b>Nurse</b>"},
        {"non-breaking spaces and blanks trimmed", "<a href=\"/x\">&nbsp;Head Nurse </a>", "", 1, 0,
         "http://host.example/x", "Head Nurse"},
        {"case-sensitive upper HREF with addroot", "<A HREF=\"/j/1\">One</A>", "http://h.example/",
         0, 0, "http://h.example/j/1", "One"},
        {"absolute link kept", "<a href=\"https://other.example/a\">A</a>", "", 1, 0,
         "https://other.example/a", "A"},
        // A path's case survives: only tag and attribute names are lower-cased.
        {"path keeps its case", "<A HREF=\"/Jobs/ABC.html?Id=X\">Job</A>", "", 1, 0,
         "http://host.example/Jobs/ABC.html?Id=X", "Job"},
        // Resolved as a browser resolves them.
        {"query only", "<a href=\"?p=2\">Next</a>", "", 1, 0,
         "http://host.example/search/list.asp?p=2", "Next"},
        {"network path", "<a href=\"//cdn.example/x\">X</a>", "", 1, 0, "http://cdn.example/x",
         "X"},
        {"dot segments", "<a href=\"../up.html\">Up</a>", "", 1, 0, "http://host.example/up.html",
         "Up"},
        {"other scheme stays as it is", "<a href=\"javascript:go(1)\">Go</a>", "", 1, 0,
         "javascript:go(1)", "Go"},
        {"quote in the link is written as an entity", "<a href=\"/a'b\">Q</a>", "", 1, 0,
         "http://host.example/a&apos;b", "Q"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        _tagUrlInfo request;
        request.url = kPage;
        request.rootUrl = "http://host.example/";
        _tagSearchResult result;
        ASSERT_TRUE(CLinkExtractor::ExtractLinkParts(MakeRule(c), request, c.piece, result));
        EXPECT_EQ(result.href, c.expectedHref);
        EXPECT_EQ(result.text, c.expectedText);
    }
}

TEST(ExtractLinkParts, UpperCaseTagIsLowerCasedWithoutCase) {
    _tagParseRule rule;
    rule.nocase = 1;
    _tagUrlInfo request;
    request.url = kPage;
    _tagSearchResult result;
    ASSERT_TRUE(CLinkExtractor::ExtractLinkParts(
        rule, request, "<A HREF=\"/Jobs/1.html\" CLASS=Big>Nurse</A>", result));
    EXPECT_EQ(result.raw, "<a href=\"/Jobs/1.html\" class=Big>Nurse</a>");
}

TEST(ExtractLinkParts, PieceWithoutHrefGivesNoLink) {
    _tagParseRule rule;
    _tagUrlInfo request;
    request.url = kPage;
    _tagSearchResult result;
    EXPECT_FALSE(CLinkExtractor::ExtractLinkParts(rule, request, "<b>no link</b>", result));
    EXPECT_TRUE(result.href.empty());
    EXPECT_TRUE(result.text.empty());
    // With case, an upper-case "Href=" is not a link either.
    rule.nocase = 0;
    EXPECT_FALSE(CLinkExtractor::ExtractLinkParts(rule, request, "<a Href=\"/x\">x</a>", result));
}

TEST(ExtractLinkParts, LinkWithoutBaseStaysRelative) {
    _tagParseRule rule;
    _tagUrlInfo request; // nothing fetched: no address, no root
    _tagSearchResult result;
    ASSERT_TRUE(CLinkExtractor::ExtractLinkParts(rule, request, "<a href=\"/x\">x</a>", result));
    EXPECT_EQ(result.href.find("://"), std::string::npos);
}

// A link from the root goes after the root of the request's address: the same root the
// reader gives that address once fetched.
TEST(PrefixLink, ALinkFromTheRootTakesTheRootOfTheRequestsAddress) {
    const struct {
        const char* address;
        const char* link;
        const char* expected;
    } cases[] = {
        {"http://host.example:8080/search/list.asp?p=1", "jobs/1.html",
         "http://host.example:8080/jobs/1.html"},
        {"https://host.example/a/b/c", "x.html", "https://host.example/x.html"},
        {"http://127.0.0.1:5000/s", "y", "http://127.0.0.1:5000/y"},
        {"http://host.example?q=a/b", "z", "http://host.example/z"},
        {"http://host.example", "j", "http://host.example/j"},
        {"http://a/b/c", "k", "http://a/k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        _tagUrlInfo request;
        request.url = c.address;
        request.rootUrl = GetRootUrl(c.address);
        EXPECT_EQ(CLinkExtractor::PrefixLink(c.link, request, true), c.expected);
        EXPECT_EQ(request.rootUrl + c.link, c.expected);
    }
}

struct ResolveCase {
    const char* base;
    const char* reference;
    const char* expected;
};

TEST(ResolveReference, FollowsTheStandardAlgorithm) {
    const ResolveCase cases[] = {
        {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
        {"http://a/b/c/d;p?q", "/g", "http://a/g"},
        {"http://a/b/c/d;p?q", "//g", "http://g"},
        {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
        {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
        {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
        {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
        {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
        {"http://a/b/c/d;p?q", "..", "http://a/b/"},
        {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
        {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
        {"http://a", "g", "http://a/g"},
        {"http://host.example/list?back=/a/b", "jobs/3.html", "http://host.example/jobs/3.html"},
    };
    for (const ResolveCase& c : cases) {
        const auto resolved = CLinkExtractor::ResolveReference(c.base, c.reference);
        ASSERT_TRUE(resolved.has_value()) << c.reference;
        EXPECT_EQ(*resolved, c.expected) << c.base << " + " << c.reference;
    }
    EXPECT_FALSE(CLinkExtractor::ResolveReference("no-scheme/x", "g").has_value());
}

TEST(GetObjectPart, EverythingAfterTheHost) {
    EXPECT_EQ(CLinkExtractor::GetObjectPart("http://h.example:8080/a/b?c=1"), "/a/b?c=1");
    EXPECT_EQ(CLinkExtractor::GetObjectPart("http://h.example"), "/");
    EXPECT_EQ(CLinkExtractor::GetObjectPart("not an address"), "");
}

} // namespace
} // namespace kestrix
