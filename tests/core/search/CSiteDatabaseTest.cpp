#include "core/search/CSiteDatabase.h"

#include "core/site/CSiteDocument.h"
#include "core/site/CSiteWebsite.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace kestrix::test {
namespace {

// A database of exactly `size` bytes with one website.
std::string DatabaseOfSize(std::size_t size) {
    const std::string head = "<kestrixweb><website link=\"only\" friendlyname=\"Only\"/><!--";
    const std::string tail = "--></kestrixweb>";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

class CountingSource : public ISiteDatabaseSource {
public:
    explicit CountingSource(std::string text, bool readable = true)
        : m_text(std::move(text))
        , m_readable(readable) {}
    bool ReadText(std::string& text) override {
        ++reads;
        if (!m_readable) {
            return false;
        }
        text = m_text;
        return true;
    }
    bool WriteToFile(const std::string& path) override {
        {
            std::lock_guard<std::mutex> lk(lock);
            paths.push_back(path);
        }
        if (!m_readable) {
            return false;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << m_text;
        return static_cast<bool>(out);
    }

    std::atomic<int> reads{0};
    std::mutex lock;
    std::vector<std::string> paths;

private:
    std::string m_text;
    bool m_readable;
};

// The temporary folder of one test, as TMPDIR.
class SiteDatabaseTest : public ::testing::Test {
protected:
    SiteDatabaseTest() { ::setenv("TMPDIR", tmp.path().c_str(), 1); }
    ~SiteDatabaseTest() override {
        ::unsetenv("TMPDIR");
        CSiteDatabase::Get().SetSource(nullptr);
    }
    std::size_t FilesLeft() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(tmp.path()),
                          std::filesystem::directory_iterator()));
    }
    static std::string OnlyLink(const xml::XmlDocument& document) {
        return CSiteDocument(document).FindWebsite("only") ? "only" : "";
    }

    TempDir tmp;
};

TEST_F(SiteDatabaseTest, TextUpToTheLimitIsKeptALongerOneGoesThroughATemporaryFile) {
    struct Case {
        std::size_t size;
        bool cached;
    };
    for (const Case& c : {Case{CSiteDatabase::kLargestCachedText, true},
                          Case{CSiteDatabase::kLargestCachedText + 1, false}}) {
        SCOPED_TRACE(c.size);
        auto source = std::make_shared<CountingSource>(DatabaseOfSize(c.size));
        CSiteDatabase::Get().SetSource(source);
        for (int load = 0; load < 3; ++load) {
            xml::XmlDocument document;
            ASSERT_TRUE(LoadSiteDatabase(document));
            EXPECT_EQ(OnlyLink(document), "only");
        }
        EXPECT_EQ(CSiteDatabase::Get().IsTextCached(), c.cached);
        EXPECT_EQ(source->reads.load(), 1) << "the text is read once per run";
        EXPECT_EQ(source->paths.size(), c.cached ? 0u : 3u);
        for (const std::string& path : source->paths) {
            EXPECT_EQ(std::filesystem::path(path).parent_path(), tmp.path());
            EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("kxtd", 0), 0u) << path;
        }
        EXPECT_EQ(FilesLeft(), 0u) << "temporary files are deleted";
    }
}

TEST_F(SiteDatabaseTest, LoadsAtTheSameTimeNeverShareATemporaryFile) {
    auto source =
        std::make_shared<CountingSource>(DatabaseOfSize(CSiteDatabase::kLargestCachedText + 100));
    CSiteDatabase::Get().SetSource(source);
    std::atomic<int> loaded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int load = 0; load < 4; ++load) {
                xml::XmlDocument document;
                if (LoadSiteDatabase(document) && OnlyLink(document) == "only") {
                    ++loaded;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(loaded.load(), 32);
    EXPECT_EQ(source->reads.load(), 1);
    EXPECT_EQ(std::set<std::string>(source->paths.begin(), source->paths.end()).size(), 32u);
    EXPECT_EQ(FilesLeft(), 0u);
}

TEST_F(SiteDatabaseTest, TheSharedDatabaseIsParsedOnceUntilTheSourceChanges) {
    auto first = std::make_shared<CountingSource>(DatabaseOfSize(1000));
    CSiteDatabase::Get().SetSource(first);
    const auto shared = CSiteDatabase::Get().GetShared();
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->FindWebsite("only"));
    EXPECT_EQ(CSiteDatabase::Get().GetShared(), shared);

    CSiteDatabase::Get().SetSource(
        std::make_shared<CountingSource>("<kestrixweb><website link=\"other\"/></kestrixweb>"));
    const auto replaced = CSiteDatabase::Get().GetShared();
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced, shared);
    EXPECT_TRUE(replaced->FindWebsite("other"));
    EXPECT_TRUE(shared->FindWebsite("only")) << "a holder keeps the database it had";
}

TEST_F(SiteDatabaseTest, AnUnreadableOrBrokenDatabaseLoadsNothing) {
    for (auto source : {std::make_shared<CountingSource>("", false),
                        std::make_shared<CountingSource>("<kestrixweb><website")}) {
        CSiteDatabase::Get().SetSource(source);
        xml::XmlDocument document;
        EXPECT_FALSE(LoadSiteDatabase(document));
        EXPECT_FALSE(CSiteDatabase::Get().GetShared());
        EXPECT_EQ(FilesLeft(), 0u);
    }
}

} // namespace
} // namespace kestrix::test
