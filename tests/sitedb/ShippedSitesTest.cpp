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

TEST(RemotiveSoftwareDevelopment, OneRequestPerWordAndOffersFromTheJsonList) {
    SearchCriteria criteria("python django", 1);
    SiteRun run(criteria);
    const std::string base = "https://remotive.com/api/remote-jobs?category=software-dev&search=";
    for (const char* words : {"python+django", "python", "django"}) {
        run.Serve(base + words, "remotive_software_dev.json", kJson);
    }
    run.Run("https://remotive.com/remote-jobs/software-dev");

    EXPECT_THAT(run.requests, ElementsAre("GET " + base + "python+django", "GET " + base + "python",
                                          "GET " + base + "django"));
    // The same offers from the per-word answers are reported once.
    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"Senior Python Engineer \xE2\x80\x93 Data Platform",
                  "https://remotive.com/remote-jobs/software-dev/"
                  "senior-python-engineer-data-platform-1908812",
                  "Northbeam Analytics", "Europe", "", "", ""},
            Offer{"Full-Stack Developer (Django / React)",
                  "https://remotive.com/remote-jobs/software-dev/"
                  "full-stack-developer-django-react-1907345",
                  "Quayside Health", "USA, Canada", "", "", ""},
            Offer{"Backend Engineer \"Payments\" (Go)",
                  "https://remotive.com/remote-jobs/software-dev/backend-engineer-go-1905567",
                  "Ledgerline", "Worldwide", "", "", ""}));
}

TEST(PythonJobBoard, PagesOfTheBoardFilteredByTheWords) {
    SearchCriteria criteria("developer engineer", 1);
    SiteRun run(criteria);
    run.Serve("https://www.python.org/jobs/?page=1", "python_jobs.html", kHtml);
    run.Run("https://www.python.org/jobs/");

    // Page 2 answers nothing new, which ends the paging.
    EXPECT_THAT(run.requests, ElementsAre("GET https://www.python.org/jobs/?page=1",
                                          "GET https://www.python.org/jobs/?page=2"));
    EXPECT_THAT(
        Offers(run),
        ElementsAre(Offer{"Senior Python Developer", "https://www.python.org/jobs/7512/",
                          "Acme Analytics", "Remote, Anywhere", "", "Posted: 01 March 2024", ""},
                    Offer{"Machine Learning Engineer", "https://www.python.org/jobs/7509/",
                          "Fjordline Robotics AS", "Oslo, Oslo, Norway", "",
                          "Posted: 28 February 2024", ""},
                    Offer{"Django Developer (Python)", "https://www.python.org/jobs/7504/",
                          "Pinewood Learning", "Austin, TX, USA", "", "Posted: 26 February 2024",
                          ""}));
}

TEST(PythonJobBoard, AllWordsSkipAnOfferAndKeepTheNextOnesInStep) {
    SearchCriteria criteria("python developer", 0);
    SiteRun run(criteria);
    run.Serve("https://www.python.org/jobs/?page=1", "python_jobs.html", kHtml);
    run.Run("https://www.python.org/jobs/");
    EXPECT_THAT(run.Hrefs(), ElementsAre("https://www.python.org/jobs/7512/",
                                         "https://www.python.org/jobs/7504/"));
    ASSERT_EQ(run.results.size(), 2u);
    EXPECT_EQ(run.results[1].result.company, "Pinewood Learning");
}

