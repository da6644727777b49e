#include "core/engine/CPageParser.h"

#include "core/engine/CEngineState.h"
#include "core/engine/CLinkExtractor.h"
#include "core/engine/CRequestBuilder.h"
#include "core/engine/CTextCleanup.h"
#include "core/engine/CTextTools.h"
#include "core/engine/IEngineHost.h"
#include "core/engine/PageContext.h"
#include "core/engine/ParseRule.h"
#include "core/engine/SearchResult.h"
#include "core/engine/UrlInfo.h"
#include "core/site/CSiteParsingElement.h"
#include "core/site/CSiteUrl.h"
#include "core/site/CSiteWebsite.h"
#include "interfaces/IJobSearchInfo.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kestrix {

namespace {

constexpr const char* kKeywordAlias = "__keyword";

// Children of a rule element that belong to it rather than cut anything.
bool IsRulePart(const std::string& name) {
    return name == "replace" || name == "remove" || name == "contains";
}

SiteRuleKind KindOf(const _tagParseRule& rule) {
    return CSiteParsingElement::KindOfName(rule.elementName);
}

const std::string& FieldOf(const _tagSearchResult& result, SiteField field) {
    switch (field) {
    case SiteField::href:
        return result.href;
    case SiteField::descr:
        return result.descr;
    case SiteField::descrl:
        return result.descrlong;
    case SiteField::location:
        return result.location;
    case SiteField::company:
        return result.company;
    case SiteField::state:
        return result.state;
    case SiteField::text:
        break;
    }
    return result.text;
}

} // namespace

CPageParser::CPageParser(CEngineState& state, IEngineHost& host, CRequestBuilder& builder)
    : m_state(state)
    , m_host(host)
    , m_builder(builder) {}

CPageParser::ReadElement& CPageParser::Read(const CSiteParsingElement& element) {
    if (m_lastRead != nullptr && m_lastRead->rule.element == element.Element()) {
        return *m_lastRead;
    }
    for (const std::unique_ptr<ReadElement>& read : m_read) {
        if (read->rule.element == element.Element()) {
            m_lastRead = read.get();
            return *read;
        }
    }
    auto read = std::make_unique<ReadElement>();
    read->isGroup = element.IsGroup();
    read->isRulePart = IsRulePart(element.ElementName());
    read->rule.Read(element);
    read->kind = KindOf(read->rule);
    read->start = CMarkerFinder(read->rule.start, read->rule.nocase != 0);
    read->end = CMarkerFinder(read->rule.end, read->rule.nocase != 0);
    read->children = element.Children();
    for (const CSiteReplace& replace : element.Replaces()) {
        read->replaces.push_back(
            {replace.What(), replace.With(), replace.WhatAlias(), replace.Alias()});
    }
    for (const CSiteRemove& remove : element.Removes()) {
        read->removes.push_back({remove.Start(), remove.End(), remove.IncStart(), remove.IncEnd()});
    }
    for (const CSiteContains& filter : element.Contains()) {
        read->contains.push_back({filter.What(), filter.Alias(), filter.Field(), filter.NoCase(),
                                  filter.Required(), filter.MinLength(), filter.MaxLength()});
    }
    m_read.push_back(std::move(read));
    m_lastRead = m_read.back().get();
    return *m_lastRead;
}

const CPageParser::ReadElement& CPageParser::ReadOf(const _tagParseRule& rule) {
    // Mostly the rule as read, asked for several times in a row for one piece.
    if (m_lastRead != nullptr && &m_lastRead->rule == &rule) {
        return *m_lastRead;
    }
    if (rule.element) {
        return Read(CSiteParsingElement(rule.element));
    }
    m_loose.kind = KindOf(rule);
    return m_loose;
}

