#include "app/startup/CConfigExtracter.h"
#include "archive/CZipper.h"
#include "archive/KestrixuiResources.h"
#include "core/base/CKestrixHub.h"
#include "core/base/CNotifier.h"
#include "core/config/CConfigData.h"
#include "core/config/CProfile.h"
#include "core/config/ProfileValues.h"
#include "core/document/CKestrixDoc.h"
#include "core/pool/CThreadPoolHolder.h"
#include "platform/win/registry/RegistryStore.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The test's own packed defaults.
constexpr const char* kNewCategories = R"(<config><categories>
  <category name="Tech" id="tech">
    <site name="Alpha" url="http://alpha.new/" selected="1"/>
    <site name="Beta" url="http://beta/" selected="0"/>
  </category>
  <category name="Remote" id="remote">
    <site name="Gamma" url="http://gamma/" selected="0"/>
  </category>
</categories></config>)";

constexpr const char* kNewConfig = R"(<config>
  <windowPos><CMainFrame maximized="1" posLeft="0"/></windowPos>
  <searchType><option name="And" selected="0"/><option name="Or" selected="1"/></searchType>
  <states><state name="All States" selected="1"/><state name="Texas" selected="0"/>
    <state name="C&#244;te d'Ivoire &quot;CI&quot;" selected="0"/></states>
  <searchStrings maxCount="11"><searchString name="nurse" selected="1"/></searchStrings>
  <versionInfo name="Kestrix" version="13.00"/>
</config>)";

constexpr const char* kTemplate = "<kestrixweb><website/></kestrixweb>";

// The user's settings of the earlier version.
constexpr const char* kOldCategories = R"(<config><categories>
  <category name="Tech" id="tech">
    <site name="Alpha" url="http://alpha.old/" selected="0"/>
    <site name="Beta" url="http://beta/" selected="1"/>
  </category>
  <category name="Remote" id="myremote" custom="1" descr="mine">
    <site name="Alpha" url="http://alpha.old/" selected="0"/>
    <site name="Retired" url="http://retired/" selected="0"/>
    <site name="Gamma" url="http://my-gamma/" custom="1" file="own.xml" selected="1"/>
  </category>
  <category name="Bob's &quot;Picks&quot;" id="bob" custom="1">
    <site name="O'Neil &quot;Jobs&quot;" url="http://oneil/" custom="1" selected="1"/>
  </category>
</categories></config>)";

constexpr const char* kOldConfig = R"(<config>
  <windowPos><CMainFrame maximized="0" posLeft="10" posTop="20"/></windowPos>
  <searchType><option name="And" selected="1"/><option name="Or" selected="0"/></searchType>
  <states><state name="All States" selected="0"/><state name="Texas" selected="0"/>
    <state name="C&#244;te d'Ivoire &quot;CI&quot;" selected="1"/></states>
  <searchStrings maxCount="5"><searchString name="welder" selected="1"/><searchString name="cook"/></searchStrings>
</config>)";

struct SiteEntry {
    std::string category;
    std::string name;
    std::string url;
    std::string selected;
    std::string custom;
    bool operator==(const SiteEntry&) const = default;
};

void PrintTo(const SiteEntry& e, std::ostream* os) {
    *os << "{" << e.category << ", " << e.name << ", " << e.url << ", sel=" << e.selected
        << ", custom=" << e.custom << "}";
}

xml::XmlDocument Load(const fs::path& path) {
    xml::XmlDocument document;
    EXPECT_TRUE(document.loadFile(path.string())) << path;
    return document;
}

std::vector<SiteEntry> Sites(const fs::path& categoriesFile) {
    std::vector<SiteEntry> sites;
    const xml::XmlDocument document = Load(categoriesFile);
    for (const xml::XmlNode& site : document.node().selectNodes("//category/site").nodes()) {
        sites.push_back({site.parent().attribute("name"), site.attribute("name"),
                         site.attribute("url"), site.attribute("selected"),
                         site.attribute("custom")});
    }
    return sites;
}

