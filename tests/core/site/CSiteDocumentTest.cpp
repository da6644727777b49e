#include "core/site/CSiteDocument.h"

#include "core/site/CSiteIndex.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrix {
namespace {

const char* const kSites = R"(<?xml version="1.0" encoding="UTF-8"?>
<kestrixweb>
  <!-- a comment among the definitions -->
  <website link="http://jobs.example/" friendlyname="Jobs Example" cloned="1">
    <url link="http://jobs.example/search" method="get">
      <aliases>
        <alias name="__keyword"><replace what=" " with="+" break="1"/></alias>
        <alias name="__state" newurl="1" delimiter="|">
          <replace what="California" with="CA"/><!-- note -->
          <replace what="Texas" with="TX"/>
        </alias>
      </aliases>
      <parameters>
        <param name="q" alias="__keyword"/>
        <param name="_dummy" separator="_" value="x"><replace what="__dummy=" with=""/></param>
      </parameters>
      <parsing>
        <!-- first -->
        <rule start="&lt;a" end="&lt;/a&gt;" getlink="1">
          <replace what="a" whatalias="__keyword" with="b"/>
          <remove start="&lt;b" end="&gt;"/>
          <contains what="Next" where="text" required="1" nocase="1"/>
          <location start="[" end="]"/>
        </rule>
        <!-- between -->
        <group><rule start="1" end="2"/><company start="3" end="4"/></group>
      </parsing>
      <aliases><alias name="__keyword" delimiter="ignored"/></aliases>
      <parameters><param name="page" paging="1"/></parameters>
      <parsing><descr start="d" end="e"/></parsing>
    </url>
    <url link="http://jobs.example/post" method="POST"/>
    <map link="http://other.example/"/>
    <map link="http://third.example/" file="third.xml"/>
    <map link="http://fourth.example/" file=""/>
  </website>
  <website link="http://jobs.example/" friendlyname="Second with same link"/>
  <holder>
    <website link="http://nested.example/" friendlyname="Nested">
      <website link="http://deeper.example/" friendlyname="Deeper"/>
    </website>
  </holder>
  <website link="http://maponly.example/" friendlyname="Map only" cloned="yes">
    <map link="http://jobs.example/"><url link="not taken"/></map>
  </website>
</kestrixweb>)";

CSiteDocument load() {
    xml::XmlDocument doc;
    EXPECT_TRUE(doc.loadText(kSites));
    return CSiteDocument(doc);
}

std::vector<std::string> names(const std::vector<CSiteWebsite>& websites) {
    std::vector<std::string> result;
    for (const CSiteWebsite& website : websites) {
        result.push_back(website.FriendlyName());
    }
    return result;
}

TEST(CSiteDocument, EnumerationTakesAnyDepthLookupOnlyTheRootsChildren) {
    const CSiteDocument sites = load();
    EXPECT_EQ(names(sites.Websites()),
              (std::vector<std::string>{"Jobs Example", "Second with same link", "Nested", "Deeper",
                                        "Map only"}));

    const auto first = sites.FindWebsite("http://jobs.example/");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->FriendlyName(), "Jobs Example");
    EXPECT_FALSE(sites.FindWebsite("http://nested.example/"));
    EXPECT_FALSE(sites.FindWebsite("http://deeper.example/"));
    EXPECT_FALSE(sites.FindWebsite("HTTP://jobs.example/"));
    EXPECT_FALSE(sites.FindWebsite("http://jobs.example"));
    EXPECT_FALSE(sites.FindWebsite(""));
    EXPECT_TRUE(sites.FindWebsite("http://maponly.example/"));

    EXPECT_TRUE(first->IsCloned());
    EXPECT_FALSE(sites.FindWebsite("http://maponly.example/")->IsCloned());

    xml::XmlDocument empty;
    EXPECT_TRUE(CSiteDocument(empty).Websites().empty());
    EXPECT_FALSE(CSiteDocument(empty).FindWebsite("http://jobs.example/"));
}

// The index answers every lookup as a walk of the document does.
TEST(CSiteIndex, FindsTheWebsitesTheDocumentFinds) {
    const CSiteDocument sites = load();
    const CSiteIndex index(sites);
    for (const char* link :
         {"http://jobs.example/", "http://nested.example/", "http://deeper.example/",
          "HTTP://jobs.example/", "http://jobs.example", "", "http://maponly.example/"}) {
        const auto walked = sites.FindWebsite(link);
        const auto indexed = index.FindWebsite(link);
        ASSERT_EQ(indexed.has_value(), walked.has_value()) << link;
        if (walked) {
            EXPECT_EQ(indexed->Element(), walked->Element()) << link;
        }
    }
    EXPECT_TRUE(index.Document() == sites.Document());
    xml::XmlDocument empty;
    EXPECT_FALSE(CSiteIndex(CSiteDocument(empty)).FindWebsite("http://jobs.example/"));
}

