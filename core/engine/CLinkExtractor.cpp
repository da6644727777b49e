#include "core/engine/CLinkExtractor.h"

#include "core/engine/CTextCleanup.h"
#include "core/engine/CTextTools.h"
#include "core/engine/ParseRule.h"
#include "core/engine/SearchResult.h"
#include "core/engine/UrlInfo.h"
#include "platform/inet/Url.h"

#include <algorithm>
#include <vector>

namespace kestrix {

namespace {

constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

constexpr char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// An address split as RFC 3986 does; absent parts are told apart from empty ones. The
// parts are views into the texts split.
struct UriParts {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

constexpr bool IsSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

UriParts SplitUri(std::string_view text) {
    UriParts parts;
    const std::size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
        parts.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        const std::string_view scheme = text.substr(0, colon);
        const bool valid =
            ((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z')) &&
            std::all_of(scheme.begin(), scheme.end(), IsSchemeChar);
        if (valid) {
            parts.scheme = scheme;
            text = text.substr(colon + 1);
        }
    }
    if (StartsWith(text, "//")) {
        const auto stop =
            std::find_if(text.begin() + 2, text.end(), [](char c) { return c == '/' || c == '?'; });
        const std::size_t end = stop == text.end() ? std::string_view::npos
                                                   : static_cast<std::size_t>(stop - text.begin());
        parts.authority = text.substr(2, end == std::string_view::npos ? end : end - 2);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    const std::size_t question = text.find('?');
    if (question != std::string_view::npos) {
        parts.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    parts.path = text;
    return parts;
}

bool HasDotSegment(std::string_view path) {
    // A dot segment begins with a "." at the start or after a "/"; most paths have a
    // "." only in a file name.
    bool candidate = false;
    for (std::size_t dot = path.find('.'); dot != std::string_view::npos && !candidate;
         dot = path.find('.', dot + 1)) {
        candidate = dot == 0 || path[dot - 1] == '/';
    }
    if (!candidate) {
        return false;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = path.find('/', from);
        const std::string_view segment =
            path.substr(from, slash == std::string_view::npos ? slash : slash - from);
        if (segment == "." || segment == "..") {
            return true;
        }
        if (slash == std::string_view::npos) {
            return false;
        }
        from = slash + 1;
    }
}

std::string RemoveDotSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    const bool absolute = StartsWith(path, "/");
    std::string_view rest = absolute ? path.substr(1) : path;
    bool trailingSlash = false;
    for (;;) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        const bool last = slash == std::string_view::npos;
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
            trailingSlash = last;
        } else {
            segments.push_back(segment);
            trailingSlash = false;
        }
        if (last) {
            break;
        }
        rest = rest.substr(slash + 1);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            result += '/';
        }
        result.append(segments[i]);
    }
    if (trailingSlash && !result.empty() && result.back() != '/') {
        result += '/';
    }
    return result;
}

// Whether a blank stands right before or after some "="; most pieces have none, and
// "=" is far rarer in them than a blank.
bool HasBlankBesideEquals(std::string_view text) {
    for (std::size_t at = text.find('='); at != std::string_view::npos;
         at = text.find('=', at + 1)) {
        if ((at > 0 && text[at - 1] == ' ') || (at + 1 < text.size() && text[at + 1] == ' ')) {
            return true;
        }
    }
    return false;
}

} // namespace

void CLinkExtractor::LowerTagNames(std::string& raw) {
    std::size_t open = raw.find('<');
    while (open != std::string::npos) {
        const std::size_t close = raw.find('>', open + 1);
        if (close == std::string::npos) {
            return;
        }
        std::size_t i = open + 1;
        if (i < close && raw[i] == '/') {
            ++i;
        }
        // Element name, then attribute names; values are skipped over.
        for (; i < close && !IsSpace(raw[i]) && raw[i] != '/'; ++i) {
            raw[i] = Lower(raw[i]);
        }
        while (i < close) {
            while (i < close && (IsSpace(raw[i]) || raw[i] == '/')) {
                ++i;
            }
            for (; i < close && !IsSpace(raw[i]) && raw[i] != '=' && raw[i] != '/'; ++i) {
                raw[i] = Lower(raw[i]);
            }
            while (i < close && IsSpace(raw[i])) {
                ++i;
            }
            if (i >= close || raw[i] != '=') {
                continue;
            }
            ++i;
            while (i < close && IsSpace(raw[i])) {
                ++i;
            }
            if (i < close && (raw[i] == '"' || raw[i] == '\'')) {
                const std::size_t quoteEnd = raw.find(raw[i], i + 1);
                if (quoteEnd == std::string::npos || quoteEnd > close) {
                    break; // the value runs past this tag's end: leave the rest alone
                }
                i = quoteEnd + 1;
            } else {
                while (i < close && !IsSpace(raw[i])) {
                    ++i;
                }
            }
        }
        open = raw.find('<', close + 1);
    }
}

std::optional<std::string> CLinkExtractor::ResolveReference(std::string_view base,
                                                            std::string_view reference) {
    const UriParts b = SplitUri(base);
    if (!b.scheme) {
        return std::nullopt;
    }
    const UriParts r = SplitUri(reference);
    // The target is written out as it is made: scheme, authority, path, query, fragment.
    const UriParts& from = r.scheme ? r : b;
    const std::optional<std::string_view>& authority =
        r.scheme || r.authority ? r.authority : b.authority;
    std::string target;
    target.reserve(base.size() + reference.size() + 4);
    target.append(*from.scheme).append(":");
    if (authority) {
        target.append("//").append(*authority);
    }
    const std::size_t pathStart = target.size();
    std::optional<std::string_view> query = r.query;
    if (r.scheme || r.authority || StartsWith(r.path, "/")) {
        target.append(r.path);
    } else if (r.path.empty()) {
        target.append(b.path);
        if (!r.query) {
            query = b.query;
        }
    } else {
        if (b.authority && b.path.empty()) {
            target.append("/");
        } else {
            const std::size_t slash = b.path.rfind('/');
            if (slash != std::string_view::npos) {
                target.append(b.path.substr(0, slash + 1));
            }
        }
        target.append(r.path);
    }
    if (HasDotSegment(std::string_view(target).substr(pathStart))) {
        const std::string path = RemoveDotSegments(std::string_view(target).substr(pathStart));
        target.resize(pathStart);
        target.append(path);
    }
    if (query) {
        target.append("?").append(*query);
    }
    if (r.fragment) {
        target.append("#").append(*r.fragment);
    }
    return target;
}

std::string CLinkExtractor::PrefixLink(const std::string& href, const _tagUrlInfo& request,
                                       bool fromRoot) {
    std::string base = request.url.empty() ? request.rootUrl : request.url;
    std::size_t cut = base.rfind('/');
    if (cut == std::string::npos) {
        base = request.rootUrl;
        cut = base.rfind('/');
    }
    if (StartsWith(href, "/") || fromRoot) {
        cut = base.size() > 9 ? base.find('/', 9) : std::string::npos;
    }
    if (cut == std::string::npos) {
        if (!base.empty() && base.back() != '/') {
            base += '/';
        }
        return base + href;
    }
    return base.substr(0, cut + 1) + href;
}

std::string CLinkExtractor::GetObjectPart(std::string_view link) {
    const std::optional<inet::Url> url = inet::Url::parse(link);
    return url ? url->pathAndQuery : std::string();
}

bool CLinkExtractor::ExtractLinkParts(const _tagParseRule& rule, const _tagUrlInfo& request,
                                      const std::string& piece, _tagSearchResult& result) {
    std::string raw = piece;
    if (rule.nocase != 0) {
        LowerTagNames(raw);
    }
    if (HasBlankBesideEquals(raw)) {
        CTextTools::ReplaceAll(raw, " =", "=");
        CTextTools::ReplaceAll(raw, "= ", "=");
    }

    std::size_t at = raw.find("href=");
    if (at == std::string::npos) {
        at = raw.find("HREF=");
    }
    if (at == std::string::npos) {
        result.raw = raw;
        return false;
    }
    const std::size_t linkPos = at + 5;
    std::string quote;
    if (linkPos < raw.size() && (raw[linkPos] == '"' || raw[linkPos] == '\'')) {
        quote.assign(1, raw[linkPos]);
    }
    const std::string lowerKey = "href=" + quote;
    const std::string upperKey = "HREF=" + quote;

    // With a prefix of its own, a link from the root loses its slash and takes the
    // prefix; without one it is resolved as it stands, below.
    bool lostSlash = false;
    const bool withRoot = rule.hasAddroot != 0;
    if (withRoot) {
        std::size_t dropped = CTextTools::ReplaceAll(raw, lowerKey + "/", lowerKey);
        if (rule.nocase == 0 && dropped == 0) {
            dropped = CTextTools::ReplaceAll(raw, upperKey + "/", lowerKey);
        }
        lostSlash = dropped > 0;
        CTextTools::ReplaceAll(raw, lowerKey, lowerKey + rule.addroot);
        CTextTools::ReplaceAll(raw, upperKey, upperKey + rule.addroot);
    }

    // The link stays a view into raw while nothing changes it; most links are resolved
    // straight from it.
    std::string_view hrefView;
    std::size_t begin = raw.find(lowerKey);
    std::size_t keySize = lowerKey.size();
    if (begin == std::string::npos) {
        begin = raw.find(upperKey);
        keySize = upperKey.size();
    }
    if (begin != std::string::npos) {
        begin += keySize;
        const char terminator = quote.empty() ? ' ' : quote[0];
        const std::size_t end = std::min(raw.find(terminator, begin), raw.find('>', begin));
        hrefView = std::string_view(raw).substr(begin, end == std::string::npos ? std::string::npos
                                                                                : end - begin);
    }

    std::string text = raw;
    CTextCleanup::StripMarkup(text);
    while (CTextCleanup::DecodeEntitiesOnce(text, true)) {
        if (rule.noxmlremove == 0) {
            CTextCleanup::StripMarkup(text);
        }
    }
    CTextTools::Trim(text);

    std::string normalized;
    if (rule.noxmlreformat == 0 && std::any_of(hrefView.begin(), hrefView.end(), [](char c) {
            return c == '&' || c == '\'' || c == '"' || c == '<' || c == '>';
        })) {
        normalized.assign(hrefView);
        CTextCleanup::NormalizeXmlEntities(normalized, false);
        hrefView = normalized;
    }

    std::string href;
    if (!hrefView.empty()) {
        const bool absolute = StartsWith(hrefView, "http://") || StartsWith(hrefView, "https://") ||
                              StartsWith(hrefView, "ftp://");
        if (!withRoot) {
            const std::string& base = request.url.empty() ? request.rootUrl : request.url;
            if (std::optional<std::string> resolved = ResolveReference(base, hrefView)) {
                href = std::move(*resolved);
            } else if (!absolute) {
                href = PrefixLink(std::string(hrefView), request, false);
            } else {
                href.assign(hrefView);
            }
        } else if (!absolute) {
            href = PrefixLink(std::string(hrefView), request, lostSlash);
        } else {
            href.assign(hrefView);
        }
    }

    result.raw = std::move(raw);
    result.href = std::move(href);
    result.text = std::move(text);
    return true;
}

} // namespace kestrix
