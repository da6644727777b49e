#pragma once

#include <string>

namespace kestrix {

// Where the site database comes from: the resource library in the program, a
// text of their own in tests. Called from any search thread, never at the same
// time (CSiteDatabase calls it under its lock).
class ISiteDatabaseSource {
public:
    virtual ~ISiteDatabaseSource() = default;

    // The database's text; false when it cannot be read.
    virtual bool ReadText(std::string& text) = 0;
    // Writes the database to `path`, replacing what the file held; false on failure.
    virtual bool WriteToFile(const std::string& path) = 0;
};

} // namespace kestrix
