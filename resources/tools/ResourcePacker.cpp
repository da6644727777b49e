// Build tool: packs the web folder and the default configuration with
// CZipper::ZipFolder (so the shipped archives have exactly its shape, under the
// folder names the program reads), checks the site database, and writes the
// source that carries the three resources inside Kestrixui.
//
//   kx_resource_packer <web folder> <config folder> <site database> <output folder>

#include "archive/CUnzipper.h"
#include "archive/CZipper.h"
#include "archive/KestrixuiResources.h"
#include "core/config/CConfigData.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Blob {
    unsigned int id;
    fs::path file;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes beside the target and renames, so an interrupted build leaves no half file.
void WriteFile(const fs::path& path, const std::string& content) {
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) {
            throw std::runtime_error("cannot write " + temp.string());
        }
    }
    fs::rename(temp, path);
}

// The entry names that ZipFolder gives a tree: the folder's own name down,
// '\' separators, no folders, nothing whose name begins with a dot.
std::set<std::string> ExpectedEntries(const fs::path& folder) {
    std::set<std::string> names;
    const std::string top = folder.filename().string();
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename().string().front() == '.') {
            if (it->is_directory()) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!it->is_regular_file()) {
            continue;
        }
        std::string name = top + "/" + fs::relative(it->path(), folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        names.insert(name);
    }
    return names;
}

// The name a packed folder unpacks to: the program's own spelling of the folder
// below its root ("Web/", "Config/"), without the '/'. File systems here tell case,
// so the source folder's name is not used.
std::string UnpackedName(const char* folderName) {
    std::string name = folderName;
    while (!name.empty() && name.back() == '/') {
        name.pop_back();
    }
    return name;
}

// Copies `source` to `stage/<name>`, zips it there and checks that every file
// became one deflated entry.
fs::path PackFolder(const fs::path& source, const fs::path& stage, const std::string& name) {
    if (!fs::is_directory(source)) {
        throw std::runtime_error(source.string() + " is not a folder");
    }
    const fs::path copy = stage / name;
    fs::copy(source, copy, fs::copy_options::recursive);
    if (!kestrix::CZipper::ZipFolder(copy.c_str(), false)) {
        throw std::runtime_error("cannot zip " + copy.string());
    }
    const fs::path archive = copy.string() + ".zip";

    const std::set<std::string> expected = ExpectedEntries(copy);
    std::set<std::string> found;
    kestrix::CUnzipper unzipper(archive.c_str());
    kestrix::UZ_FileInfo info;
    for (bool more = unzipper.GotoFirstFile(); more; more = unzipper.GotoNextFile()) {
        if (!unzipper.GetFileInfo(info) || info.compressionMethod != 8) {
            throw std::runtime_error("bad entry in " + archive.string());
        }
        found.insert(info.name);
    }
    if (found != expected || unzipper.GetFileCount() != static_cast<int>(expected.size())) {
        throw std::runtime_error(archive.string() + " does not hold every file of " +
                                 source.string());
    }
    return archive;
}

// The name of the document's root element: what follows the declaration,
// comments, processing instructions and a document type.
std::string RootElementName(const std::string& text) {
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (;;) {
        at = text.find('<', at);
        if (at == std::string::npos) {
            return {};
        }
        if (text.compare(at, 4, "<!--") == 0) {
            at = text.find("-->", at);
        } else if (text.compare(at, 2, "<?") == 0 || text.compare(at, 2, "<!") == 0) {
            at = text.find('>', at);
        } else {
            const std::size_t end = text.find_first_of(" \t\r\n/>", at + 1);
            return end == std::string::npos ? std::string() : text.substr(at + 1, end - at - 1);
        }
        if (at == std::string::npos) {
            return {};
        }
    }
}

std::string AsmString(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string GeneratedSource(const std::vector<Blob>& blobs) {
    std::ostringstream asmText;
    asmText << ".section .rodata.kx_resources,\"a\",@progbits\n";
    for (const Blob& blob : blobs) {
        const std::string name = "kx_resource_" + std::to_string(blob.id);
        asmText << ".balign 16\n"
                << ".globl " << name << "\n.hidden " << name << "\n.type " << name << ", @object\n"
                << name << ":\n"
                << ".incbin \"" << AsmString(fs::absolute(blob.file).string()) << "\"\n"
                << ".size " << name << ", . - " << name << "\n"
                << ".globl " << name << "_end\n.hidden " << name << "_end\n"
                << name << "_end:\n";
    }
    asmText << ".previous\n";

    std::ostringstream out;
    out << "// Generated by kx_resource_packer from resources/: edits are lost at the next build.\n"
        << "#include \"resources/pack/ResourcePack.h\"\n\n"
        << "asm(\"";
    for (const char c : asmText.str()) {
        if (c == '\n') {
            out << "\\n\"\n    \"";
        } else if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else {
            out << c;
        }
    }
    out << "\");\n\nextern \"C\" {\n";
    for (const Blob& blob : blobs) {
        const std::string name = "kx_resource_" + std::to_string(blob.id);
        out << "__attribute__((visibility(\"hidden\"))) extern const unsigned char " << name
            << "[];\n"
            << "__attribute__((visibility(\"hidden\"))) extern const unsigned char " << name
            << "_end[];\n";
    }
    out << "}\n\nnamespace kestrix::resources {\n\nconst ResourceEntry g_resourceTable[] = {\n";
    for (const Blob& blob : blobs) {
        const std::string name = "kx_resource_" + std::to_string(blob.id);
        out << "    {" << kestrix::kResourceTypeHtml << ", " << blob.id << ", " << name << ", "
            << name << "_end},\n";
    }
    out << "};\nconst std::size_t g_resourceCount = " << blobs.size()
        << ";\n\n} // namespace kestrix::resources\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: %s <web folder> <config folder> <site database> <output folder>\n",
                     argv[0]);
        return 2;
    }
    try {
        const fs::path web = argv[1];
        const fs::path config = argv[2];
        const fs::path siteDatabase = argv[3];
        const fs::path output = argv[4];

        const fs::path stage = output / "stage";
        fs::remove_all(stage);
        fs::create_directories(stage);

        const fs::path webZip =
            PackFolder(web, stage, UnpackedName(kestrix::CConfigData::kWebFolderName));
        const fs::path configZip =
            PackFolder(config, stage, UnpackedName(kestrix::CConfigData::kConfigFolderName));

        const std::string siteText = ReadFile(siteDatabase);
        if (RootElementName(siteText) != "kestrixweb") {
            throw std::runtime_error(siteDatabase.string() +
                                     ": the root element is not kestrixweb");
        }
        const fs::path siteCopy = output / "sitedb.xml";
        WriteFile(siteCopy, siteText);

        const std::vector<Blob> blobs = {
            {kestrix::kResourceSiteDatabase, siteCopy},
            {kestrix::kResourceWebFolder, webZip},
            {kestrix::kResourceDefaultConfig, configZip},
        };
        WriteFile(output / "ResourceData.cpp", GeneratedSource(blobs));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kx_resource_packer: %s\n", error.what());
        return 1;
    }
    return 0;
}
