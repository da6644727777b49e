#pragma once

#include <string>

namespace kestrix {

class CSiteWebsite;

// Writes the clone files of split site definitions: `SearchWork/configNNN.xml` in the
// sites folder, numbered from 000 up. Several search threads write clones at once; a
// number is claimed by creating its file exclusively, so no two clones share a file.
class CCloneFileWriter {
public:
    static constexpr const char* kWorkFolder = "SearchWork";

    explicit CCloneFileWriter(std::string sitesFolder);

    // The clone folder of a sites folder, given with or without its trailing '/'; the
    // controller tells clone files by the same path.
    static std::string CloneFolder(const std::string& sitesFolder);

    // Writes a document whose root `kestrixweb` holds a copy of the website as it is in
    // memory. Answers the new file's path, or empty when nothing could be written.
    std::string WriteCloneFile(const CSiteWebsite& website) const;

    // Creates the first free file of the numbered names in `folder` and answers its
    // path; empty when none can be created.
    static std::string ClaimFreeName(const std::string& folder);

private:
    std::string m_sitesFolder;
};

} // namespace kestrix
