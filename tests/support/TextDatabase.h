#pragma once

#include "core/search/CSiteDatabase.h"

#include <string>
#include <utility>

namespace kestrix::test {

// A site database given as text.
class TextDatabase : public ISiteDatabaseSource {
public:
    explicit TextDatabase(std::string text)
        : m_text(std::move(text)) {}
    bool ReadText(std::string& text) override {
        text = m_text;
        return true;
    }
    bool WriteToFile(const std::string& path) override;

private:
    std::string m_text;
};

} // namespace kestrix::test
