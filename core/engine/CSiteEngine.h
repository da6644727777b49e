#pragma once

#include "core/engine/CEngineState.h"
#include "core/engine/CPageParser.h"
#include "core/engine/CRequestBuilder.h"

#include <cstdint>

namespace kestrix {

class CSiteUrl;
class CSiteWebsite;
class IEngineHost;

namespace inet {
class Session;
}

// Runs one website of one search: each `url` of its definition becomes one or more
// requests, fetched one after another, each page parsed; paging and followed links
// queue further pages; then its maps announce the websites they point at.
//
// One engine serves one website on one thread; only Stop comes from other threads.
class CSiteEngine {
public:
    // The first size of a page buffer; it grows as a page needs.
    static constexpr std::uint32_t kPageBufferSize = 8192;

    explicit CSiteEngine(IEngineHost& host);
    CSiteEngine(const CSiteEngine&) = delete;
    CSiteEngine& operator=(const CSiteEngine&) = delete;

    CEngineState& State() { return m_state; }
    CRequestBuilder& Builder() { return m_builder; }
    CPageParser& Parser() { return m_parser; }

    // The website's urls in order, then its maps. The website is run on a copy of its
    // own, so that the document it comes from is only read (engines on other threads may
    // share it) and the in-memory changes of cloning stay within this run.
    void ProcessWebsite(const CSiteWebsite& website);
    // The requests of one url, with the queue they grow.
    void ProcessUrl(const CSiteUrl& url, inet::Session* session);

    // Ends the run: no further request is fetched, and one in progress is aborted.
    // Any thread.
    void Stop() { m_state.Stop(); }

    // Milliseconds of a monotonic clock, as a 32-bit count that wraps.
    static std::uint32_t TickCount();

private:
    void ProcessHead(const CSiteUrl& url, inet::Session* session, _tagUrlInfo& head,
                     bool noUrlRead);
    void AnnounceMaps(const CSiteWebsite& website);

    IEngineHost& m_host;
    CEngineState m_state;
    CRequestBuilder m_builder;
    CPageParser m_parser;
};

} // namespace kestrix
