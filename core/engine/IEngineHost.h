#pragma once

#include <memory>
#include <string>

namespace kestrix {

class IPageReader;
struct _tagPageContext;
struct _tagParseRule;
struct _tagSearchResult;

namespace inet {
class Session;
}

// What the site engine needs from the processor that runs it: the events it fires and
// the services of the search around it. Every call comes on the engine's own thread
// (a search-pool thread); the records handed out are valid during the call only, so a
// listener copies what it keeps.
class IEngineHost {
public:
    virtual ~IEngineHost() = default;

    // A request is about to be fetched.
    virtual void OnReadingUrl(_tagPageContext* /*context*/) {}
    // The first rule element outside a group is about to be applied (once per engine).
    virtual void OnFirstResult(_tagPageContext* /*context*/) {}
    // The parsing of a page is over (also when the engine was stopped).
    virtual void OnPageParsed(_tagPageContext* /*context*/) {}
    // One result; the rule is absent for a group without a `rule` element.
    virtual void OnSearchResultFound(_tagPageContext* /*context*/, _tagSearchResult* /*result*/,
                                     _tagParseRule* /*rule*/) {}
    // A site definition to run: a clone file (its path, empty link and name) or a mapped
    // website (the file that holds it, empty for the site database; its link; the
    // friendly name of the mapping website).
    virtual void OnWebsiteFound(const std::string& /*siteFile*/, const std::string& /*link*/,
                                const std::string& /*friendlyName*/, bool /*mapped*/) {}

    // The search's site-selected test: the categories file lists the link as a
    // selected, not excluded site.
    virtual bool IsSiteSelected(const std::string& link) = 0;

    // A new Internet session for the requests of one website; by default one of the
    // program's HTTP layer.
    virtual std::unique_ptr<inet::Session> OpenSession(const std::string& userAgent);
    // A reader for one page; by default the program's HTTP reader.
    virtual std::unique_ptr<IPageReader> CreateReader();
};

} // namespace kestrix
