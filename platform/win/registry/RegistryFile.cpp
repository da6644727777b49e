#include "platform/win/registry/RegistryFile.h"

#include "platform/fs/WriteFileAtomically.h"
#include "platform/text/Utf8.h"
#include "platform/xml/XmlEntityRefusal.h"
#include "platform/xml/XmlTreeHandles.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::registry {

namespace {

using xml::detail::XmlCharPtr;
using xml::detail::XmlDocPtr;
using xml::detail::XmlParserCtxtPtr;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

constexpr std::string_view kRoot = "registry";
constexpr std::string_view kHive = "hive";
constexpr std::string_view kKey = "key";
constexpr std::string_view kValue = "value";
constexpr std::string_view kTextType = "REG_SZ";
constexpr std::string_view kNumberType = "REG_DWORD";

const xmlChar* X(std::string_view literal) {
    return reinterpret_cast<const xmlChar*>(literal.data());
}

void InitXml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Keeps libxml2's complaints about a damaged file off the terminal.
void IgnoreXmlError(void* /*context*/, xmlError* /*error*/) {}

class QuietXmlErrors {
public:
    QuietXmlErrors()
        : m_handler(xmlStructuredError)
        , m_context(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(nullptr, IgnoreXmlError);
    }
    ~QuietXmlErrors() { xmlSetStructuredErrorFunc(m_context, m_handler); }
    QuietXmlErrors(const QuietXmlErrors&) = delete;
    QuietXmlErrors& operator=(const QuietXmlErrors&) = delete;

private:
    xmlStructuredErrorFunc m_handler;
    void* m_context;
};

std::string ToHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        auto c = static_cast<unsigned char>(byte);
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0x0F]);
    }
    return hex;
}

bool FromHex(std::string_view hex, std::string& bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (error != std::errc() || end != hex.data() + i + 2) {
            return false;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return true;
}

// Writes `text` as attribute `name`, or as `name-hex` when XML cannot carry it.
void PutText(xmlNode* node, std::string_view name, std::string_view text) {
    // Valid UTF-8 without the control characters XML cannot carry is stored as it is.
    if (text::IsXmlText(text)) {
        xmlNewProp(node, X(name), X(std::string(text)));
    } else {
        std::string hexName = std::string(name) + "-hex";
        xmlNewProp(node, X(hexName), X(ToHex(text)));
    }
}

bool GetText(xmlNode* node, std::string_view name, std::string& text) {
    if (XmlCharPtr plain{xmlGetProp(node, X(std::string(name)))}) {
        text = reinterpret_cast<const char*>(plain.get());
        return true;
    }
    std::string hexName = std::string(name) + "-hex";
    if (XmlCharPtr hex{xmlGetProp(node, X(hexName))}) {
        return FromHex(reinterpret_cast<const char*>(hex.get()), text);
    }
    return false;
}

bool IsElement(const xmlNode* node, std::string_view name) {
    return node->type == XML_ELEMENT_NODE &&
           std::string_view(reinterpret_cast<const char*>(node->name)) == name;
}

void WriteKey(xmlNode* element, const RegistryKeyNode& key) {
    for (const auto& [folded, value] : key.Values()) {
        xmlNode* child = xmlNewChild(element, nullptr, X(kValue), nullptr);
        PutText(child, "name", value.name);
        if (value.type == REG_DWORD) {
            DWORD number = 0;
            std::memcpy(&number, value.bytes.data(), sizeof(number));
            xmlNewProp(child, X("type"), X(kNumberType));
            xmlNewProp(child, X("data"), X(std::to_string(number)));
        } else {
            xmlNewProp(child, X("type"), X(kTextType));
            // No data attribute at all stands for a value without any bytes.
            if (!value.bytes.empty()) {
                PutText(child, "data",
                        std::string_view(value.bytes).substr(0, value.bytes.size() - 1));
            }
        }
    }
    for (std::size_t i = 0; i < key.SubKeyCount(); ++i) {
        const RegistryKeyNode* sub = key.SubKeyAt(i);
        xmlNode* child = xmlNewChild(element, nullptr, X(kKey), nullptr);
        PutText(child, "name", sub->Name());
        WriteKey(child, *sub);
    }
}

bool ReadValue(xmlNode* element, RegistryKeyNode& key) {
    std::string name;
    std::string type;
    if (!GetText(element, "name", name) || !GetText(element, "type", type)) {
        return false;
    }
    std::string data;
    bool hasData = GetText(element, "data", data);
    if (type == kNumberType) {
        DWORD number = 0;
        auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), number);
        if (!hasData || error != std::errc() || end != data.data() + data.size()) {
            return false;
        }
        key.SetValue(name, REG_DWORD,
                     std::string(reinterpret_cast<const char*>(&number), sizeof(number)));
        return true;
    }
    if (type == kTextType) {
        if (hasData) {
            data.resize(::strnlen(data.c_str(), data.size()));
            data.push_back('\0');
        }
        key.SetValue(name, REG_SZ, std::move(data));
        return true;
    }
    return false;
}

