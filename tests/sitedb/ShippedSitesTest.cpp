// Each shipped site definition run by the engine on a saved page of its board: the
// requests it builds for sample criteria and the offers its rules cut.

#include "tests/sitedb/SiteRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kRss = "application/rss+xml; charset=utf-8";
constexpr const char* kJson = "application/json";

// The fields of one result, for comparing whole offers at once.
struct Offer {
    std::string text, href, company, location, state, descr, descrlong;
    bool operator==(const Offer&) const = default;
};

void PrintTo(const Offer& o, std::ostream* os) {
    *os << "{text \"" << o.text << "\", href \"" << o.href << "\", company \"" << o.company
        << "\", location \"" << o.location << "\", state \"" << o.state << "\", descr \"" << o.descr
        << "\", descrlong \"" << o.descrlong << "\"}";
}

std::vector<Offer> Offers(const SiteRun& run) {
    std::vector<Offer> offers;
    for (const SiteRun::Result& r : run.results) {
        const _tagSearchResult& s = r.result;
        offers.push_back({s.text, s.href, s.company, s.location, s.state, s.descr, s.descrlong});
    }
    return offers;
}

// ---------------------------------------------------------------- Information Technology

TEST(HackerNewsJobs, TitleLinesMatchingAnyWordAndTheNextPage) {
    SearchCriteria criteria("engineer designer", 1);
    SiteRun run(criteria);
    run.Serve("https://news.ycombinator.com/jobs", "hackernews_jobs.html", kHtml);
    run.Serve("https://news.ycombinator.com/jobs?next=39575002", "hackernews_jobs_more.html",
              kHtml);
    run.Run("https://news.ycombinator.com/jobs");

    // The listing is filtered here: no request per word, and the "More" link is followed.
    EXPECT_THAT(run.requests, ElementsAre("GET https://news.ycombinator.com/jobs",
                                          "GET https://news.ycombinator.com/jobs?next=39575002"));
    EXPECT_THAT(
        run.Texts(),
        ElementsAre("Lumenbase (YC W23) Is Hiring a Senior Backend Engineer (Rust)",
                    "Tallyfold (YC S21) is hiring a founding product designer in NYC",
                    "Orbitra (YC S22) is hiring engineers & SREs to scale satellite data pipelines",
                    "Quillpad (YC S20) Is Hiring a Staff Software Engineer"));
    // Outside links keep their case; the board's own posts are made absolute.
    EXPECT_THAT(
        run.Hrefs(),
        ElementsAre(
            "https://www.ycombinator.com/companies/lumenbase/jobs/"
            "Qm7xTb2-senior-backend-engineer-rust",
            "https://news.ycombinator.com/item?id=39579988",
            "https://news.ycombinator.com/item?id=39577410",
            "https://www.ycombinator.com/companies/quillpad/jobs/Hn3KpL9-staff-software-engineer"));
    EXPECT_EQ(run.firstResults, 1);
}

TEST(HackerNewsJobs, AllWordsMustBeInTheTitle) {
    SearchCriteria criteria("backend engineer", 0);
    SiteRun run(criteria);
    run.Serve("https://news.ycombinator.com/jobs", "hackernews_jobs.html", kHtml);
    run.Run("https://news.ycombinator.com/jobs");
    EXPECT_THAT(run.Texts(),
                ElementsAre("Lumenbase (YC W23) Is Hiring a Senior Backend Engineer (Rust)"));
}

TEST(PythonJobBoard, TheFeedFilteredByTheWordsWithThePlaceOfEachOffer) {
    SearchCriteria criteria("developer engineer", 1);
    SiteRun run(criteria);
    run.Serve("https://www.python.org/jobs/feed/rss/", "python_jobs.rss", kRss);
    run.Run("https://www.python.org/jobs/");

    // The feed is filtered here: one request, whatever the words.
    EXPECT_THAT(run.requests, ElementsAre("GET https://www.python.org/jobs/feed/rss/"));
    EXPECT_THAT(
        Offers(run),
        ElementsAre(Offer{"Senior Python Developer, Acme Analytics",
                          "https://www.python.org/jobs/7912/", "", "Remote, Anywhere", "", "", ""},
                    Offer{"Machine Learning Engineer, Fjordline Robotics AS",
                          "https://www.python.org/jobs/7909/", "", "Oslo, Oslo, Norway", "", "",
                          ""},
                    Offer{"Django Developer (Python), Pinewood Learning",
                          "https://www.python.org/jobs/7904/", "", "Austin, TX, USA", "", "", ""}));
}

