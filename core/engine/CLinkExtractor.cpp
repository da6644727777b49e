#include "core/engine/CLinkExtractor.h"

#include "core/engine/CTextCleanup.h"
#include "core/engine/CTextTools.h"
#include "core/engine/ParseRule.h"
#include "core/engine/SearchResult.h"
#include "core/engine/UrlInfo.h"
#include "platform/inet/Url.h"

#include <algorithm>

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
    return inet::Url::resolve(base, reference);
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
        return base.empty() ? href : inet::Url::rootOf(base) + href;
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