TEST(CSiteDocument, UrlChildrenOfAllContainersComeTogetherInDocumentOrder) {
    const CSiteDocument sites = load();
    const CSiteWebsite website = *sites.FindWebsite("http://jobs.example/");
    const std::vector<CSiteUrl> urls = website.Urls();
    ASSERT_EQ(urls.size(), 2u);
    const CSiteUrl& url = urls[0];
    EXPECT_EQ(url.Link(), "http://jobs.example/search");
    EXPECT_EQ(url.Method(), SiteMethod::get);
    EXPECT_EQ(urls[1].Method(), SiteMethod::post);
    ASSERT_TRUE(url.Website());
    EXPECT_EQ(url.Website()->Link(), "http://jobs.example/");

    const std::vector<CSiteAlias> aliases = url.Aliases();
    ASSERT_EQ(aliases.size(), 3u);
    EXPECT_EQ(aliases[2].Delimiter(), "ignored");
    const auto keyword = url.FindAlias("__keyword");
    ASSERT_TRUE(keyword);
    EXPECT_EQ(keyword->Delimiter(), ""); // the first of that name
    ASSERT_EQ(keyword->Replaces().size(), 1u);
    EXPECT_TRUE(keyword->Replaces()[0].Break());
    EXPECT_FALSE(url.FindAlias("__KEYWORD"));
    const auto state = url.FindAlias("__state");
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->NewUrl());
    EXPECT_EQ(state->Delimiter(), "|");
    ASSERT_EQ(state->Replaces().size(), 2u); // the comment between them is not one
    EXPECT_EQ(state->Replaces()[1].With(), "TX");

    const std::vector<CSiteParam> params = url.Params();
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].Alias(), "__keyword");
    EXPECT_EQ(params[1].Separator(), "_");
    EXPECT_EQ(params[1].Replaces().at(0).What(), "__dummy=");
    EXPECT_EQ(params[1].Replaces().at(0).With(), "");
    EXPECT_TRUE(params[2].Paging());
}

TEST(CSiteDocument, ParsingElementsSkipCommentsAndKeepNesting) {
    const CSiteDocument sites = load();
    const CSiteUrl url = sites.FindWebsite("http://jobs.example/")->Urls().at(0);
    const std::vector<CSiteParsingElement> parsing = url.ParsingElements();
    ASSERT_EQ(parsing.size(), 3u);
    EXPECT_EQ(parsing[0].Kind(), SiteRuleKind::rule);
    EXPECT_TRUE(parsing[1].IsGroup());
    EXPECT_EQ(parsing[2].Kind(), SiteRuleKind::descr);

    const CSiteParsingElement& rule = parsing[0];
    EXPECT_EQ(rule.Start(), "<a");
    EXPECT_EQ(rule.End(), "</a>");
    ASSERT_EQ(rule.Replaces().size(), 1u);
    EXPECT_EQ(rule.Replaces()[0].WhatAlias(), "__keyword");
    ASSERT_EQ(rule.Removes().size(), 1u);
    EXPECT_TRUE(rule.Removes()[0].IsActive());
    ASSERT_EQ(rule.Contains().size(), 1u);
    EXPECT_TRUE(rule.Contains()[0].Required());
    EXPECT_TRUE(rule.Contains()[0].NoCase());
    // Every child element is walked, the filters and edits included.
    std::vector<std::string> childNames;
    for (const CSiteParsingElement& child : rule.Children()) {
        childNames.push_back(child.ElementName());
    }
    EXPECT_EQ(childNames, (std::vector<std::string>{"replace", "remove", "contains", "location"}));

    const std::vector<CSiteParsingElement> group = parsing[1].Children();
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[1].Kind(), SiteRuleKind::company);
}

TEST(CSiteDocument, MapsDefaultToTheUserSiteFileAndTakeNoChildren) {
    const CSiteDocument sites = load();
    const std::vector<CSiteMap> maps = sites.FindWebsite("http://jobs.example/")->Maps();
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(maps[0].Link(), "http://other.example/");
    EXPECT_EQ(maps[0].File(), "searchconfig.xml");
    EXPECT_EQ(maps[1].File(), "third.xml");
    EXPECT_EQ(maps[2].File(), "searchconfig.xml");
    ASSERT_TRUE(maps[0].Website());
    EXPECT_EQ(maps[0].Website()->FriendlyName(), "Jobs Example");

    const CSiteWebsite mapOnly = *sites.FindWebsite("http://maponly.example/");
    EXPECT_TRUE(mapOnly.Urls().empty()); // the url inside the map is not the website's
    EXPECT_EQ(mapOnly.Maps().size(), 1u);
}

} // namespace
} // namespace kestrix