TEST(PythonJobBoard, AllWordsSkipAnOfferAndKeepTheNextOnesInStep) {
    SearchCriteria criteria("python developer", 0);
    SiteRun run(criteria);
    run.Serve("https://www.python.org/jobs/feed/rss/", "python_jobs.rss", kRss);
    run.Run("https://www.python.org/jobs/");
    EXPECT_THAT(run.Hrefs(), ElementsAre("https://www.python.org/jobs/7912/",
                                         "https://www.python.org/jobs/7904/"));
    ASSERT_EQ(run.results.size(), 2u);
    EXPECT_EQ(run.results[1].result.location, "Austin, TX, USA");
}

TEST(WordPressJobs, TheSearchFeedIsAskedByGetAndCut) {
    SearchCriteria criteria("theme developer", 0);
    SiteRun run(criteria);
    const std::string base =
        "https://jobs.wordpress.net/?post_type=job&s=theme+developer&feed=rss2";
    run.Serve(base + "&paged=1", "wordpress_jobs.rss", kRss);
    run.Run("https://jobs.wordpress.net/");

    EXPECT_THAT(run.requests, ElementsAre("GET " + base + "&paged=1", "GET " + base + "&paged=2"));
    // The entities WordPress writes are decoded; the feed has no category of its own.
    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"Senior WordPress Theme Developer",
                  "https://jobs.wordpress.net/job/senior-wordpress-theme-developer-3/", "", "", "",
                  "",
                  "We build block themes for publishers and need an experienced theme developer "
                  "who knows the site editor inside out [\xE2\x80\xA6]"},
            Offer{"Plugin & Theme Developer \xE2\x80\x93 WooCommerce",
                  "https://jobs.wordpress.net/job/plugin-theme-developer-woocommerce/", "", "", "",
                  "",
                  "Our agency\xE2\x80\x99s shop clients need custom WooCommerce extensions &amp; a "
                  "theme developer for the storefronts [\xE2\x80\xA6]"}));
}

TEST(WordPressJobs, AnyWordAsksOneSearchPerWord) {
    SearchCriteria criteria("theme developer", 1);
    SiteRun run(criteria);
    run.Serve("https://jobs.wordpress.net/?post_type=job&s=theme+developer&feed=rss2&paged=1",
              "wordpress_jobs.rss", kRss);
    run.Run("https://jobs.wordpress.net/");
    ASSERT_GE(run.requests.size(), 3u);
    EXPECT_EQ(run.requests[1],
              "GET https://jobs.wordpress.net/?post_type=job&s=theme&feed=rss2&paged=1");
    EXPECT_EQ(run.requests[2],
              "GET https://jobs.wordpress.net/?post_type=job&s=developer&feed=rss2&paged=1");
}

TEST(BerlinStartupJobsEngineering, PositionAndCompanyFromTheFeedTitle) {
    SearchCriteria criteria("engineer developer", 1);
    SiteRun run(criteria);
    run.Serve("https://berlinstartupjobs.com/engineering/feed/", "berlinstartupjobs.rss", kRss);
    run.Run("https://berlinstartupjobs.com/engineering/");

    EXPECT_THAT(run.requests, ElementsAre("GET https://berlinstartupjobs.com/engineering/feed/"));
    EXPECT_THAT(Offers(run),
                ElementsAre(Offer{"Senior Backend Developer \xE2\x80\x93 Go &amp; Kubernetes",
                                  "https://berlinstartupjobs.com/engineering/"
                                  "senior-backend-developer-golang-m-f-d-datatroniq/",
                                  "DATATRONiQ", "", "", "", ""},
                            Offer{"Frontend Engineer (React)",
                                  "https://berlinstartupjobs.com/engineering/"
                                  "frontend-engineer-react-nordlicht-health/",
                                  "Nordlicht Health", "", "", "", ""}));
}

