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
    const std::string name = CTextTools::LowerAscii(rule.elementName);
    if (name == "rule") {
        return SiteRuleKind::rule;
    }
    if (name == "location") {
        return SiteRuleKind::location;
    }
    if (name == "state") {
        return SiteRuleKind::state;
    }
    if (name == "company") {
        return SiteRuleKind::company;
    }
    if (name == "descr") {
        return SiteRuleKind::descr;
    }
    if (name == "descrl") {
        return SiteRuleKind::descrl;
    }
    return SiteRuleKind::other;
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

// Makes a text known as a scope for as long as pieces and contexts point into it.
class CPageParser::ScopeGuard {
public:
    ScopeGuard(CPageParser& parser, std::string_view text)
        : m_parser(parser) {
        m_parser.m_scopes.push_back(Scope{text, {}, false});
    }
    ~ScopeGuard() { m_parser.m_scopes.pop_back(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    CPageParser& m_parser;
};

CPageParser::CPageParser(CEngineState& state, IEngineHost& host, CRequestBuilder& builder)
    : m_state(state)
    , m_host(host)
    , m_builder(builder) {}

std::string_view CPageParser::Folded(std::string_view text) {
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
        const char* begin = scope->text.data();
        if (text.data() < begin || text.data() + text.size() > begin + scope->text.size()) {
            continue;
        }
        if (!scope->isFolded) {
            scope->folded = CTextTools::LowerAscii(scope->text);
            scope->isFolded = true;
        }
        return std::string_view(scope->folded)
            .substr(static_cast<std::size_t>(text.data() - begin), text.size());
    }
    m_looseFold = CTextTools::LowerAscii(text);
    return m_looseFold;
}

void CPageParser::ParsePage(_tagPageContext& context) {
    if (!m_state.IsStopped()) {
        const ScopeGuard scope(*this, context.text);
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
    const std::string name = element.ElementName();
    if (IsRulePart(name)) {
        return; // walked along with the rules, extracts nothing
    }
    const std::string_view saved = context.text;
    if (element.IsGroup()) {
        ParseGroup(element, context);
    } else {
        _tagParseRule rule(element);
        const std::vector<CSiteParsingElement> children = element.Children();
        std::string piece;
        while (ApplyRule(rule, context, piece) && !m_state.IsStopped()) {
            if (children.empty()) {
                continue;
            }
            const ScopeGuard scope(*this, piece);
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
    const std::string_view search = rule.nocase != 0 ? Folded(context.text) : context.text;
    const std::size_t start = search.find(rule.start);
    if (start == std::string_view::npos) {
        context.text = {};
        return false;
    }
    const std::size_t begin = rule.incstart != 0 ? start : start + rule.start.size();
    const std::size_t endMarker = search.find(rule.end, begin);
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
    switch (KindOf(rule)) {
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
    // Reserved up front: a rule copied by a growing vector would lose its element.
    const std::vector<CSiteParsingElement> children = group.Children();
    std::vector<_tagParseRule> rules;
    rules.reserve(children.size());
    for (const CSiteParsingElement& child : children) {
        if (m_state.IsStopped()) {
            break;
        }
        rules.emplace_back(child);
    }
    while (!context.text.empty() && !m_state.IsStopped()) {
        const std::size_t before = context.text.size();
        _tagSearchResult result;
        _tagParseRule* anchor = nullptr;
        bool complete = true;
        for (_tagParseRule& rule : rules) {
            std::string piece;
            const bool ok = ExtractByRule(rule, context, result, piece);
            if (CTextTools::EqualsNoCase(rule.elementName, "rule")) {
                anchor = &rule;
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
            if (!rules.empty() && !rules.front().start.empty()) {
                const _tagParseRule& first = rules.front();
                const std::string_view search =
                    first.nocase != 0 ? Folded(context.text) : context.text;
                const std::size_t at = search.find(first.start);
                if (at != std::string_view::npos) {
                    next = at + first.start.size();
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
    if (!rule.element) {
        return true;
    }
    for (const CSiteContains& filter : CSiteParsingElement(rule.element).Contains()) {
        std::string what = filter.What();
        const std::string alias = filter.Alias();
        if (!alias.empty()) {
            m_builder.GetAliasValue(alias, what);
        }
        const std::string& original = FieldOf(result, filter.Field());
        std::string field = original;
        if (filter.NoCase()) {
            CTextTools::ToLowerAscii(field);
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
                const bool found = field.find(word) != std::string::npos;
                ok = all ? (ok && found) : (ok || found);
            }
        } else {
            ok = field.find(what) != std::string::npos;
        }
        const std::size_t length = CTextTools::CountCharacters(original);
        const int minLength = filter.MinLength();
        const int maxLength = filter.MaxLength();
        if (minLength != 0) {
            ok = ok && static_cast<long long>(length) > minLength;
        }
        if (maxLength != 0) {
            ok = ok && static_cast<long long>(length) < maxLength;
        }
        if (!filter.Required()) {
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
    if (!rule.element) {
        return;
    }
    const CSiteUrl url(context.urlElement);
    for (const CSiteReplace& replace : CSiteParsingElement(rule.element).Replaces()) {
        std::string what = replace.What();
        const std::string whatAlias = replace.WhatAlias();
        if (!whatAlias.empty()) {
            m_builder.ResolveAlias(url, whatAlias, what);
        }
        std::string with = replace.With();
        const std::string alias = replace.Alias();
        if (!alias.empty()) {
            m_builder.ResolveAlias(url, alias, with);
        }
        CTextTools::ReplaceAll(piece, what, with);
    }
}

void CPageParser::ApplyRemoves(const _tagParseRule& rule, _tagPageContext& /*context*/,
                               std::string& piece) {
    if (!rule.element) {
        return;
    }
    for (const CSiteRemove& remove : CSiteParsingElement(rule.element).Removes()) {
        const std::string start = remove.Start();
        const std::string end = remove.End();
        if (start.empty() || end.empty()) {
            continue;
        }
        const bool incStart = remove.IncStart();
        const bool incEnd = remove.IncEnd();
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
        result.raw = "<a href=\"" + result.href + "\">" + result.text + "</a>";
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
    if (m_state.IsFetchedOrQueued(link)) {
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
    return m_state.AddAcceptedLink(link);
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