TEST(WordPressJobs, TheSearchIsPostedAndItsFeedCut) {
    SearchCriteria criteria("theme developer", 0);
    SiteRun run(criteria);
    run.Serve("https://jobs.wordpress.net/ post_type=job&s=theme+developer&feed=rss2&paged=1",
              "wordpress_jobs.rss", kRss);
    run.Run("https://jobs.wordpress.net/");

    EXPECT_THAT(
        run.requests,
        ElementsAre(
            "POST https://jobs.wordpress.net/ post_type=job&s=theme+developer&feed=rss2&paged=1",
            "POST https://jobs.wordpress.net/ post_type=job&s=theme+developer&feed=rss2&paged=2"));
    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"Senior WordPress Theme Developer",
                  "https://jobs.wordpress.net/job/senior-wordpress-theme-developer-3/", "", "", "",
                  "Theme Customization",
                  "We build block themes for publishers and need an experienced theme developer "
                  "who knows the site editor inside out \xE2\x80\xA6"},
            Offer{"Plugin & Theme Developer \xE2\x80\x93 WooCommerce",
                  "https://jobs.wordpress.net/job/plugin-theme-developer-woocommerce/", "", "", "",
                  "Plugin Development",
                  "Our agency\xE2\x80\x99s shop clients need custom WooCommerce extensions &amp; a "
                  "theme developer for the storefronts \xE2\x80\xA6"}));
}

TEST(WordPressJobs, AnyWordPostsOneSearchPerWord) {
    SearchCriteria criteria("theme developer", 1);
    SiteRun run(criteria);
    run.Serve("https://jobs.wordpress.net/ post_type=job&s=theme+developer&feed=rss2&paged=1",
              "wordpress_jobs.rss", kRss);
    run.Run("https://jobs.wordpress.net/");
    ASSERT_GE(run.requests.size(), 3u);
    EXPECT_EQ(run.requests[1],
              "POST https://jobs.wordpress.net/ post_type=job&s=theme&feed=rss2&paged=1");
    EXPECT_EQ(run.requests[2],
              "POST https://jobs.wordpress.net/ post_type=job&s=developer&feed=rss2&paged=1");
}

// ---------------------------------------------------------------- Engineering

TEST(CraigslistEngineering, TheListForBrowsersWithoutScripts) {
    SearchCriteria criteria("civil engineer", 0);
    SiteRun run(criteria);
    run.Serve("https://sfbay.craigslist.org/search/egr?query=civil+engineer", "craigslist_egr.html",
              kHtml);
    run.Run("https://sfbay.craigslist.org/search/egr");

    EXPECT_THAT(run.requests,
                ElementsAre("GET https://sfbay.craigslist.org/search/egr?query=civil+engineer"));
    // The "see also" links of the list are not offers.
    EXPECT_THAT(Offers(run),
                ElementsAre(Offer{"Civil Engineer - Water Resources",
                                  "https://sfbay.craigslist.org/eby/egr/d/"
                                  "oakland-civil-engineer-water-resources/7718234561.html",
                                  "", "oakland", "", "", ""},
                            Offer{"Structural Engineer (PE) & Project Lead",
                                  "https://sfbay.craigslist.org/sfc/egr/d/"
                                  "san-francisco-structural-engineer-pe/7717990342.html",
                                  "", "SOMA / south beach", "", "", ""},
                            Offer{"Junior Civil CAD Drafter",
                                  "https://sfbay.craigslist.org/sby/egr/d/"
                                  "san-jose-junior-civil-cad-drafter/7717802215.html",
                                  "", "san jose downtown", "", "", ""}));
}

// ---------------------------------------------------------------- Health Care

TEST(NhsJobs, SearchResultsWithEmployerPlaceAndSalary) {
    SearchCriteria criteria("nurse", 0);
    SiteRun run(criteria);
    run.Serve("https://www.jobs.nhs.uk/candidate/search/results?keyword=nurse&page=1",
              "nhs_jobs.html", kHtml);
    run.Run("https://www.jobs.nhs.uk/");

    EXPECT_THAT(
        run.requests,
        ElementsAre("GET https://www.jobs.nhs.uk/candidate/search/results?keyword=nurse&page=1",
                    "GET https://www.jobs.nhs.uk/candidate/search/results?keyword=nurse&page=2"));
    EXPECT_THAT(
        Offers(run),
        ElementsAre(Offer{"Staff Nurse - Emergency Department",
                          "https://www.jobs.nhs.uk/candidate/jobadvert/"
                          "C9364-24-0187?keyword=nurse&amp;language=en",
                          "Leeds Teaching Hospitals NHS Trust", "Leeds, LS9 7TF", "",
                          "\xC2\xA3"
                          "28,407 to \xC2\xA3"
                          "34,581 a year",
                          ""},
                    Offer{"Community Staff Nurse",
                          "https://www.jobs.nhs.uk/candidate/jobadvert/"
                          "C9277-24-0442?keyword=nurse&amp;language=en",
                          "Cardiff and Vale University Health Board", "Cardiff, CF14 4XW", "",
                          "\xC2\xA3"
                          "28,407 to \xC2\xA3"
                          "34,581 a year pro rata",
                          ""},
                    Offer{"Registered Mental Health Nurse (RMN)",
                          "https://www.jobs.nhs.uk/candidate/jobadvert/"
                          "C9118-24-0093?keyword=nurse&amp;language=en",
                          "Oxleas NHS Foundation Trust", "Dartford, DA2 7WG", "",
                          "\xC2\xA3"
                          "35,392 to \xC2\xA3"
                          "42,618 a year inc. HCAS",
                          ""}));
}