TEST(WeWorkRemotelyTechnology, EachCategoryAsksItsOwnFeed) {
    struct Case {
        const char* link;
        const char* feed;
    };
    const Case cases[] = {
        {"https://weworkremotely.com/categories/remote-back-end-programming-jobs",
         "https://weworkremotely.com/categories/remote-back-end-programming-jobs.rss"},
        {"https://weworkremotely.com/categories/remote-devops-sysadmin-jobs",
         "https://weworkremotely.com/categories/remote-devops-sysadmin-jobs.rss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        SearchCriteria criteria("content writer", 1);
        SiteRun run(criteria);
        run.Serve(c.feed, "wwr_sales_marketing.rss", kRss);
        run.Run(c.link);
        EXPECT_THAT(run.requests, ElementsAre(std::string("GET ") + c.feed));
        EXPECT_THAT(run.Texts(), ElementsAre("Content Marketing Writer"));
    }
}

// ---------------------------------------------------------------- Health Care

TEST(NhsJobs, ResultCardsWithEmployerPlacesAndSalary) {
    SearchCriteria criteria("nurse", 0);
    SiteRun run(criteria);
    run.Serve("https://www.jobs.nhs.uk/candidate/search/results?keyword=nurse&page=1",
              "nhs_jobs.html", kHtml);
    run.Run("https://www.jobs.nhs.uk/");

    EXPECT_THAT(
        run.requests,
        ElementsAre("GET https://www.jobs.nhs.uk/candidate/search/results?keyword=nurse&page=1",
                    "GET https://www.jobs.nhs.uk/candidate/search/results?keyword=nurse&page=2"));
    // The link comes before the title marker and the text is indented on lines of its own.
    EXPECT_THAT(Offers(run),
                ElementsAre(Offer{"Staff Nurse - Emergency Department",
                                  "https://www.jobs.nhs.uk/candidate/jobadvert/"
                                  "C9364-26-0187?keyword=nurse&amp;language=en",
                                  "Leeds Teaching Hospitals NHS Trust", "Leeds LS9 7TF", "",
                                  "\xC2\xA3"
                                  "31,049 to \xC2\xA3"
                                  "37,796 a year",
                                  ""},
                            Offer{"Community Staff Nurse",
                                  "https://www.jobs.nhs.uk/candidate/jobadvert/"
                                  "C9277-26-0442?keyword=nurse&amp;language=en",
                                  "Cardiff and Vale University Health Board",
                                  "Cardiff CF14 4XW, Penarth CF64 2XX", "",
                                  "\xC2\xA3"
                                  "31,049 to \xC2\xA3"
                                  "37,796 a year pro rata",
                                  ""},
                            Offer{"Registered Mental Health Nurse (RMN)",
                                  "https://www.jobs.nhs.uk/candidate/jobadvert/"
                                  "C9118-26-0093?keyword=nurse&amp;language=en",
                                  "Oxleas NHS Foundation Trust", "Dartford DA2 7WG", "",
                                  "\xC2\xA3"
                                  "38,682 to \xC2\xA3"
                                  "46,580 a year inc. HCAS",
                                  ""}));
}

TEST(TheMuseHealthcare, NameBeforeLinkBecomesTheTextOfSpacedJson) {
    SearchCriteria criteria("nurse", 0);
    SiteRun run(criteria);
    const std::string base = "https://www.themuse.com/api/public/jobs?category=Healthcare&page=";
    run.Serve(base + "0", "themuse_healthcare.json", kJson);
    run.Run("https://www.themuse.com/api/public/jobs?category=Healthcare");

    // The pages count from 0; page 1 answers nothing new, which ends the paging.
    EXPECT_THAT(run.requests, ElementsAre("GET " + base + "0", "GET " + base + "1"));
    // The offer without the word in its name is skipped, and the next one still reads
    // its own name, places and employer.
    EXPECT_THAT(
        Offers(run),
        ElementsAre(Offer{"Registered Nurse - Cardiovascular ICU",
                          "https://www.themuse.com/jobs/memorialhermann/"
                          "registered-nurse-cardiovascular-icu-4b1d9e",
                          "Memorial Hermann", "Houston, TX", "", "", ""},
                    Offer{"Nurse Manager, Oncology",
                          "https://www.themuse.com/jobs/providence/nurse-manager-oncology-c3e2f8",
                          "Providence", "Flexible / Remote; Portland, OR", "", "", ""}));
}

// ---------------------------------------------------------------- Finance and Accounting

TEST(TheMuseAccountingAndFinance, TheApisOwnCategoryNameAndCompactJson) {
    SearchCriteria criteria("accountant analyst", 1);
    SiteRun run(criteria);
    const std::string first =
        "https://www.themuse.com/api/public/jobs?category=Accounting%20and%20Finance&page=0";
    run.Serve(first, "themuse_accounting_finance.json", kJson);
    run.Run("https://www.themuse.com/api/public/jobs?category=Accounting%20and%20Finance");

    ASSERT_FALSE(run.requests.empty());
    EXPECT_EQ(run.requests[0], "GET " + first);
    // The same rules read the compact form; escaped names are decoded, and a job that
    // names no place has none.
    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"Senior Accountant",
                  "https://www.themuse.com/jobs/wayfair/senior-accountant-9d02c1", "Wayfair",
                  "Boston, MA", "", "", ""},
            Offer{"Financial Analyst \xE2\x80\x93 FP&A",
                  "https://www.themuse.com/jobs/societegenerale/financial-analyst-fpa-5c11e0",
                  "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale", "New York, NY", "", "", ""},
            Offer{"Staff Accountant",
                  "https://www.themuse.com/jobs/bathbodyworks/staff-accountant-06fd3a",
                  "Bath & Body Works", "", "", "", ""}));
}

