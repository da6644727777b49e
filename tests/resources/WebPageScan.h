#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrix::test {

// Folders of the shipped data in the source tree.
std::filesystem::path sourcePath(std::string_view relative);
std::filesystem::path webFolder();
std::filesystem::path configFolder();
std::filesystem::path resultsFixture(std::string_view name);

std::string readFile(const std::filesystem::path& path);

// Runs the web folder's template `name` (e.g. "results.xsl") on the XML text
// through the program's XML layer. Fails the calling test on any error.
std::string transformText(std::string_view templateName, const std::string& xmlText);
std::string transformFile(std::string_view templateName, const std::filesystem::path& xmlPath);

// The home page's input: the configuration file with the categories file's
// `categories` element appended to its root, as the program builds it.
std::string homePageInput(const std::filesystem::path& config,
                          const std::filesystem::path& categories);

// One start tag of an HTML page as libxslt writes it (double-quoted values).
struct HtmlTag {
    std::string name;                                       // lower case
    std::vector<std::pair<std::string, std::string>> attrs; // values decoded
    size_t offset = 0;                                      // of '<' in the page

    bool has(std::string_view wanted) const;
    std::string attr(std::string_view wanted) const;
};

// Every start tag of the page, in order; character references in attribute
// values are decoded, so a value reads as the browser reads it.
std::vector<HtmlTag> scanTags(const std::string& html);
// Names called in a script text ("a.b(" gives "a.b"), and the functions it defines.
std::vector<std::string> calledNames(std::string_view script);
std::set<std::string> definedFunctions(std::string_view script);
// The tag whose id is exactly `id`, or a tag with an empty name.
HtmlTag tagById(const std::vector<HtmlTag>& tags, std::string_view id);
// The text from the end of the tag with that id up to the next '<'.
std::string textAfterTag(const std::string& html, const HtmlTag& tag);

std::string decodeHtml(std::string_view text);
size_t countOf(std::string_view text, std::string_view piece);

// Whether `relative` (with "/" separators, "." and ".." allowed) names an
// existing entry below `base` with exactly that letter case in every part,
// whatever the file system's own rule on case.
bool existsWithExactCase(const std::filesystem::path& base, std::string_view relative);

} // namespace kestrix::test