TEST(TheMuseHealthcare, NameBeforeLinkBecomesTheText) {
    SearchCriteria criteria("nurse", 0);
    SiteRun run(criteria);
    run.Serve("https://www.themuse.com/api/public/jobs?category=Healthcare&page=1",
              "themuse_healthcare.json", kJson);
    run.Run("https://www.themuse.com/api/public/jobs?category=Healthcare");

    EXPECT_THAT(
        run.requests,
        ElementsAre("GET https://www.themuse.com/api/public/jobs?category=Healthcare&page=1",
                    "GET https://www.themuse.com/api/public/jobs?category=Healthcare&page=2"));
    // The offer without the word in its name is skipped, and the next one still reads
    // its own name, place and employer.
    EXPECT_THAT(
        Offers(run),
        ElementsAre(Offer{"Registered Nurse - Cardiovascular ICU",
                          "https://www.themuse.com/jobs/memorialhermann/"
                          "registered-nurse-cardiovascular-icu-4b1d9e",
                          "Memorial Hermann", "Houston, TX", "", "", ""},
                    Offer{"Nurse Manager, Oncology",
                          "https://www.themuse.com/jobs/providence/nurse-manager-oncology-c3e2f8",
                          "Providence", "Flexible / Remote", "", "", ""}));
}

// ---------------------------------------------------------------- Finance and Accounting

TEST(RemotiveFinanceAndLegal, OffersOfTheCategory) {
    SearchCriteria criteria("controller", 0);
    SiteRun run(criteria);
    run.Serve("https://remotive.com/api/remote-jobs?category=finance-legal&search=controller",
              "remotive_finance_legal.json", kJson);
    run.Run("https://remotive.com/remote-jobs/finance-legal");

    EXPECT_THAT(run.Texts(),
                ElementsAre("Senior Accountant", "Financial Controller \xE2\x80\x94 EMEA"));
    ASSERT_EQ(run.results.size(), 2u);
    EXPECT_EQ(run.results[1].result.href,
              "https://remotive.com/remote-jobs/finance-legal/financial-controller-emea-1904410");
    EXPECT_EQ(run.results[1].result.company, "Tessellate");
}