TEST(TheMuseCategories, EachEntryAsksItsOwnCategory) {
    const char* const categories[] = {"Science%20and%20Engineering", "Education"};
    for (const std::string category : categories) {
        SCOPED_TRACE(category);
        SearchCriteria criteria("nurse", 0);
        SiteRun run(criteria);
        const std::string link = "https://www.themuse.com/api/public/jobs?category=" + category;
        run.Serve(link + "&page=0", "themuse_healthcare.json", kJson);
        run.Run(link);
        ASSERT_FALSE(run.requests.empty());
        EXPECT_EQ(run.requests[0], "GET " + link + "&page=0");
        EXPECT_EQ(run.results.size(), 2u);
    }
}

// ---------------------------------------------------------------- Sales and Marketing

TEST(WeWorkRemotelySalesAndMarketing, CompanyAndPositionFromTheFeedTitle) {
    SearchCriteria criteria("marketing", 0);
    SiteRun run(criteria);
    run.Serve("https://weworkremotely.com/categories/remote-sales-and-marketing-jobs.rss",
              "wwr_sales_marketing.rss", kRss);
    run.Run("https://weworkremotely.com/categories/remote-sales-and-marketing-jobs");

    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"Senior Growth Marketing Manager",
                  "https://weworkremotely.com/remote-jobs/"
                  "brightwave-senior-growth-marketing-manager",
                  "Brightwave", "Anywhere in the World", "", "", ""},
            Offer{"Content Marketing Writer",
                  "https://weworkremotely.com/remote-jobs/lumen-labs-content-marketing-writer",
                  "Lumen Labs", "Europe Only", "", "", ""}));
    EXPECT_EQ(run.firstResults, 1);
}

TEST(WeWorkRemotelySalesAndMarketing, FieldsKeepTheFeedsEscapes) {
    SearchCriteria criteria("account executive", 0);
    SiteRun run(criteria);
    run.Serve("https://weworkremotely.com/categories/remote-sales-and-marketing-jobs.rss",
              "wwr_sales_marketing.rss", kRss);
    run.Run("https://weworkremotely.com/categories/remote-sales-and-marketing-jobs");
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].result.text, "Account Executive, Mid-Market");
    EXPECT_EQ(run.results[0].result.company, "Parcel &amp; Pine");
}

// ---------------------------------------------------------------- Education and Research

