#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace kestrix {

class CEngineState;
class CRequestBuilder;
class CSiteParsingElement;
class IEngineHost;
struct _tagPageContext;
struct _tagParseRule;
struct _tagSearchResult;

// Applies the parsing elements of a site definition's `url` to a fetched page: rule
// elements cut pieces between markers, groups assemble one result from consecutive
// pieces, filters test them, and every accepted result goes to the host. Runs on the
// engine's thread.
//
// Markers are searched in the page as it is, or in a copy folded to lower case (ASCII
// only, so offsets agree); each text is folded at most once.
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
    // A text that pieces and contexts point into, with its folded copy once needed.
    struct Scope {
        std::string_view text;
        std::string folded;
        bool isFolded = false;
    };
    class ScopeGuard;

    // The folded form of a view into a known scope (same offsets).
    std::string_view Folded(std::string_view text);
    // Reports an accepted result while the cap allows; false past it.
    bool Report(_tagPageContext& context, _tagSearchResult& result, _tagParseRule* rule);

    CEngineState& m_state;
    IEngineHost& m_host;
    CRequestBuilder& m_builder;
    std::deque<Scope> m_scopes;
    std::string m_looseFold; // for a text from no known scope
};

} // namespace kestrix