class Deployment : public ::testing::Test {
protected:
    void SetUp() override {
        ReloadRegistryStore();
        fs::create_directories(m_root / "Bin");
        GetConfigData().SetProgramPath((m_root / "Bin" / "kestrix").string());
    }
    void TearDown() override {
        GetConfigData().SetProgramPath(std::string());
        ReloadRegistryStore();
    }

    std::unique_ptr<CConfigExtracter> Extracter() {
        auto extracter = std::make_unique<CConfigExtracter>();
        extracter->SetPauses(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
        return extracter;
    }

    // An extracter whose default configuration is the test's own.
    std::unique_ptr<CConfigExtracter> ExtracterWithTestDefaults() {
        const fs::path pack = m_tmp.path() / "pack" / "Config";
        if (!fs::exists(pack.string() + ".zip")) {
            m_tmp.write("pack/Config/kestrix.categories.xml", kNewCategories);
            m_tmp.write("pack/Config/kestrix.config.xml", kNewConfig);
            m_tmp.write("pack/Config/newsitetemplate.xml", kTemplate);
            EXPECT_TRUE(CZipper::ZipFolder(pack.c_str()));
        }
        auto extracter = Extracter();
        const std::string zip = pack.string() + ".zip";
        extracter->SetResourceWriter([zip](unsigned int id, const std::string& path) {
            std::error_code error;
            return id == kResourceDefaultConfig &&
                   fs::copy_file(zip, path, fs::copy_options::overwrite_existing, error);
        });
        return extracter;
    }

    // An earlier version's configuration folder with the user's own files.
    void WriteOldConfig(const std::string& folder = "Config") {
        m_tmp.write("Kestrix/" + folder + "/kestrix.categories.xml", kOldCategories);
        m_tmp.write("Kestrix/" + folder + "/kestrix.config.xml", kOldConfig);
        m_tmp.write("Kestrix/" + folder + "/newsitetemplate.xml", "<old/>");
        m_tmp.write("Kestrix/" + folder + "/Sites/own.xml", "<kestrixweb/>");
        m_tmp.write("Kestrix/" + folder + "/Sites/deeper/more.xml", "<kestrixweb/>");
    }

    static std::string Stored(const char* entry) {
        return CProfile::GetProfileString(profile::kSectionConfig, entry, "none");
    }

    // Everything in the root that is not part of the deployed tree.
    std::vector<std::string> Strays() const {
        std::vector<std::string> strays;
        for (const auto& entry : fs::directory_iterator(m_root)) {
            const std::string name = entry.path().filename().string();
            if (name != "Bin" && name != "Config" && name != "Web") {
                strays.push_back(name);
            }
        }
        return strays;
    }

    TempDir m_tmp;
    test::ScopedConfigHome m_home{m_tmp.path() / "home"};
    // Capitals in the root: nothing may depend on lower-casing a path.
    fs::path m_root = m_tmp.path() / "Kestrix";
};

TEST_F(Deployment, FirstStartUnpacksBothFoldersAndStoresTheStamps) {
    auto extracter = Extracter();
    EXPECT_TRUE(extracter->DeployConfigFolder());
    EXPECT_TRUE(extracter->DeployWebFolder());

    const xml::XmlDocument config = Load(m_root / "Config/kestrix.config.xml");
    const xml::XmlNode info = config.root().selectSingleNode("versionInfo").node();
    EXPECT_EQ(info.attribute("name"), "Kestrix");
    EXPECT_EQ(info.attribute("version"), "14.00");
    EXPECT_TRUE(fs::is_regular_file(m_root / "Config/kestrix.categories.xml"));
    EXPECT_TRUE(fs::is_regular_file(m_root / "Config/newsitetemplate.xml"));
    EXPECT_TRUE(fs::is_regular_file(m_root / "Web/templates/results.xsl"));
    EXPECT_FALSE(fs::exists(m_root / "Config1"));
    EXPECT_EQ(Stored(profile::kConfigFolderDeployed), "14.00_0506");
    EXPECT_EQ(Stored(profile::kWebFolderDeployed), "14.00_0506");
    // The temporary archives and unpack folders are gone.
    EXPECT_EQ(Strays(), std::vector<std::string>{});
    // Within the run, the web folder counts as deployed.
    EXPECT_TRUE(extracter->DeployWebFolder());
}

// The archives are written to names of their own: files and links that happen to carry
// the names of the old fixed temporary files are neither written through nor removed.
TEST_F(Deployment, TemporaryArchivesUseNamesOfTheirOwn) {
    const fs::path elsewhere = m_tmp.write("elsewhere.txt", "keep");
    fs::create_symlink(elsewhere, m_root / "config.zip");
    m_tmp.write("Kestrix/web.zip", "the user's");
    auto extracter = Extracter();
    EXPECT_TRUE(extracter->DeployConfigFolder());
    EXPECT_TRUE(extracter->DeployWebFolder());
    EXPECT_EQ(m_tmp.read("elsewhere.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(m_root / "config.zip"));
    EXPECT_EQ(m_tmp.read("Kestrix/web.zip"), "the user's");
}

TEST_F(Deployment, SameStampUnpacksNothing) {
    Extracter()->DeployConfigFolder();
    Extracter()->DeployWebFolder();
    m_tmp.write("Kestrix/Config/kestrix.categories.xml", "<config>mine</config>");
    m_tmp.write("Kestrix/Web/templates/results.xsl", "mine");

    auto again = Extracter();
    EXPECT_FALSE(again->DeployConfigFolder());
    EXPECT_FALSE(again->DeployWebFolder());
    EXPECT_EQ(m_tmp.read("Kestrix/Config/kestrix.categories.xml"), "<config>mine</config>");
    EXPECT_EQ(m_tmp.read("Kestrix/Web/templates/results.xsl"), "mine");
}

TEST_F(Deployment, MissingConfigurationFileRedeploysWithoutMerge) {
    Extracter()->DeployConfigFolder();
    const std::string defaults = m_tmp.read("Kestrix/Config/kestrix.categories.xml");
    m_tmp.write("Kestrix/Config/kestrix.categories.xml", kOldCategories);
    m_tmp.write("Kestrix/Config/Sites/own.xml", "<kestrixweb/>");
    fs::remove(m_root / "Config/kestrix.config.xml");

    EXPECT_TRUE(Extracter()->DeployConfigFolder());
    EXPECT_TRUE(fs::is_regular_file(m_root / "Config/kestrix.config.xml"));
    EXPECT_EQ(m_tmp.read("Kestrix/Config/kestrix.categories.xml"), defaults);
    EXPECT_TRUE(fs::is_regular_file(m_root / "Config/Sites/own.xml"));
}

TEST_F(Deployment, MissingWebFolderRedeploysIt) {
    Extracter()->DeployWebFolder();
    m_tmp.write("Kestrix/Web/results/results.xml", "<kxSearchResults/>");
    fs::rename(m_root / "Web", m_root / "Web.moved");
    EXPECT_TRUE(Extracter()->DeployWebFolder());
    EXPECT_TRUE(fs::is_regular_file(m_root / "Web/templates/results.xsl"));

    // Over an existing folder the archive's files are renewed and the others kept.
    fs::remove_all(m_root / "Web");
    fs::rename(m_root / "Web.moved", m_root / "Web");
    m_tmp.write("Kestrix/Web/templates/results.xsl", "stale");
    CProfile::WriteProfileString(profile::kSectionConfig, profile::kWebFolderDeployed,
                                 "13.00_0400");
    EXPECT_TRUE(Extracter()->DeployWebFolder());
    EXPECT_NE(m_tmp.read("Kestrix/Web/templates/results.xsl"), "stale");
    EXPECT_EQ(m_tmp.read("Kestrix/Web/results/results.xml"), "<kxSearchResults/>");
}

// A resource that is missing or does not unpack is a failure: no stamp, and the
// user's folder stays exactly as it was.
TEST_F(Deployment, FailedUnpackStoresNoStampAndKeepsTheOldFolder) {
    struct Case {
        const char* what;
        CConfigExtracter::ResourceWriter writer;
    };
    const std::vector<Case> cases = {
        {"missing resource",
         [](unsigned int, const std::string&) {
             return false;
         }},
        {"damaged archive",
         [](unsigned int, const std::string& path) {
             std::ofstream(path) << "PK not really a zip";
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteOldConfig();
        CProfile::WriteProfileString(profile::kSectionConfig, profile::kConfigFolderDeployed,
                                     "13.00_0400");
        auto extracter = Extracter();
        extracter->SetResourceWriter(c.writer);
        EXPECT_FALSE(extracter->DeployConfigFolder());
        EXPECT_FALSE(extracter->DeployWebFolder());
        EXPECT_EQ(Stored(profile::kConfigFolderDeployed), "13.00_0400");
        EXPECT_EQ(Stored(profile::kWebFolderDeployed), "none");
        EXPECT_EQ(m_tmp.read("Kestrix/Config/kestrix.categories.xml"), kOldCategories);
        EXPECT_EQ(m_tmp.read("Kestrix/Config/Sites/own.xml"), "<kestrixweb/>");
        EXPECT_FALSE(fs::exists(m_root / "Config1"));
        EXPECT_FALSE(fs::exists(m_root / "Web"));
        EXPECT_EQ(Strays(), std::vector<std::string>{});
        fs::remove_all(m_root / "Config");
    }
}

TEST_F(Deployment, UpgradeMergesTheUserSettingsIntoTheNewDefaults) {
    WriteOldConfig();
    CProfile::WriteProfileString(profile::kSectionConfig, profile::kConfigFolderDeployed,
                                 "13.00_0400");
    EXPECT_TRUE(ExtracterWithTestDefaults()->DeployConfigFolder());

    const std::vector<SiteEntry> expected = {
        {"Tech", "Alpha", "http://alpha.new/", "0", ""},
        {"Tech", "Beta", "http://beta/", "1", ""},
        {"Remote", "Gamma", "http://gamma/", "0", ""},
        // The custom category clashed with a new default: renamed, with its id.
        // Its shipped site comes from the new defaults, a retired one is dropped,
        // and its own site is renamed past the new default's name, keeping its tick.
        {"Remote 1", "Alpha", "http://alpha.new/", "0", ""},
        {"Remote 1", "Gamma 1", "http://my-gamma/", "1", "1"},
        {"Bob's \"Picks\"", "O'Neil \"Jobs\"", "http://oneil/", "1", "1"},
    };
    EXPECT_EQ(Sites(m_root / "Config/kestrix.categories.xml"), expected);
    const xml::XmlDocument categories = Load(m_root / "Config/kestrix.categories.xml");
    const xml::XmlNode renamed =
        categories.node().selectSingleNode("//category[@descr='mine']").node();
    EXPECT_EQ(renamed.attribute("id"), "remote 1");

    const xml::XmlDocument config = Load(m_root / "Config/kestrix.config.xml");
    const auto windows = config.node().selectNodes("//windowPos/*").nodes();
    ASSERT_EQ(windows.size(), 1u); // replaced, not appended
    EXPECT_EQ(windows[0].attribute("posLeft"), "10");
    EXPECT_EQ(windows[0].attribute("maximized"), "0");
    const xml::XmlNode strings = config.node().selectSingleNode("//searchStrings").node();
    EXPECT_EQ(strings.attribute("maxCount"), "5");
    EXPECT_EQ(config.node().selectNodes("//searchStrings").nodes().size(), 1u);
    std::vector<std::string> selected;
    for (const xml::XmlNode& n : config.node().selectNodes("//*[@selected='1']").nodes()) {
        selected.push_back(n.attribute("name"));
    }
    EXPECT_EQ(selected, (std::vector<std::string>{"And", "C\xC3\xB4te d'Ivoire \"CI\"", "welder"}));
    EXPECT_EQ(config.root().selectSingleNode("versionInfo").node().attribute("version"), "14.00");

    // The user's own files came back, old copies of shipped files went.
    EXPECT_EQ(m_tmp.read("Kestrix/Config/Sites/own.xml"), "<kestrixweb/>");
    EXPECT_EQ(m_tmp.read("Kestrix/Config/Sites/deeper/more.xml"), "<kestrixweb/>");
    EXPECT_EQ(m_tmp.read("Kestrix/Config/newsitetemplate.xml"), kTemplate);
    EXPECT_FALSE(fs::exists(m_root / "Config1"));
    EXPECT_EQ(Strays(), std::vector<std::string>{});
    EXPECT_EQ(Stored(profile::kConfigFolderDeployed), "14.00_0506");
}

// An upgrade stopped after the old folder was moved aside: the old settings are in
// Config1 and no Config is in place. The next start merges them.
TEST_F(Deployment, InterruptedUpgradeIsCompletedFromTheOldFolder) {
    WriteOldConfig("Config1");
    CProfile::WriteProfileString(profile::kSectionConfig, profile::kConfigFolderDeployed,
                                 "13.00_0400");
    EXPECT_TRUE(ExtracterWithTestDefaults()->DeployConfigFolder());
    const std::vector<SiteEntry> sites = Sites(m_root / "Config/kestrix.categories.xml");
    EXPECT_EQ(sites.size(), 6u);
    EXPECT_EQ(sites.back().name, "O'Neil \"Jobs\"");
    EXPECT_EQ(m_tmp.read("Kestrix/Config/Sites/own.xml"), "<kestrixweb/>");
    EXPECT_FALSE(fs::exists(m_root / "Config1"));
}

// A Config1 left over next to a complete Config (an upgrade stopped while cleaning
// up) is folded back before the next move: its extra files return, and the merge
// works on the user's complete folder.
TEST_F(Deployment, LeftoverOldFolderIsFoldedBackBeforeTheNextUpgrade) {
    WriteOldConfig();
    m_tmp.write("Kestrix/Config1/Sites/leftover.xml", "<kestrixweb/>");
    m_tmp.write("Kestrix/Config1/kestrix.categories.xml", "<config/>");
    EXPECT_TRUE(ExtracterWithTestDefaults()->DeployConfigFolder());
    EXPECT_EQ(Sites(m_root / "Config/kestrix.categories.xml").size(), 6u);
    EXPECT_EQ(m_tmp.read("Kestrix/Config/Sites/leftover.xml"), "<kestrixweb/>");
    EXPECT_FALSE(fs::exists(m_root / "Config1"));
}

// When the old folder cannot be moved aside (here a file stands in Config1's place),
// the defaults go over it file by file, and the user's settings are merged from it.
TEST_F(Deployment, UnmovableOldFolderIsStillMerged) {
    WriteOldConfig();
    m_tmp.write("Kestrix/Config1", "in the way");
    EXPECT_TRUE(ExtracterWithTestDefaults()->DeployConfigFolder());
    EXPECT_EQ(Sites(m_root / "Config/kestrix.categories.xml").size(), 6u);
    EXPECT_EQ(m_tmp.read("Kestrix/Config/newsitetemplate.xml"), kTemplate);
    EXPECT_EQ(m_tmp.read("Kestrix/Config/Sites/own.xml"), "<kestrixweb/>");
    EXPECT_EQ(m_tmp.read("Kestrix/Config1"), "in the way");
}

TEST_F(Deployment, OldCategoryListIsDeletedOnlyOnceConverted) {
    m_tmp.write("Kestrix/Bin/categories", "Category:Old Favourites\nalpha\n");
    auto extracter = Extracter();
    // No categories file to convert into: the list stays for the next start.
    EXPECT_FALSE(extracter->ConvertOldCategoryList());
    EXPECT_TRUE(fs::exists(m_root / "Bin/categories"));

    // The deployment work item deploys first, then converts.
    extracter->Execute(CConfigExtracter::kWorkDeploy, 0);
    EXPECT_TRUE(fs::is_directory(m_root / "Config/Sites"));
    EXPECT_FALSE(fs::exists(m_root / "Bin/categories"));
    const xml::XmlDocument categories = Load(m_root / "Config/kestrix.categories.xml");
    EXPECT_TRUE(categories.node().selectSingleNode("//category[@name='Old Favourites']"));
}

// Written on the thread of the work item; read once `seen` shows the events are in.
struct CategoriesRecorder : CKestrixEvents {
    void OnCategoriesUpdating(CKestrixDoc* /*doc*/) override {
        events.push_back("updating");
        ++seen;
    }
    void OnCategoriesUpdated(CKestrixDoc* /*doc*/, bool changed) override {
        events.push_back(changed ? "updated, changed" : "updated");
        ++seen;
    }
    std::vector<std::string> events;
    std::atomic<int> seen{0};
};

// Queued once the application has started, the work item deploys and tells the
// document around the categories' update whether they changed.
TEST_F(Deployment, WorkItemRunsOnTheApplicationPoolAndTellsTheDocument) {
    CThreadPoolHolder pool;
    pool.Create(1);
    CThreadPoolHolder::SetApplicationPool(&pool);
    CNotifier<CKestrixAppEvents> appListeners;
    CKestrixHub::Get().InstallApplication(nullptr, &appListeners);
    {
        CKestrixDoc doc;
        CategoriesRecorder recorder;
        doc.Register(&recorder);
        auto extracter = Extracter();
        CKestrixHub::Get().FireAppStarted();
        for (int i = 0; i < 500 && recorder.seen.load() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pool.Destroy(); // waits for the item
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"updating", "updated, changed"}));
        EXPECT_TRUE(fs::is_regular_file(m_root / "Config/kestrix.config.xml"));

        // The next run finds the stamp: nothing changed.
        recorder.events.clear();
        extracter->Execute(CConfigExtracter::kWorkDeploy, 0);
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"updating", "updated"}));
        doc.Unregister(&recorder);
    }
    CKestrixHub::Get().RemoveApplication();
    CThreadPoolHolder::SetApplicationPool(nullptr);
}

TEST_F(Deployment, InstallInformationAndTheGeneratedSiteFile) {
    CConfigExtracter::WriteInstallInfo();
    const char* section = profile::kSectionInstallInfo;
    EXPECT_EQ(CProfile::GetProfileString(section, profile::kInstallPath), m_root.string() + "/");
    EXPECT_EQ(CProfile::GetProfileString(section, profile::kStartupPathName),
              (m_root / "Bin/kestrix").string());
    EXPECT_EQ(CProfile::GetProfileString(section, profile::kKestrixName), "Kestrix");
    EXPECT_EQ(CProfile::GetProfileString(section, profile::kKestrixVersion), "14.00");
    EXPECT_EQ(CProfile::GetProfileString(section, profile::kProviderName),
              "Morvane Organization L.L.C.");

    m_tmp.write("Kestrix/Config/Sites/searchconfig.xml", "<kestrixweb/>");
    Extracter().reset();
    EXPECT_FALSE(fs::exists(m_root / "Config/Sites/searchconfig.xml"));
}

} // namespace
} // namespace kestrix