TEST(EuraxessJobs, ResultCardsFromAPagerCountingFromZero) {
    SearchCriteria criteria("chemistry", 0);
    SiteRun run(criteria);
    run.Serve("https://euraxess.ec.europa.eu/jobs/search?keywords=chemistry&page=0",
              "euraxess.html", kHtml);
    run.Run("https://euraxess.ec.europa.eu/jobs/search");

    EXPECT_THAT(
        run.requests,
        ElementsAre("GET https://euraxess.ec.europa.eu/jobs/search?keywords=chemistry&page=0",
                    "GET https://euraxess.ec.europa.eu/jobs/search?keywords=chemistry&page=1"));
    // The place leaves out the number of offers that opens it.
    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"PhD Position in Computational Chemistry",
                  "https://euraxess.ec.europa.eu/jobs/478120", "University of Vienna",
                  "Austria, University of Vienna, Vienna, 1090, W\xC3\xA4hringer Stra\xC3\x9F"
                  "e 42",
                  "", "Four-year doctoral position on machine-learned force fields for catalysis.",
                  ""},
            Offer{"Postdoctoral Researcher in Electrochemistry (M/F)",
                  "https://euraxess.ec.europa.eu/jobs/477954",
                  "Centre national de la recherche scientifique (CNRS)",
                  "France, CNRS - Grenoble, Grenoble, 38000", "",
                  "24-month post on solid-state batteries &amp; interfaces.", ""},
            Offer{"Assistant Professor in Green Chemistry",
                  "https://euraxess.ec.europa.eu/jobs/477613", "Delft University of Technology",
                  "Netherlands, TU Delft, 2628 CN, Delft, Stevinweg 1", "",
                  "Tenure-track position in sustainable chemical processes.", ""}));
}

// ---------------------------------------------------------------- Government and Public Sector

TEST(FindAJob, OneCloneFilePerNationOfGreatBritain) {
    SearchCriteria criteria("care assistant", 0, "Scotland|Texas|Wales");
    SiteRun run(criteria);
    run.selected = {"https://findajob.dwp.gov.uk/"};
    run.Serve("https://findajob.dwp.gov.uk/search?q=care+assistant&w=scotland&p=1", "findajob.html",
              kHtml);
    run.Run("https://findajob.dwp.gov.uk/");

    // The definition itself asks nothing; Texas is not on this board.
    ASSERT_EQ(run.cloneFiles.size(), 2u);
    EXPECT_THAT(run.cloneFiles[0], HasSubstr("value=\"scotland\""));
    EXPECT_THAT(run.cloneFiles[1], HasSubstr("value=\"wales\""));
    for (const SiteRun::Announcement& clone : run.announced) {
        EXPECT_FALSE(clone.mapped);
        EXPECT_THAT(clone.siteFile, HasSubstr("/SearchWork/config00"));
    }
    EXPECT_THAT(
        run.requests,
        ElementsAre("GET https://findajob.dwp.gov.uk/search?q=care+assistant&w=scotland&p=1",
                    "GET https://findajob.dwp.gov.uk/search?q=care+assistant&w=scotland&p=2",
                    "GET https://findajob.dwp.gov.uk/search?q=care+assistant&w=wales&p=1"));
    EXPECT_THAT(
        Offers(run),
        ElementsAre(Offer{"Care Assistant - Nights", "https://findajob.dwp.gov.uk/details/13245678",
                          "Bluebell Care Homes Ltd", "Glasgow, G12 8QQ", "", "", ""},
                    Offer{"Senior Care Assistant", "https://findajob.dwp.gov.uk/details/13244190",
                          "Thistle Home Support", "Inverness, IV2 3PW", "", "", ""},
                    Offer{"Healthcare Assistant (Bank)",
                          "https://findajob.dwp.gov.uk/details/13240003", "NHS Lothian",
                          "Edinburgh, EH16 4SA", "", "", ""}));
}

TEST(FindAJob, JobcentrePlusIsServedByFindAJob) {
    SearchCriteria criteria("care assistant", 0);
    SiteRun run(criteria);
    run.selected = {"https://www.gov.uk/contact-jobcentre-plus"};
    run.Serve("https://findajob.dwp.gov.uk/search?q=care+assistant&w=&p=1", "findajob.html", kHtml);
    run.Run("https://www.gov.uk/contact-jobcentre-plus");

    ASSERT_FALSE(run.announced.empty());
    EXPECT_TRUE(run.announced[0].mapped);
    EXPECT_EQ(run.announced[0].link, "https://findajob.dwp.gov.uk/");
    EXPECT_EQ(run.announced[0].name, "Jobcentre Plus");
    EXPECT_EQ(run.announced[0].siteFile, "");
    // With every place chosen the one clone leaves the place open.
    ASSERT_EQ(run.cloneFiles.size(), 1u);
    ASSERT_EQ(run.results.size(), 3u);
    for (const SiteRun::Result& result : run.results) {
        EXPECT_EQ(result.siteName, "Find a job (GOV.UK)");
        EXPECT_THAT(result.mapSiteNames, ElementsAre("Jobcentre Plus"));
    }
}