void CPageParser::ParsePage(_tagPageContext& context) {
    if (!m_state.IsStopped()) {
        for (const CSiteParsingElement& element : CSiteUrl(context.urlElement).ParsingElements()) {
            if (m_state.IsStopped()) {
                break;
            }
            ProcessParsingNode(element, context);
        }
    }
    m_host.OnPageParsed(&context);
}

void CPageParser::ProcessParsingNode(const CSiteParsingElement& element, _tagPageContext& context) {
    if (!element.Element() || m_state.IsStopped()) {
        return;
    }
    ReadElement& read = Read(element);
    if (read.isRulePart) {
        return; // walked along with the rules, extracts nothing
    }
    const std::string_view saved = context.text;
    if (read.isGroup) {
        ParseGroup(element, context);
    } else {
        _tagParseRule& rule = read.rule;
        const std::vector<CSiteParsingElement>& children = read.children;
        std::string piece;
        while (ApplyRule(rule, context, piece) && !m_state.IsStopped()) {
            if (children.empty()) {
                continue;
            }
            _tagPageContext inner(context);
            inner.text = piece;
            for (const CSiteParsingElement& child : children) {
                ProcessParsingNode(child, inner);
            }
        }
    }
    context.text = saved;
}

bool CPageParser::Report(_tagPageContext& context, _tagSearchResult& result, _tagParseRule* rule) {
    const std::uint32_t before = m_state.acceptedCount++;
    if (before >= CEngineState::kMaxReportedResults) {
        return false;
    }
    m_host.OnSearchResultFound(&context, &result, rule);
    return true;
}

bool CPageParser::ApplyRule(_tagParseRule& rule, _tagPageContext& context, std::string& piece) {
    if (m_state.firstRule == 0) {
        m_state.firstRule = 1;
        m_host.OnFirstResult(&context);
    }
    if (rule.querylink_result != 0) {
        return MakeQueryLinkResult(rule, context) != 0;
    }
    _tagSearchResult result;
    bool ok = ExtractByRule(rule, context, result, piece);
    if (ok && !result.text.empty() && AcceptResultLink(result.href)) {
        ok = Report(context, result, &rule);
    }
    return ok;
}

bool CPageParser::ExtractByRule(_tagParseRule& rule, _tagPageContext& context,
                                _tagSearchResult& result, std::string& piece) {
    piece.clear();
    if (m_state.IsStopped() || context.text.empty()) {
        return false;
    }
    if (rule.start.empty() || rule.end.empty()) {
        context.text = {};
        return false;
    }
    // The markers as read keep their finders; a rule changed since is searched afresh.
    const ReadElement& read = ReadOf(rule);
    const bool asRead =
        &rule == &read.rule && read.start.Marker() == rule.start && read.end.Marker() == rule.end;
    const CMarkerFinder startFinder =
        asRead ? CMarkerFinder() : CMarkerFinder(rule.start, rule.nocase != 0);
    const CMarkerFinder endFinder =
        asRead ? CMarkerFinder() : CMarkerFinder(rule.end, rule.nocase != 0);
    const CMarkerFinder& findStart = asRead ? read.start : startFinder;
    const CMarkerFinder& findEnd = asRead ? read.end : endFinder;
    const std::size_t start = findStart.Find(context.text);
    if (start == std::string_view::npos) {
        context.text = {};
        return false;
    }
    const std::size_t begin = rule.incstart != 0 ? start : start + rule.start.size();
    const std::size_t endMarker = findEnd.Find(context.text, begin);
    if (endMarker == std::string_view::npos) {
        context.text = {};
        return false;
    }
    const std::size_t end = rule.incend != 0 ? endMarker + rule.end.size() : endMarker;
    piece.assign(context.text.substr(begin, end - begin));
    context.text = context.text.substr(end);
    if (piece.empty()) {
        return false;
    }

    ApplyRuleReplaces(rule, context, piece);
    ApplyRemoves(rule, context, piece);
    switch (read.kind) {
    case SiteRuleKind::location:
        SetLocation(rule, context, result, piece);
        break;
    case SiteRuleKind::state:
        SetState(rule, context, result, piece);
        break;
    case SiteRuleKind::company:
        SetCompany(rule, context, result, piece);
        break;
    case SiteRuleKind::descr:
        SetDescr(rule, context, result, piece);
        break;
    case SiteRuleKind::descrl:
        SetDescrLong(rule, context, result, piece);
        break;
    case SiteRuleKind::rule:
        if (rule.getlink != 0) {
            // A link whose filters fail skips this piece only.
            ExtractLink(rule, context, result, piece);
            return true;
        }
        break;
    case SiteRuleKind::other:
        break;
    }
    return CheckContains(rule, context, result);
}

