#include "tests/resources/WebPageScan.h"

#include "platform/xml/XmlDocument.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kestrix::test {

namespace fs = std::filesystem;

fs::path sourcePath(std::string_view relative) {
    return fs::path(KESTRIX_SOURCE_DIR) / fs::path(relative);
}

fs::path webFolder() {
    return sourcePath("resources/web");
}

fs::path configFolder() {
    return sourcePath("resources/Config");
}

fs::path resultsFixture(std::string_view name) {
    return sourcePath("tests/fixtures/results") / fs::path(name);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string transformText(std::string_view templateName, const std::string& xmlText) {
    xml::XmlDocument stylesheet;
    std::string error;
    const fs::path templatePath = webFolder() / "templates" / fs::path(templateName);
    if (!stylesheet.loadFile(templatePath.string(), &error)) {
        ADD_FAILURE() << templatePath << " does not load: " << error;
        return {};
    }
    xml::XmlDocument input;
    if (!input.loadText(xmlText, &error)) {
        ADD_FAILURE() << "the input does not load: " << error;
        return {};
    }
    std::string output;
    if (!input.transform(stylesheet, output, {}, &error)) {
        ADD_FAILURE() << templateName << " fails: " << error;
        return {};
    }
    return output;
}

std::string transformFile(std::string_view templateName, const fs::path& xmlPath) {
    return transformText(templateName, readFile(xmlPath));
}

std::string homePageInput(const fs::path& config, const fs::path& categories) {
    xml::XmlDocument configDoc;
    xml::XmlDocument categoriesDoc;
    std::string error;
    if (!configDoc.loadFile(config.string(), &error) ||
        !categoriesDoc.loadFile(categories.string(), &error)) {
        ADD_FAILURE() << "the configuration does not load: " << error;
        return {};
    }
    const xml::XmlNode list = categoriesDoc.node().selectSingleNode("//categories").node();
    const xml::XmlNode root = configDoc.node().selectSingleNode("//config").node();
    if (!list || !root) {
        ADD_FAILURE() << "no categories or no config element";
        return {};
    }
    root.appendChild(configDoc.importNode(list, true));
    return configDoc.xml();
}

bool HtmlTag::has(std::string_view wanted) const {
    for (const auto& [key, value] : attrs) {
        if (key == wanted) {
            return true;
        }
    }
    return false;
}

std::string HtmlTag::attr(std::string_view wanted) const {
    for (const auto& [key, value] : attrs) {
        if (key == wanted) {
            return value;
        }
    }
    return {};
}

std::string decodeHtml(std::string_view text) {
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            bool done = false;
            for (const auto& [entity, character] : named) {
                if (text.substr(i, entity.size()) == entity) {
                    out += character;
                    i += entity.size();
                    done = true;
                    break;
                }
            }
            if (!done && text.substr(i, 2) == "&#") {
                const size_t end = text.find(';', i);
                if (end != std::string_view::npos) {
                    const std::string digits(text.substr(i + 2, end - i - 2));
                    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
                    const unsigned long code =
                        std::stoul(hex ? digits.substr(1) : digits, nullptr, hex ? 16 : 10);
                    if (code < 0x80) { // the tests' pages hold ASCII references only
                        out += static_cast<char>(code);
                        i = end + 1;
                        done = true;
                    }
                }
            }
            if (done) {
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

namespace {

bool isNameChar(char c) {
    return c != 0 && std::isspace(static_cast<unsigned char>(c)) == 0 && c != '=' && c != '>' &&
           c != '/' && c != '<' && c != '"' && c != '\'';
}

bool isIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

bool isIdentifierChar(char c) {
    return isIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::vector<HtmlTag> scanTags(const std::string& html) {
    std::vector<HtmlTag> tags;
    const size_t size = html.size();
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        size_t i = at + 1;
        if (i >= size || std::isalpha(static_cast<unsigned char>(html[i])) == 0) {
            continue; // an end tag, a declaration or a plain "<"
        }
        HtmlTag tag;
        tag.offset = at;
        while (i < size && isNameChar(html[i])) {
            tag.name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[i++])));
        }
        for (;;) {
            while (i < size &&
                   (std::isspace(static_cast<unsigned char>(html[i])) != 0 || html[i] == '/')) {
                ++i;
            }
            if (i >= size || html[i] == '>' || !isNameChar(html[i])) {
                break;
            }
            std::string name;
            while (i < size && isNameChar(html[i])) {
                name += html[i++];
            }
            std::string value;
            if (i < size && html[i] == '=') {
                ++i;
                if (i < size && (html[i] == '"' || html[i] == '\'')) {
                    const char quote = html[i++];
                    const size_t close = html.find(quote, i);
                    const size_t stop = close == std::string::npos ? size : close;
                    value = decodeHtml(std::string_view(html).substr(i, stop - i));
                    i = stop + 1;
                } else {
                    while (i < size && isNameChar(html[i])) {
                        value += html[i++];
                    }
                }
            }
            tag.attrs.emplace_back(std::move(name), std::move(value));
        }
        at = i < size ? i : size - 1;
        tags.push_back(std::move(tag));
    }
    return tags;
}

std::vector<std::string> calledNames(std::string_view script) {
    std::vector<std::string> names;
    for (size_t i = 0; i < script.size();) {
        if (!isIdentifierStart(script[i]) ||
            (i > 0 && (isIdentifierChar(script[i - 1]) || script[i - 1] == '.'))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < script.size() && (isIdentifierChar(script[end]) || script[end] == '.')) {
            ++end;
        }
        size_t next = end;
        while (next < script.size() && std::isspace(static_cast<unsigned char>(script[next]))) {
            ++next;
        }
        if (next < script.size() && script[next] == '(') {
            names.emplace_back(script.substr(i, end - i));
        }
        i = end;
    }
    return names;
}

std::set<std::string> definedFunctions(std::string_view script) {
    std::set<std::string> names;
    static constexpr std::string_view keyword = "function";
    for (size_t at = script.find(keyword); at != std::string_view::npos;
         at = script.find(keyword, at + keyword.size())) {
        size_t i = at + keyword.size();
        if ((at > 0 && isIdentifierChar(script[at - 1])) || i >= script.size() ||
            std::isspace(static_cast<unsigned char>(script[i])) == 0) {
            continue;
        }
        while (i < script.size() && std::isspace(static_cast<unsigned char>(script[i]))) {
            ++i;
        }
        size_t end = i;
        while (end < script.size() && isIdentifierChar(script[end])) {
            ++end;
        }
        if (end > i) {
            names.emplace(script.substr(i, end - i));
        }
    }
    return names;
}

HtmlTag tagById(const std::vector<HtmlTag>& tags, std::string_view id) {
    for (const HtmlTag& tag : tags) {
        if (tag.has("id") && tag.attr("id") == id) {
            return tag;
        }
    }
    return {};
}

std::string textAfterTag(const std::string& html, const HtmlTag& tag) {
    if (tag.name.empty()) {
        return {};
    }
    const size_t start = html.find('>', tag.offset);
    if (start == std::string::npos) {
        return {};
    }
    const size_t end = html.find('<', start);
    return decodeHtml(std::string_view(html).substr(start + 1, end - start - 1));
}

size_t countOf(std::string_view text, std::string_view piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string_view::npos;
         at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

bool existsWithExactCase(const fs::path& base, std::string_view relative) {
    fs::path current = base;
    std::string_view rest = relative;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string part(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            current = current.parent_path();
            continue;
        }
        std::error_code ec;
        bool found = false;
        for (const auto& entry : fs::directory_iterator(current, ec)) {
            if (entry.path().filename().string() == part) {
                found = true;
                break;
            }
        }
        if (ec || !found) {
            return false;
        }
        current /= part;
    }
    return true;
}

} // namespace kestrix::test
