#include "core/config/DefaultBrowser.h"

#include "platform/fs/JoinPath.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrix {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view TrimQuotes(std::string_view text) {
    while (!text.empty() && text.front() == '"') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == '"') {
        text.remove_suffix(1);
    }
    return text;
}

// The string escapes of desktop files; any other backslash pair is left for the Exec
// quoting rules.
std::string UnescapeString(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[i + 1];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += next;
            break;
        }
        ++i;
    }
    return out;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Absolute folders of a colon-separated list; relative and empty entries would
// depend on the current folder and are skipped.
std::vector<std::string> AbsoluteFolders(std::string_view list) {
    std::vector<std::string> folders;
    while (true) {
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        if (!entry.empty() && entry.front() == '/') {
            folders.emplace_back(entry);
        }
        if (colon == std::string_view::npos) {
            break;
        }
        list.remove_prefix(colon + 1);
    }
    return folders;
}

std::string EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

} // namespace

std::string CutOpenCommand(std::string_view command) {
    std::string_view text = command;
    const auto cutBefore = [&text](std::size_t position) {
        if (position != std::string_view::npos) {
            text = text.substr(0, position);
        }
    };
    cutBefore(text.find("\"%1"));
    cutBefore(text.find("\" -"));
    // An option, not a part of a name such as "x-url-handler".
    for (std::size_t at = text.find("-url"); at != std::string_view::npos;
         at = text.find("-url", at + 1)) {
        if (at == 0 || IsBlank(text[at - 1]) || text[at - 1] == '"') {
            cutBefore(at);
            break;
        }
    }
    return std::string(TrimQuotes(TrimBlanks(text)));
}

std::string RemoveFieldCodes(std::string_view exec) {
    std::string out;
    out.reserve(exec.size());
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] != '%') {
            out += exec[i];
            continue;
        }
        if (i + 1 < exec.size() && exec[i + 1] == '%') {
            out += '%';
        }
        ++i; // the code's letter goes with it
    }
    return out;
}

std::string FirstExecArgument(std::string_view exec) {
    std::size_t i = 0;
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) {
        ++i;
    }
    std::string argument;
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) {
                const char next = exec[i + 1];
                if (next == '"' || next == '`' || next == '$' || next == '\\') {
                    argument += next;
                    ++i;
                    continue;
                }
            }
            argument += exec[i];
        }
        return argument;
    }
    for (; i < exec.size() && exec[i] != ' ' && exec[i] != '\t'; ++i) {
        argument += exec[i];
    }
    return argument;
}

std::string BrowserCommandFromExec(std::string_view exec) {
    return CutOpenCommand(FirstExecArgument(RemoveFieldCodes(exec)));
}

std::optional<std::string> DesktopEntryExec(std::string_view content) {
    if (content.substr(0, 3) == "\xEF\xBB\xBF") {
        content.remove_prefix(3);
    }
    std::string_view group;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string_view trimmed = TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == '#') {
            continue;
        }
        if (trimmed.front() == '[') {
            const std::size_t close = trimmed.rfind(']');
            group =
                close == std::string_view::npos ? std::string_view() : trimmed.substr(1, close - 1);
            continue;
        }
        if (group != "Desktop Entry") {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || TrimBlanks(line.substr(0, equals)) != "Exec") {
            continue;
        }
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        return UnescapeString(value);
    }
    return std::nullopt;
}

bool IsDesktopFileId(std::string_view id) {
    constexpr std::string_view suffix = ".desktop";
    if (id.size() <= suffix.size() || id.size() > 255 || id.front() == '.' ||
        id.substr(id.size() - suffix.size()) != suffix) {
        return false;
    }
    for (const char c : id) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string FindDesktopFile(std::string_view id) {
    if (!IsDesktopFileId(id)) {
        return {};
    }
    std::vector<std::string> folders;
    const std::string dataHome = EnvValue("XDG_DATA_HOME");
    if (!dataHome.empty() && dataHome.front() == '/') {
        folders.push_back(dataHome);
    } else {
        const std::string home = EnvValue("HOME");
        if (!home.empty() && home.front() == '/') {
            folders.push_back(fs::JoinPath(home, ".local/share"));
        }
    }
    std::string dataDirs = EnvValue("XDG_DATA_DIRS");
    if (dataDirs.empty()) {
        dataDirs = "/usr/local/share/:/usr/share/";
    }
    for (std::string& folder : AbsoluteFolders(dataDirs)) {
        folders.push_back(std::move(folder));
    }
    for (const std::string& folder : folders) {
        const std::string candidate = fs::JoinPath(fs::JoinPath(folder, "applications"), id);
        if (IsRegularFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

std::string ResolveProgram(std::string_view program, std::string_view searchPath) {
    if (program.empty()) {
        return {};
    }
    if (program.find('/') != std::string_view::npos) {
        const std::string path(program);
        return program.front() == '/' && IsExecutableFile(path) ? path : std::string();
    }
    for (const std::string& folder : AbsoluteFolders(searchPath)) {
        const std::string candidate = fs::JoinPath(folder, program);
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

} // namespace kestrix
