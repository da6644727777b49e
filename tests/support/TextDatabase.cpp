#include "tests/support/TextDatabase.h"

#include <fstream>

namespace kestrix::test {

bool TextDatabase::WriteToFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << m_text;
    return static_cast<bool>(out);
}

} // namespace kestrix::test
