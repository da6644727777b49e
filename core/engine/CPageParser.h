#pragma once

#include "core/engine/CMarkerFinder.h"
#include "core/engine/ParseRule.h"
#include "core/site/CSiteContains.h"
#include "core/site/CSiteParsingElement.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

class CEngineState;
class CRequestBuilder;
class IEngineHost;
struct _tagPageContext;
struct _tagSearchResult;

// Applies the parsing elements of a site definition's `url` to a fetched page: rule
// elements cut pieces between markers, groups assemble one result from consecutive
// pieces, filters test them, and every accepted result goes to the host. Runs on the
// engine's thread.
//
// Markers are searched in the text as it is; without case, ASCII letters are compared
// in lower case, so offsets are those of the page.
class CPageParser {
public:
    CPageParser(CEngineState& state, IEngineHost& host, CRequestBuilder& builder);
    CPageParser(const CPageParser&) = delete;
    CPageParser& operator=(const CPageParser&) = delete;

    // Every parsing element of the context's url on the context's text, then
    // OnPageParsed (also when stopped).
    void ParsePage(_tagPageContext& context);
    // A group, or a rule element applied as often as it cuts a piece, its children
    // working on that piece. The context's text is the same afterwards.
    void ProcessParsingNode(const CSiteParsingElement& element, _tagPageContext& context);
    // Passes over the text, each cutting one record with the group's rules in order.
    int ParseGroup(const CSiteParsingElement& group, _tagPageContext& context);
    // One application of a rule element outside a group; true while it may go on.
    bool ApplyRule(_tagParseRule& rule, _tagPageContext& context, std::string& piece);
    // Cuts the next piece of the context's text and makes it a result field.
    bool ExtractByRule(_tagParseRule& rule, _tagPageContext& context, _tagSearchResult& result,
                       std::string& piece);
    void ApplyRuleReplaces(const _tagParseRule& rule, _tagPageContext& context, std::string& piece);
    void ApplyRemoves(const _tagParseRule& rule, _tagPageContext& context, std::string& piece);
    // The rule's `contains` filters on the result; true when every one passes.
    bool CheckContains(const _tagParseRule& rule, _tagPageContext& context,
                       const _tagSearchResult& result);
    // Links to the site's query itself, one per keyword (and pair of keywords).
    int MakeQueryLinkResult(_tagParseRule& rule, _tagPageContext& context);
    // False for an empty link, one without "://", and one accepted before (without case).
    bool AcceptResultLink(const std::string& link);

    // The result fields of a piece.
    void ExtractLink(_tagParseRule& rule, _tagPageContext& context, _tagSearchResult& result,
                     const std::string& piece);
    void SetLocation(_tagParseRule& rule, _tagPageContext& context, _tagSearchResult& result,
                     std::string piece);
    void SetState(_tagParseRule& rule, _tagPageContext& context, _tagSearchResult& result,
                  std::string piece);
    void SetDescr(_tagParseRule& rule, _tagPageContext& context, _tagSearchResult& result,
                  std::string piece);
    void SetDescrLong(_tagParseRule& rule, _tagPageContext& context, _tagSearchResult& result,
                      std::string piece);
    void SetCompany(_tagParseRule& rule, _tagPageContext& context, _tagSearchResult& result,
                    std::string piece);
    // Queues a followed link as a further page of the request being parsed, unless it
    // was fetched or queued already (exact comparison) or the results are past the cap.
    void AddFollowLink(const std::string& link, const _tagPageContext& context);

private:
    // A parsing element as read once per engine: the definition does not change while
    // pages are parsed, and a page may apply one element hundreds of times.
    struct ReplaceSpec {
        std::string what, with, whatAlias, alias;
    };
    struct RemoveSpec {
        std::string start, end;
        bool incStart = false, incEnd = false;
    };
    struct ContainsSpec {
        std::string what, alias;
        SiteField field = SiteField::text;
        bool noCase = false, required = false;
        int minLength = 0, maxLength = 0;
    };
    struct ReadElement {
        _tagParseRule rule;
        CMarkerFinder start; // the rule's markers as read
        CMarkerFinder end;
        bool isGroup = false;
        bool isRulePart = false; // replace, remove, contains: extracts nothing
        SiteRuleKind kind = SiteRuleKind::other;
        std::vector<CSiteParsingElement> children;
        std::vector<ReplaceSpec> replaces;
        std::vector<RemoveSpec> removes;
        std::vector<ContainsSpec> contains;
    };
    ReadElement& Read(const CSiteParsingElement& element);
    // The element a rule was read from; for a rule of no known element (a copy), an
    // empty one of the rule's kind: no children, filters, replacements or removals.
    const ReadElement& ReadOf(const _tagParseRule& rule);

    // Reports an accepted result while the cap allows; false past it.
    bool Report(_tagPageContext& context, _tagSearchResult& result, _tagParseRule* rule);

    CEngineState& m_state;
    IEngineHost& m_host;
    CRequestBuilder& m_builder;
    std::string m_linkKey; // a link folded for the test of links seen
    std::vector<std::unique_ptr<ReadElement>> m_read;
    ReadElement m_loose;               // for ReadOf a rule of no known element
    ReadElement* m_lastRead = nullptr; // the element asked for last, asked for again next
};

} // namespace kestrix