TEST(TheMuseAccountingAndFinance, BothCategoriesInOneRequest) {
    SearchCriteria criteria("accountant", 1);
    SiteRun run(criteria);
    const std::string first =
        "https://www.themuse.com/api/public/jobs?category=Accounting&category=Finance&page=1";
    run.Serve(first, "themuse_finance.json", kJson);
    run.Run("https://www.themuse.com/api/public/jobs?category=Accounting&category=Finance");

    ASSERT_FALSE(run.requests.empty());
    EXPECT_EQ(run.requests[0], "GET " + first);
    EXPECT_THAT(
        Offers(run),
        ElementsAre(Offer{"Senior Accountant",
                          "https://www.themuse.com/jobs/wayfair/senior-accountant-9d02c1",
                          "Wayfair", "Boston, MA", "", "", ""},
                    Offer{"Staff Accountant",
                          "https://www.themuse.com/jobs/bathbodyworks/staff-accountant-06fd3a",
                          "Bath & Body Works", "Columbus, OH", "", "", ""}));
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

TEST(EuraxessJobs, PagerCountsFromZero) {
    SearchCriteria criteria("chemistry", 0);
    SiteRun run(criteria);
    run.Serve("https://euraxess.ec.europa.eu/jobs/search?keywords=chemistry&page=0",
              "euraxess.html", kHtml);
    run.Run("https://euraxess.ec.europa.eu/jobs/search");

    EXPECT_THAT(
        run.requests,
        ElementsAre("GET https://euraxess.ec.europa.eu/jobs/search?keywords=chemistry&page=0",
                    "GET https://euraxess.ec.europa.eu/jobs/search?keywords=chemistry&page=1"));
    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"PhD Position in Computational Chemistry",
                  "https://euraxess.ec.europa.eu/jobs/198765", "University of Vienna",
                  "Austria, University of Vienna", "",
                  "Four-year doctoral position on machine-learned force fields for catalysis.", ""},
            Offer{"Postdoctoral Researcher in Electrochemistry (M/F)",
                  "https://euraxess.ec.europa.eu/jobs/198544",
                  "Centre national de la recherche scientifique (CNRS)", "France, CNRS - Grenoble",
                  "", "24-month post on solid-state batteries &amp; interfaces.", ""},
            Offer{"Assistant Professor in Green Chemistry",
                  "https://euraxess.ec.europa.eu/jobs/198301", "Delft University of Technology",
                  "Netherlands, TU Delft", "",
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
        ElementsAre(
            Offer{"Care Assistant - Nights", "https://findajob.dwp.gov.uk/details/13245678",
                  "Bluebell Care Homes Ltd", "Glasgow, G12 8QQ", "",
                  "We are looking for caring night staff for our 40-bed residential home.", ""},
            Offer{"Senior Care Assistant", "https://findajob.dwp.gov.uk/details/13244190",
                  "Thistle Home Support", "Inverness, IV2 3PW", "",
                  "Lead a small team of carers visiting clients in their own homes &amp; keep "
                  "care plans up to date.",
                  ""},
            Offer{"Healthcare Assistant (Bank)", "https://findajob.dwp.gov.uk/details/13240003",
                  "NHS Lothian", "Edinburgh, EH16 4SA", "",
                  "Join our staff bank and choose shifts across Edinburgh hospitals.", ""}));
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

TEST(JobBankCanada, ProvincesByTheirCodes) {
    struct Case {
        const char* states;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"All States", {""}},
        {"Ontario", {"35"}},
        {"British Columbia|Ohio|Quebec", {"59", "24"}},
        {"Newfoundland and Labrador|Northwest Territories|Nunavut|Yukon", {"10", "61", "62", "60"}},
        {"Texas", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states);
        SearchCriteria criteria("nurse", 0, c.states);
        SiteRun run(criteria);
        run.Run("https://www.jobbank.gc.ca/");
        std::vector<std::string> expected;
        for (const std::string& code : c.codes) {
            expected.push_back(
                "GET https://www.jobbank.gc.ca/jobsearch/jobsearch?searchstring=nurse&fprov=" +
                code + "&sort=D");
        }
        EXPECT_EQ(run.requests, expected);
    }
}

TEST(JobBankCanada, PostingsWithoutTheSessionAndOpenedThroughTheSearchPage) {
    SearchCriteria criteria("nurse", 0, "Ontario");
    SiteRun run(criteria);
    run.Serve("https://www.jobbank.gc.ca/jobsearch/jobsearch?searchstring=nurse&fprov=35&sort=D",
              "jobbank.html", kHtml);
    run.Run("https://www.jobbank.gc.ca/");

    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"registered nurse - intensive care",
                  "https://www.jobbank.gc.ca/jobsearch/jobposting/40123456?source=searchresults",
                  "Sunnybrook Health Sciences Centre", "Toronto", "ON", "$45.00 hourly", ""},
            Offer{"licensed practical nurse (LPN)",
                  "https://www.jobbank.gc.ca/jobsearch/jobposting/40119872?source=searchresults",
                  "Bayshore HealthCare", "Ottawa", "ON", "$28.50 to $32.00 hourly", ""},
            Offer{"nurse practitioner",
                  "https://www.jobbank.gc.ca/jobsearch/jobposting/40117005?source=searchresults",
                  "Thunder Bay Regional Health Sciences Centre", "Thunder Bay", "ON",
                  "$135,000 annually", ""}));
    for (const SiteRun::Result& result : run.results) {
        EXPECT_EQ(result.openroot, "https://www.jobbank.gc.ca/jobsearch/jobsearch");
        EXPECT_THAT(result.result.raw, Not(HasSubstr("jsessionid")));
    }
}

