#pragma once

#include <string>

namespace kestrix::test {

class TempDir;

// Points the configuration at a program in `root`/Bin and, when `withWeb`, copies the
// shipped web folder to `root`/Web.
void MakeProgramTree(const TempDir& root, bool withWeb = true);

// A `website` whose one url GETs `address` and keeps every link of the page as a result.
std::string LinkWebsite(const std::string& link, const std::string& friendlyName,
                        const std::string& address);

} // namespace kestrix::test