TEST(ReliefWebJobs, PlaceEmployerAndClosingDateFromEitherFormOfTheDescription) {
    const Offer juba{"Nutrition Officer (NOB) - Juba",
                     "https://reliefweb.int/job/4041234/nutrition-officer-nob-juba",
                     "UNICEF",
                     "South Sudan",
                     "",
                     "Closing date: 30 Nov 2026",
                     ""};
    const Offer kenya{"Senior Nutrition & Food Security Advisor",
                      "https://reliefweb.int/job/4040876/senior-nutrition-food-security-advisor",
                      "Save the Children",
                      "Kenya, Somalia",
                      "",
                      "Closing date: 4 Dec 2026",
                      ""};
    struct Case {
        const char* fixture;
        std::vector<Offer> offers;
    };
    // The description's tags arrive escaped, or as markup in a CDATA section.
    const Case cases[] = {
        {"reliefweb_jobs.rss", {juba, kenya}},
        {"reliefweb_jobs_cdata.rss", {juba}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        SearchCriteria criteria("nutrition", 0);
        SiteRun run(criteria);
        run.Serve("https://reliefweb.int/jobs/rss.xml?search=nutrition", c.fixture, kRss);
        run.Run("https://reliefweb.int/jobs");
        EXPECT_THAT(run.requests,
                    ElementsAre("GET https://reliefweb.int/jobs/rss.xml?search=nutrition"));
        EXPECT_EQ(Offers(run), c.offers);
    }
}

// ---------------------------------------------------------------- General Job Boards

TEST(Remotive, OneRequestWhateverTheWordsAndTheWordsTestedHere) {
    struct Case {
        const char* keyword;
        LONG type;
        std::vector<Offer> offers;
    };
    const Offer python{"Senior Python Engineer \xE2\x80\x93 Data Platform",
                       "https://remotive.com/remote-jobs/software-dev/"
                       "senior-python-engineer-data-platform-2208812",
                       "Northbeam Analytics",
                       "Europe",
                       "",
                       "",
                       ""};
    const Offer django{"Full-Stack Developer (Django / React)",
                       "https://remotive.com/remote-jobs/software-dev/"
                       "full-stack-developer-django-react-2207345",
                       "Quayside Health",
                       "USA, Canada",
                       "",
                       "",
                       ""};
    const Case cases[] = {
        {"python django", 1, {python, django}},
        {"backend go",
         0,
         {Offer{"Backend Engineer \"Payments\" (Go)",
                "https://remotive.com/remote-jobs/software-dev/backend-engineer-go-2205567",
                "Ledgerline", "Worldwide", "", "", ""}}},
        // An empty place stays empty; the escaped dash and accent are decoded.
        {"controller designer",
         1,
         {Offer{"Financial Controller \xE2\x80\x94 EMEA",
                "https://remotive.com/remote-jobs/finance/financial-controller-emea-2204410",
                "Tessellate", "", "", "", ""},
          Offer{"Product Designer",
                "https://remotive.com/remote-jobs/design/product-designer-2203900",
                "Caf\xC3\xA9 Nomade", "France", "", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        SearchCriteria criteria(c.keyword, c.type);
        SiteRun run(criteria);
        run.Serve("https://remotive.com/api/remote-jobs", "remotive_jobs.json", kJson);
        run.Run("https://remotive.com/");
        EXPECT_THAT(run.requests, ElementsAre("GET https://remotive.com/api/remote-jobs"));
        EXPECT_EQ(Offers(run), c.offers);
    }
}

TEST(RemoteOk, TheTermsOfUseAreNoOfferAndAnEmptyPlaceStaysEmpty) {
    SearchCriteria criteria("engineer support", 1);
    SiteRun run(criteria);
    run.Serve("https://remoteok.com/api", "remoteok.json", kJson);
    run.Run("https://remoteok.com/");

    EXPECT_THAT(run.requests, ElementsAre("GET https://remoteok.com/api"));
    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"Senior Backend Engineer",
                  "https://remoteOK.com/remote-jobs/remote-senior-backend-engineer-acme-1137821",
                  "Acme", "Germany", "", "", ""},
            Offer{"Customer Support Consultant",
                  "https://remoteOK.com/remote-jobs/"
                  "remote-customer-support-consultant-supportyourapp-1137547",
                  "SupportYourApp", "", "", "", ""},
            Offer{"Staff Engineer, Platform \xE2\x80\x93 Infrastructure",
                  "https://remoteOK.com/remote-jobs/"
                  "remote-staff-engineer-platform-zurich-labs-1137502",
                  "Z\xC3\xBCrich Labs", "Worldwide", "", "", ""}));
}

TEST(Arbeitnow, EscapedSlashesAndAccentsOfTheJsonList) {
    struct Case {
        const char* keyword;
        std::vector<Offer> offers;
    };
    const Case cases[] = {
        {"developer",
         {Offer{"Senior Backend Developer (m/w/d)",
                "https://www.arbeitnow.com/jobs/companies/kranich-software-gmbh/"
                "senior-backend-developer-mwd-berlin-421458",
                "Kranich Software GmbH", "Berlin", "", "", ""},
          Offer{"Frontend Developer React",
                "https://www.arbeitnow.com/jobs/companies/grunfeld-digital/"
                "frontend-developer-react-remote-421302",
                "Gr\xC3\xBCnfeld Digital", "K\xC3\xB6ln", "", "", ""}}},
        {"marketing",
         {Offer{"Werkstudent Marketing (m/w/d)",
                "https://www.arbeitnow.com/jobs/companies/alpenblick-reisen-ag/"
                "werkstudent-marketing-mwd-munchen-421377",
                "Alpenblick Reisen AG", "M\xC3\xBCnchen", "", "", ""}}},
        {"robotics",
         {Offer{"Robotics Engineer \xE2\x80\x93 Perception",
                "https://www.arbeitnow.com/jobs/companies/eclair-robotique-sas/"
                "robotics-engineer-lyon-421340",
                "\xC3\x89"
                "clair Robotique SAS",
                "Lyon", "", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        SearchCriteria criteria(c.keyword, 0);
        SiteRun run(criteria);
        run.Serve("https://www.arbeitnow.com/api/job-board-api?page=1", "arbeitnow.json", kJson);
        run.Run("https://www.arbeitnow.com/");
        EXPECT_THAT(run.requests,
                    ElementsAre("GET https://www.arbeitnow.com/api/job-board-api?page=1",
                                "GET https://www.arbeitnow.com/api/job-board-api?page=2"));
        EXPECT_EQ(Offers(run), c.offers);
    }
}

TEST(BerlinStartupJobs, TheSearchIsPostedAndItsFeedCut) {
    SearchCriteria criteria("marketing", 0);
    SiteRun run(criteria);
    run.Serve("https://berlinstartupjobs.com/ s=marketing&feed=rss2", "berlinstartupjobs.rss",
              kRss);
    run.Run("https://berlinstartupjobs.com/");

    EXPECT_THAT(run.requests,
                ElementsAre("POST https://berlinstartupjobs.com/ s=marketing&feed=rss2"));
    // The board searches itself: every offer of its answer is reported.
    ASSERT_EQ(run.results.size(), 3u);
    EXPECT_EQ(
        Offers(run)[1],
        (Offer{"Working Student Marketing (m/f/d)",
               "https://berlinstartupjobs.com/marketing/working-student-marketing-m-f-d-flinkbox/",
               "Flinkbox", "", "", "", ""}));
}

TEST(BerlinStartupJobs, AnyWordPostsOneSearchPerWord) {
    SearchCriteria criteria("product designer", 1);
    SiteRun run(criteria);
    run.Run("https://berlinstartupjobs.com/");
    EXPECT_THAT(run.requests,
                ElementsAre("POST https://berlinstartupjobs.com/ s=product+designer&feed=rss2",
                            "POST https://berlinstartupjobs.com/ s=product&feed=rss2",
                            "POST https://berlinstartupjobs.com/ s=designer&feed=rss2"));
}

} // namespace
} // namespace kestrix::test