TEST(ReliefWebJobs, PlaceEmployerAndClosingDateFromTheEscapedDescription) {
    SearchCriteria criteria("nutrition", 0);
    SiteRun run(criteria);
    run.Serve("https://reliefweb.int/jobs/rss.xml?search=nutrition", "reliefweb_jobs.rss", kRss);
    run.Run("https://reliefweb.int/jobs");

    EXPECT_THAT(run.requests,
                ElementsAre("GET https://reliefweb.int/jobs/rss.xml?search=nutrition"));
    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"Nutrition Officer (NOB) - Juba",
                  "https://reliefweb.int/job/4041234/nutrition-officer-nob-juba", "UNICEF",
                  "South Sudan", "", "Closing date: 18 Mar 2024", ""},
            Offer{"Senior Nutrition & Food Security Advisor",
                  "https://reliefweb.int/job/4040876/senior-nutrition-food-security-advisor",
                  "Save the Children", "Kenya, Somalia", "", "Closing date: 22 Mar 2024", ""}));
}

// ---------------------------------------------------------------- General Job Boards

TEST(GuardianJobs, FeedLinksWithoutTheTrackingMark) {
    SearchCriteria criteria("project manager", 0);
    SiteRun run(criteria);
    run.Serve("https://jobs.theguardian.com/jobsrss/?keywords=project+manager", "guardian_jobs.rss",
              kRss);
    run.Run("https://jobs.theguardian.com/");

    EXPECT_THAT(
        Offers(run),
        ElementsAre(
            Offer{"Senior Project Manager - Housing Regeneration",
                  "https://jobs.theguardian.com/job/8912345/"
                  "senior-project-manager-housing-regeneration/",
                  "", "", "", "",
                  "Riverside Homes Group: Manchester. \xC2\xA3"
                  "52,000 - \xC2\xA3"
                  "58,000 per annum. Lead the delivery of our estate regeneration programme "
                  "&amp; work with residents."},
            Offer{"Digital Project Manager",
                  "https://jobs.theguardian.com/job/8910077/digital-project-manager/", "", "", "",
                  "",
                  "National Trust: Swindon (Hybrid). \xC2\xA3"
                  "41,000 per annum. Run website "
                  "and app projects from discovery to launch."}));
}

TEST(Arbeitnow, EscapedSlashesAndUmlautsOfTheJsonList) {
    struct Case {
        const char* keyword;
        std::vector<Offer> offers;
    };
    const Case cases[] = {
        {"developer",
         {Offer{"Senior Backend Developer (m/w/d)",
                "https://www.arbeitnow.com/jobs/companies/kranich-software-gmbh/"
                "senior-backend-developer-mwd-berlin-321458",
                "Kranich Software GmbH", "Berlin", "", "", ""},
          Offer{"Frontend Developer React",
                "https://www.arbeitnow.com/jobs/companies/grunfeld-digital/"
                "frontend-developer-react-remote-321302",
                "Gr\xC3\xBCnfeld Digital", "K\xC3\xB6ln", "", "", ""}}},
        {"marketing",
         {Offer{"Werkstudent Marketing (m/w/d)",
                "https://www.arbeitnow.com/jobs/companies/alpenblick-reisen-ag/"
                "werkstudent-marketing-mwd-munchen-321377",
                "Alpenblick Reisen AG", "M\xC3\xBCnchen", "", "", ""}}},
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

} // namespace
} // namespace kestrix::test