bool ReadKey(xmlNode* element, RegistryKeyNode& key) {
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (IsElement(child, kValue)) {
            if (!ReadValue(child, key)) {
                return false;
            }
        } else if (IsElement(child, kKey)) {
            std::string name;
            if (!GetText(child, "name", name) || name.empty() ||
                name.find('\\') != std::string::npos || name.size() > kMaxRegistryKeyName) {
                return false;
            }
            if (!ReadKey(child, key.AddSubKey(name))) {
                return false;
            }
        }
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& content, int& error) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = errno;
        return false;
    }
    content.clear();
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd.get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = errno;
            return false;
        }
        if (got == 0) {
            return true;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

bool Serialize(const RegistryHives& hives, std::string& bytes) {
    XmlDocPtr doc{xmlNewDoc(X("1.0"))};
    if (!doc) {
        return false;
    }
    xmlNode* root = xmlNewNode(nullptr, X(kRoot));
    xmlDocSetRootElement(doc.get(), root);
    for (const RegistryKeyNode* hive : {&hives.currentUser, &hives.classesRoot}) {
        xmlNode* element = xmlNewChild(root, nullptr, X(kHive), nullptr);
        xmlNewProp(element, X("name"), X(hive->Name()));
        WriteKey(element, *hive);
    }
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
    XmlCharPtr owned{text};
    if (!owned || size <= 0) {
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(owned.get()), static_cast<std::size_t>(size));
    return true;
}

} // namespace

RegistryFile::LoadResult RegistryFile::Load(const std::string& path, RegistryHives& hives) {
    hives = RegistryHives{};
    std::string content;
    int error = 0;
    if (!ReadWholeFile(path, content, error)) {
        return error == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    }
    InitXml();
    XmlDocPtr doc;
    {
        QuietXmlErrors quiet;
        XmlParserCtxtPtr parser(xmlNewParserCtxt());
        if (!parser) {
            return LoadResult::Unreadable;
        }
        const xml::detail::XmlEntityRefusal refusal(parser.get());
        doc.reset(xmlCtxtReadMemory(parser.get(), content.data(), static_cast<int>(content.size()),
                                    path.c_str(), nullptr, XML_PARSE_NONET));
        if (refusal.refused()) {
            return LoadResult::Corrupt;
        }
    }
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root == nullptr || !IsElement(root, kRoot)) {
        return LoadResult::Corrupt;
    }
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (!IsElement(child, kHive)) {
            continue;
        }
        std::string name;
        GetText(child, "name", name);
        RegistryKeyNode* hive = name == hives.currentUser.Name()   ? &hives.currentUser
                                : name == hives.classesRoot.Name() ? &hives.classesRoot
                                                                   : nullptr;
        if (hive != nullptr && !ReadKey(child, *hive)) {
            hives = RegistryHives{};
            return LoadResult::Corrupt;
        }
    }
    return LoadResult::Loaded;
}

bool RegistryFile::MakeFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) {
        return true;
    }
    std::filesystem::create_directories(folder.parent_path(), ec);
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool RegistryFile::Save(const std::string& path, const RegistryHives& hives,
                        const std::function<void()>& beforeRename) {
    InitXml();
    std::string bytes;
    if (!Serialize(hives, bytes)) {
        return false;
    }
    if (!MakeFolder(path)) {
        return false;
    }
    // Only the user may read the store.
    fs::AtomicWriteOptions options;
    options.mode = 0600;
    options.beforeRename = beforeRename;
    return fs::WriteFileAtomically(path, bytes, options);
}

} // namespace kestrix::registry
