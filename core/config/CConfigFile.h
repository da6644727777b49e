#pragma once

#include "core/config/CConfigFormat.h"

#include <string>
#include <vector>

namespace kestrix {

// The configuration file (Config/kestrix.config.xml), root `config`, children in the
// shipped order: versionInfo, bannerInfo, windowPos, postingDates, searchType, states,
// searchStrings, and searchInfo once a saved search was opened. Lists are kept in file
// order.
class CConfigFile : public CConfigFormat {
public:
    // versionInfo: product name and version of the last deployment.
    static constexpr const char* kVersionInfo = "versionInfo";
    static constexpr const char* kVersion = "version";
    // bannerInfo: an image of the web folder, its background, a tool tip, a link (kUrl).
    static constexpr const char* kBannerInfo = "bannerInfo";
    static constexpr const char* kBgColor = "bgcolor";
    static constexpr const char* kTooltip = "tooltip";
    // windowPos/<window class name>: placement of a window.
    static constexpr const char* kWindowPos = "windowPos";
    static constexpr const char* kMainFrame = "CMainFrame";
    static constexpr const char* kMaximized = "maximized";
    static constexpr const char* kPosLeft = "posLeft";
    static constexpr const char* kPosTop = "posTop";
    static constexpr const char* kPosRight = "posRight";
    static constexpr const char* kPosBottom = "posBottom";
    // postingDates/option and searchType/option: name, value, selected; posting periods
    // may carry descr and create ("0": no control of its own).
    static constexpr const char* kPostingDates = "postingDates";
    static constexpr const char* kSearchType = "searchType";
    static constexpr const char* kOption = "option";
    static constexpr const char* kCreate = "create";
    // states/state: name, abbrev, selected, optional group, create and descr.
    static constexpr const char* kStates = "states";
    static constexpr const char* kState = "state";
    static constexpr const char* kAbbrev = "abbrev";
    static constexpr const char* kGroup = "group";
    // searchStrings (maxCount) / searchString (value, selected), the newest last.
    static constexpr const char* kSearchStrings = "searchStrings";
    static constexpr const char* kSearchString = "searchString";
    static constexpr const char* kMaxCount = "maxCount";
    // searchInfo: the criteria of the last opened results document; read by nothing.
    static constexpr const char* kSearchInfo = "searchInfo";

    static constexpr const char* kProductName = "Kestrix";
    static constexpr const char* kProductVersion = "14.00";
    static constexpr const char* kAllStatesAbbrev = "ALL";
    static constexpr int kDefaultMaxCount = 10;

    // Posting period codes and search types, as the option values hold them.
    static constexpr int kPostedAll = 0;
    static constexpr int kPostedToday = 1;
    static constexpr int kPostedLast7Days = 2;
    static constexpr int kPostedLast30Days = 3;
    static constexpr int kSearchTypeAnd = 0;
    static constexpr int kSearchTypeOr = 1;

    // The history size: searchStrings' maxCount; missing, 0 or not a positive number
    // means 10.
    static int GetMaxSearchStrings(const xml::XmlDocument& document);
    // The remembered search strings in file order (the newest last); none without
    // searchStrings.
    static std::vector<std::string> GetSearchStrings(const xml::XmlDocument& document);
    // Selects the first state whose abbrev is "ALL"; false when there is none.
    static bool SelectAllStates(const xml::XmlDocument& document);
};

} // namespace kestrix
