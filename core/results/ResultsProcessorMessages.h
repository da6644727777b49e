#pragma once

#include "platform/win/WinTypes.h"

// Thread messages of the results thread. Each carries its record as the
// message's payload, which the results thread frees; wParam carries the
// number of the search the message belongs to, so that what an older search
// sends late is dropped.
namespace kestrix {

// One result: a _tagSiteMessage with copies of the result and the rule.
inline constexpr win::UINT kResultsMsgResultFound = 0x1101;
// The first rule of a site is about to run: a _tagSiteMessage (site details).
inline constexpr win::UINT kResultsMsgFirstResult = 0x1102;
// A search started: its criteria (new results document).
inline constexpr win::UINT kResultsMsgSearchStarted = 0x1103;
// A page of a site was parsed: a _tagSiteMessage (site processed).
inline constexpr win::UINT kResultsMsgPageParsed = 0x1104;
// The search finished: no payload.
inline constexpr win::UINT kResultsMsgSearchFinished = 0x1105;
// Save and render a document other than the results document (one opened
// from a file), so that only this thread writes the results files. wParam
// unused.
inline constexpr win::UINT kResultsMsgRenderDocument = 0x1106;
// The document exists: join its listeners. No payload; wParam unused.
inline constexpr win::UINT kResultsMsgAppStarted = 0x4D0;

// Timer of the results thread's hidden window: the results of a stopped
// search are complete.
inline constexpr win::UINT kResultsTimerStopped = 4100;
inline constexpr win::UINT kResultsTimerStoppedPeriodMs = 250;

} // namespace kestrix