int CPageParser::ParseGroup(const CSiteParsingElement& group, _tagPageContext& context) {
    std::vector<_tagParseRule*> rules;
    for (const CSiteParsingElement& child : Read(group).children) {
        if (m_state.IsStopped()) {
            break;
        }
        rules.push_back(&Read(child).rule);
    }
    while (!context.text.empty() && !m_state.IsStopped()) {
        const std::size_t before = context.text.size();
        _tagSearchResult result;
        _tagParseRule* anchor = nullptr;
        bool complete = true;
        for (_tagParseRule* rule : rules) {
            std::string piece;
            const bool ok = ExtractByRule(*rule, context, result, piece);
            if (CTextTools::EqualsNoCase(rule->elementName, "rule")) {
                anchor = rule;
            }
            if (!ok) {
                complete = false;
                break;
            }
            if (anchor != nullptr && result.text.empty()) {
                break; // no link, or one its filters refused: nothing to report
            }
        }
        if (complete && !result.text.empty()) {
            if (CTextTools::EqualsNoCase(result.text, "result:") && !result.descr.empty()) {
                result.text = result.descr;
                result.descr.clear();
            }
            if (result.descr == result.text) {
                result.descr.clear();
            }
            if (result.descrlong == result.text) {
                result.descrlong.clear();
            }
            if (AcceptResultLink(result.href)) {
                Report(context, result, anchor);
            }
        }
        if (!context.text.empty() && context.text.size() == before) {
            // The pass cut an empty piece where it began (a start marker that begins
            // with the end marker, say): move past that start marker, or the group
            // would stand still for ever.
            std::size_t next = std::string_view::npos;
            if (!rules.empty() && !rules.front()->start.empty()) {
                const CMarkerFinder& finder = ReadOf(*rules.front()).start;
                const std::size_t at = finder.Find(context.text);
                if (at != std::string_view::npos) {
                    next = at + finder.Marker().size();
                }
            }
            context.text =
                next == std::string_view::npos ? std::string_view() : context.text.substr(next);
        }
    }
    return 0;
}

