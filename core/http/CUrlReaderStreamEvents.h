#pragma once

#include "core/base/CNotifierEventsBase.h"

namespace kestrix {

class CUrlReaderStream;

// Events of an HTTP reader, fired on the reading thread; the reader is the
// first argument. Only OnReadProgress is ever sent.
class CUrlReaderStreamEvents : public CNotifierEventsBase {
public:
    // Kept for its place; never fired.
    virtual void OnReadStarted(CUrlReaderStream* /*reader*/, long /*length*/) {}
    // Bytes read so far and the length known so far.
    virtual void OnReadProgress(CUrlReaderStream* /*reader*/, long /*bytesRead*/, long /*length*/) {
    }
    // Kept for its place; never fired.
    virtual void OnReadFinished(CUrlReaderStream* /*reader*/, long /*bytesRead*/, long /*length*/) {
    }
};

} // namespace kestrix
