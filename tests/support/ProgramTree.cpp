#include "tests/support/ProgramTree.h"

#include "core/config/CConfigData.h"
#include "tests/support/TempDir.h"

#include <filesystem>

namespace kestrix::test {

void MakeProgramTree(const TempDir& root, bool withWeb) {
    GetConfigData().SetProgramPath((root.path() / "Bin" / "kestrix").string());
    root.mkdir("Bin");
    if (withWeb) {
        std::filesystem::copy(std::filesystem::path(KESTRIX_SOURCE_DIR) / "resources/web",
                              root.path() / "Web", std::filesystem::copy_options::recursive);
    }
}

std::string LinkWebsite(const std::string& link, const std::string& friendlyName,
                        const std::string& address) {
    return "<website link=\"" + link + "\" friendlyname=\"" + friendlyName + "\"><url link=\"" +
           address +
           "\" method=\"GET\"><parsing><rule start=\"&lt;a\" end=\"&lt;/a&gt;\" incstart=\"1\" "
           "incend=\"1\" getlink=\"1\"/></parsing></url></website>";
}

} // namespace kestrix::test