bool CPageParser::CheckContains(const _tagParseRule& rule, _tagPageContext& context,
                                const _tagSearchResult& result) {
    for (const ContainsSpec& filter : ReadOf(rule).contains) {
        std::string what = filter.what;
        const std::string& alias = filter.alias;
        if (!alias.empty()) {
            m_builder.GetAliasValue(alias, what);
        }
        const std::string& original = FieldOf(result, filter.field);
        // A folded copy only when case is ignored.
        std::string folded;
        std::string_view field = original;
        if (filter.noCase) {
            folded = CTextTools::LowerAscii(original);
            field = folded;
            CTextTools::ToLowerAscii(what);
        }
        bool ok = false;
        if (alias == kKeywordAlias) {
            LONG searchType = 0;
            if (context.criteria != nullptr) {
                context.criteria->GetSearchType(&searchType);
            }
            const bool all = searchType == 0;
            ok = all;
            for (const std::string& word : CTextTools::Split(what, " ")) {
                if (word.empty()) {
                    continue; // two blanks in a row leave no word to look for
                }
                const bool found = field.find(word) != std::string_view::npos;
                ok = all ? (ok && found) : (ok || found);
            }
        } else {
            ok = what.empty() || field.find(what) != std::string_view::npos;
        }
        if (filter.minLength != 0 || filter.maxLength != 0) {
            const auto length = static_cast<long long>(CTextTools::CountCharacters(original));
            if (filter.minLength != 0) {
                ok = ok && length > filter.minLength;
            }
            if (filter.maxLength != 0) {
                ok = ok && length < filter.maxLength;
            }
        }
        if (!filter.required) {
            ok = !ok;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

void CPageParser::ApplyRuleReplaces(const _tagParseRule& rule, _tagPageContext& context,
                                    std::string& piece) {
    const std::vector<ReplaceSpec>& replaces = ReadOf(rule).replaces;
    if (replaces.empty()) {
        return;
    }
    const CSiteUrl url(context.urlElement);
    for (const ReplaceSpec& replace : replaces) {
        std::string what = replace.what;
        if (!replace.whatAlias.empty()) {
            m_builder.ResolveAlias(url, replace.whatAlias, what);
        }
        std::string with = replace.with;
        if (!replace.alias.empty()) {
            m_builder.ResolveAlias(url, replace.alias, with);
        }
        CTextTools::ReplaceAll(piece, what, with);
    }
}

void CPageParser::ApplyRemoves(const _tagParseRule& rule, _tagPageContext& /*context*/,
                               std::string& piece) {
    for (const RemoveSpec& remove : ReadOf(rule).removes) {
        const std::string& start = remove.start;
        const std::string& end = remove.end;
        if (start.empty() || end.empty()) {
            continue;
        }
        const bool incStart = remove.incStart;
        const bool incEnd = remove.incEnd;
        // The text before the last start marker found is unchanged by a cut behind it,
        // so the next search begins just before that marker rather than at the start.
        std::size_t from = 0;
        for (;;) {
            const std::size_t at = piece.find(start, from);
            if (at == std::string::npos) {
                break;
            }
            const std::size_t cutBegin = incStart ? at : at + start.size();
            const std::size_t endAt = piece.find(end, cutBegin + 1);
            if (endAt == std::string::npos) {
                break;
            }
            const std::size_t cutEnd = incEnd ? endAt + end.size() : endAt;
            piece.erase(cutBegin, cutEnd - cutBegin);
            from = at + 1 > start.size() ? at + 1 - start.size() : 0;
        }
    }
}

void CPageParser::ExtractLink(_tagParseRule& rule, _tagPageContext& context,
                              _tagSearchResult& result, const std::string& piece) {
    if (m_state.IsStopped()) {
        return;
    }
    static const _tagUrlInfo kNoRequest;
    const _tagUrlInfo& request = context.request != nullptr ? *context.request : kNoRequest;
    bool ok = true;
    if (CLinkExtractor::ExtractLinkParts(rule, request, piece, result)) {
        if (result.href.find("://") == std::string::npos) {
            return; // not a link that can be reported or followed
        }
        result.raw.clear();
        result.raw.reserve(15 + result.href.size() + result.text.size());
        result.raw.append("<a href=\"").append(result.href).append("\">");
        result.raw.append(result.text).append("</a>");
        ok = CheckContains(rule, context, result);
        if (!ok) {
            result.text.clear();
        }
    }
    if (rule.follow != 0 && ok && !result.href.empty()) {
        CTextTools::ReplaceAll(result.href, "&amp;", "&");
        AddFollowLink(result.href, context);
        result.text.clear(); // a followed link is fetched, never reported
    }
}

void CPageParser::SetLocation(_tagParseRule& /*rule*/, _tagPageContext& /*context*/,
                              _tagSearchResult& result, std::string piece) {
    CTextCleanup::StripMarkup(piece);
    result.location = std::move(piece);
}

void CPageParser::SetState(_tagParseRule& /*rule*/, _tagPageContext& /*context*/,
                           _tagSearchResult& result, std::string piece) {
    CTextCleanup::StripMarkup(piece);
    result.state = std::move(piece);
}

void CPageParser::SetDescr(_tagParseRule& /*rule*/, _tagPageContext& /*context*/,
                           _tagSearchResult& result, std::string piece) {
    CTextCleanup::StripMarkup(piece);
    result.descr = std::move(piece);
}

void CPageParser::SetDescrLong(_tagParseRule& /*rule*/, _tagPageContext& /*context*/,
                               _tagSearchResult& result, std::string piece) {
    CTextCleanup::StripMarkup(piece);
    result.descrlong = std::move(piece);
}

void CPageParser::SetCompany(_tagParseRule& /*rule*/, _tagPageContext& /*context*/,
                             _tagSearchResult& result, std::string piece) {
    CTextCleanup::StripMarkup(piece);
    result.company = std::move(piece);
}

void CPageParser::AddFollowLink(const std::string& link, const _tagPageContext& context) {
    if (m_state.acceptedCount > CEngineState::kMaxReportedResults) {
        return;
    }
    if (m_state.IsFetchedOrQueued(link) || !m_state.TakeFollowedPage()) {
        return;
    }
    auto request = context.request != nullptr ? std::make_unique<_tagUrlInfo>(*context.request)
                                              : std::make_unique<_tagUrlInfo>();
    request->url = link;
    request->query = CLinkExtractor::GetObjectPart(link);
    request->method = kMethodGet;
    m_state.Enqueue(std::move(request));
}

bool CPageParser::AcceptResultLink(const std::string& link) {
    if (link.empty() || link.find("://") == std::string::npos) {
        return false;
    }
    // Folded while copied, in one pass over the link.
    m_linkKey.resize(link.size());
    std::transform(link.begin(), link.end(), m_linkKey.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
    return m_state.AddAcceptedKey(m_linkKey);
}

int CPageParser::MakeQueryLinkResult(_tagParseRule& rule, _tagPageContext& context) {
    const std::optional<CSiteWebsite> website = CSiteUrl(context.urlElement).Website();
    if (!website || context.criteria == nullptr) {
        return 0;
    }
    const std::string name = website->FriendlyName();
    std::string written;
    context.criteria->GetKeyword(&written);
    CTextTools::ReplaceAll(written, " ", "+");
    CTextTools::ReplaceAll(written, "++", "+");
    LONG searchType = 0;
    context.criteria->GetSearchType(&searchType);

    std::vector<std::string> entries{written};
    if (searchType == 1) {
        for (const std::string& word : CTextTools::Split(written, "+")) {
            if (!word.empty()) {
                entries.push_back(word);
            }
        }
    }
    const std::string address = context.request != nullptr ? context.request->url : std::string();
    auto make = [&](const std::string& entry, const std::string& words) {
        _tagSearchResult result;
        result.href = address;
        CTextTools::ReplaceAll(result.href, written, entry);
        result.text = name + " for " + words;
        result.raw = "<a href=\"" + result.href + "\">" + result.text + "</a>";
        return result;
    };
    for (const std::string& entry : entries) {
        std::string words = entry;
        CTextTools::ReplaceAll(words, "+", " ");
        _tagSearchResult result = make(entry, words);
        if (AcceptResultLink(result.href)) {
            Report(context, result, &rule);
        }
    }
    // Pairs of words, as further links; not counted, but never an empty or relative one.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            std::string words = entries[i] + " " + entries[j];
            CTextTools::Trim(words);
            CTextTools::ReplaceAll(words, " ", " and ");
            _tagSearchResult result = make(entries[i] + "+" + entries[j], words);
            if (result.href.empty() || result.href.find("://") == std::string::npos) {
                continue;
            }
            m_host.OnSearchResultFound(&context, &result, &rule);
        }
    }
    return 0;
}

} // namespace kestrix
