// Links of the web folder: every picture, script and style sheet that a page
// names must exist with exactly that letter case (the folder is read on a
// case-sensitive file system), and a page links nowhere else but to web
// addresses and the program's pseudo-links.

#include "platform/xml/XmlDocument.h"
#include "tests/resources/WebPageScan.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <set>

namespace kestrix::test {
namespace {

namespace fs = std::filesystem;

// Follows the src and href values of the web folder on three levels: in the stylesheet sources, in
// the static pages and in pages rendered from fixtures or shipped files. A value is first sorted
// into web address, pseudo-link or relative path, and only the last is looked up on disk with its
// exact letter case. The sources cover branches that no fixture reaches, while the rendered pages
// cover values that exist only after the transformation. Further tests compare the functions that
// handlers call with those the scripts define, and check a fixed list of file names.
bool isPseudoLink(std::string_view value) {
    return value == "doShowCategories" || value == "doShowStates" || value == "doprint";
}

bool isWebAddress(std::string_view value) {
    return value.starts_with("http://") || value.starts_with("https://");
}

// Generated pages live in <web>/results, so their relative links start there.
fs::path pagesBase() {
    // A link such as "../images/edit/newitem.gif" therefore leads to the images folder directly
    // under the web folder.
    return webFolder() / "results";
}

const char* const kTemplates[] = {"default.xsl", "logo.xsl", "results.xsl", "saveResults.xsl",
                                  "newcategory.xsl"};

TEST(WebFolderLinks, TemplateSourcesNameExistingFilesWithTheirExactCase) {
    for (const char* name : kTemplates) {
        SCOPED_TRACE(name);
        xml::XmlDocument stylesheet;
        std::string error;
        ASSERT_TRUE(stylesheet.loadFile((webFolder() / "templates" / name).string(), &error))
            << error;
        // Takes elements of any name that have at least one of the two attributes, so pictures,
        // scripts, style sheets and anchors all go through one loop.
        const xml::XPathResult elements = stylesheet.node().selectNodes("//*[@src or @href]");
        ASSERT_FALSE(elements.failed());
        for (const xml::XmlNode& element : elements.nodes()) {
            for (const char* attr : {"src", "href"}) {
                if (!element.hasAttribute(attr)) {
                    continue;
                }
                const std::string value = element.attribute(attr);
                SCOPED_TRACE(std::string(attr) + "=\"" + value + "\"");
                // In "../images/logo/{@file}" only "../images/logo/" is known before the
                // transformation, and that folder is checked. A value that begins with the brace
                // leaves nothing fixed, so it is left to the tests of rendered pages.
                if (const size_t brace = value.find('{'); brace != std::string::npos) {
                    // A value template: the fixed folder in front must exist, or the
                    // value is a web address or a whole expression.
                    const std::string fixed = value.substr(0, brace);
                    if (!fixed.empty()) {
                        EXPECT_TRUE(existsWithExactCase(pagesBase(), fixed));
                    }
                } else if (isWebAddress(value)) {
                    // Fixed web addresses lead to a host that never resolves.
                    EXPECT_TRUE(value.starts_with("http://kestrix.invalid/") ||
                                value.starts_with("https://kestrix.invalid/"));
                } else if (!isPseudoLink(value)) {
                    EXPECT_TRUE(existsWithExactCase(pagesBase(), value));
                }
            }
        }
    }
}

TEST(WebFolderLinks, StaticPagesNameExistingFilesWithTheirExactCase) {
    for (const char* page : {"results/default.html", "pages/license.html"}) {
        SCOPED_TRACE(page);
        // Links of a static page are resolved from the folder of that page, which is "pages" for
        // the licence and not the results folder.
        const fs::path path = webFolder() / page;
        const std::string html = readFile(path);
        ASSERT_FALSE(html.empty());
        for (const HtmlTag& tag : scanTags(html)) {
            for (const char* attr : {"src", "href"}) {
                const std::string value = tag.attr(attr);
                // Pseudo-links get no exception here, so one in a static page would be looked up
                // as a file and fail.
                if (tag.has(attr) && !isWebAddress(value)) {
                    EXPECT_TRUE(existsWithExactCase(path.parent_path(), value)) << value;
                }
            }
        }
    }
}

// One combination of a stylesheet and its input, which the parameterised tests below render.
struct RenderedPage {
    const char* stylesheet;
    const char* input; // a results fixture, or "home" / "config" for the shipped files
};

// GoogleTest finds this function through the namespace of the type and uses it to describe a
// parameter in its messages. Without it the struct would be printed as raw bytes.
void PrintTo(const RenderedPage& page, std::ostream* out) {
    *out << page.stylesheet << " on " << page.input;
}

// Test names may hold only letters, digits and underscores, so the dots are replaced:
// "results.xsl" with "results.xml" becomes "results_xsl_results_xml". The names must also stay
// unique, which means that no pair may be listed twice.
std::string pageName(const testing::TestParamInfo<RenderedPage>& info) {
    std::string name = std::string(info.param.stylesheet) + "_" + info.param.input;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// The two special words are tested first, because whatever remains is taken as the name of a
// results fixture. A fixture called "home" or "config" could therefore not be reached.
std::string render(const RenderedPage& page) {
    const std::string input = page.input;
    if (input == "home") {
        // The home page needs the configuration and the categories in one input, so this case
        // transforms a text and not a file.
        return transformText(page.stylesheet,
                             homePageInput(configFolder() / "kestrix.config.xml",
                                           configFolder() / "kestrix.categories.xml"));
    }
    if (input == "config") {
        return transformFile(page.stylesheet, configFolder() / "kestrix.config.xml");
    }
    return transformFile(page.stylesheet, resultsFixture(input));
}

// Names of the functions that the page scripts define.
std::set<std::string> scriptFunctions(const std::string& pageHtml) {
    // Starts with the functions written into the page itself and adds those of the two script
    // files. A name defined in both places stays in the set once.
    std::set<std::string> names = definedFunctions(pageHtml);
    for (const char* script : {"js/browser.js", "js/results.js"}) {
        names.merge(definedFunctions(readFile(webFolder() / script)));
    }
    return names;
}

// Needs no members: each test renders its parameter anew, so the tests can run alone and in any
// order.
class RenderedPageLinks : public testing::TestWithParam<RenderedPage> {};

TEST_P(RenderedPageLinks, LinkOnlyToExistingFilesWebAddressesAndPseudoLinks) {
    const std::string html = render(GetParam());
    ASSERT_FALSE(html.empty());
    for (const HtmlTag& tag : scanTags(html)) {
        for (const char* attr : {"src", "href"}) {
            if (!tag.has(attr)) {
                continue;
            }
            const std::string value = tag.attr(attr);
            SCOPED_TRACE("<" + tag.name + " " + attr + "=\"" + value + "\">");
            // Whatever is neither a web address nor a pseudo-link must be a file. An empty value
            // or a "javascript:" address gets no exemption and goes to the lookup too.
            if (!isWebAddress(value) && !isPseudoLink(value)) {
                EXPECT_TRUE(existsWithExactCase(pagesBase(), value));
            }
        }
    }
}

TEST_P(RenderedPageLinks, HandlersCallOnlyFunctionsThePageScriptsDefine) {
    const std::string html = render(GetParam());
    // The set is built from this very page, so an exported page passes through its inline
    // functions. The two script files are added for all pages, whether or not a page loads them.
    const std::set<std::string> defined = scriptFunctions(html);
    for (const HtmlTag& tag : scanTags(html)) {
        for (const auto& [name, value] : tag.attrs) {
            // Event handlers are recognised by the prefix "on" of the attribute name, such as
            // onclick, so new kinds of event are covered without a change here.
            if (!name.starts_with("on")) {
                continue;
            }
            for (const std::string& function : calledNames(value)) {
                EXPECT_TRUE(defined.contains(function))
                    << name << "=\"" << value << "\" calls " << function;
            }
        }
    }
}

TEST_P(RenderedPageLinks, DeclareNoUtf16Charset) {
    const std::string html = render(GetParam());
    ASSERT_FALSE(html.empty());
    // A charset declaration that differs from the real encoding of the text would make a browser
    // misread the page. The search is for this exact spelling.
    EXPECT_EQ(html.find("charset=UTF-16"), std::string::npos);
}

// Each row runs all three tests above. results.xsl is listed with a full and an empty document,
// because the two take different branches of the stylesheet.
INSTANTIATE_TEST_SUITE_P(Templates, RenderedPageLinks,
                         testing::Values(RenderedPage{"results.xsl", "results.xml"},
                                         RenderedPage{"results.xsl", "results_empty.xml"},
                                         RenderedPage{"saveResults.xsl", "results.xml"},
                                         RenderedPage{"newcategory.xsl", "categories.xml"},
                                         RenderedPage{"default.xsl", "home"},
                                         RenderedPage{"logo.xsl", "config"}),
                         pageName);

// The functions that other pages and the program's own inserted markup call
// (site rows added by the wizard, result links of the live page).
TEST(WebFolderScripts, DefineTheFunctionsThatPagesAndTheProgramCall) {
    // The empty page adds no functions, so what is found here comes from the two script files
    // alone.
    const std::set<std::string> defined = scriptFunctions("");
    for (const char* function :
         {"getElement", "getStyleObject", "changeObjectDisplay", "expandCategory",
          "collapseCategory", "expandCollapseCategory", "expandCollapseCategorySite",
          "expandCollapseSearch", "openByRoot", "selectUnselectCategorySite", "checkSite",
          "uncheckSite", "notifyCheckedChanged", "updateTitle", "changeCursor",
          "changeElementCursor", "changeElementIDCursor"}) {
        EXPECT_TRUE(defined.contains(function)) << function;
    }
    // The quoted text must stand in results.js as it is, since the site page sets that variable in
    // an inline script whose text begins the same way.
    EXPECT_NE(readFile(webFolder() / "js/results.js").find("\"g_checkdSitesCount=\""),
              std::string::npos);
}

// The names under which the program reads the shipped files.
TEST(WebFolderLinks, ShippedFilesCarryTheNamesTheirReadersUse) {
    // These names are written out in full, so renaming a file fails here even if no page links to
    // it.
    static const char* const kWebFiles[] = {"templates/default.xsl",
                                            "templates/logo.xsl",
                                            "templates/results.xsl",
                                            "templates/saveResults.xsl",
                                            "templates/newcategory.xsl",
                                            "results/default.html",
                                            "pages/license.html",
                                            "js/results.js",
                                            "js/browser.js",
                                            "styles/styles.css",
                                            "images/bullets/minus.gif",
                                            "images/bullets/plus.gif",
                                            "images/bullets/check.gif",
                                            "images/bullets/checkno.gif",
                                            "images/edit/infoone16x16.gif",
                                            "images/edit/attention.gif",
                                            "images/edit/newitem.gif"};
    for (const char* name : kWebFiles) {
        EXPECT_TRUE(existsWithExactCase(webFolder(), name)) << name;
    }
    // Steps through 10, 20, 30, 40, 50 and 60, both ends included, which makes six pictures.
    for (int step = 10; step <= 60; step += 10) {
        const std::string name = "images/Paragraphs/" + std::to_string(step) + ".png";
        EXPECT_TRUE(existsWithExactCase(webFolder(), name)) << name;
    }
    // The configuration files live in another folder, so they are looked up apart from the web
    // files.
    for (const char* name :
         {"kestrix.config.xml", "kestrix.categories.xml", "newsitetemplate.xml"}) {
        EXPECT_TRUE(existsWithExactCase(configFolder(), name)) << name;
    }
}

} // namespace
} // namespace kestrix::test
