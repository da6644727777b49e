#pragma once

#include "platform/xml/XmlDocument.h"

#include <functional>
#include <string>

namespace kestrix {

// The one way the program writes its XML files. Several threads load, change and save
// the same files (configuration, categories, site files); each file has a lock, held
// from the load to the end of the save, so no change is lost to another thread's save.
// A document whose load failed is never saved: that would put an empty or partial
// document over a file that merely could not be read. Saving writes a temporary file
// and renames it over the old one, so a crash leaves either file whole.
//
// A file's lock holds within the process, by the file's resolved path (so "a/./b.xml"
// and a link to it share one), and across processes, through an advisory lock on a lock
// file beside it (plug-ins, a second instance and outside tools write these files too).
// It is recursive: code holding a file's lock may save or update it again on the same
// thread.
class CSafeXmlFile {
public:
    using Change = std::function<bool(xml::XmlDocument& document)>;

    // Loads the file, lets `change` edit the document and saves it when `change`
    // answers true, all under the file's lock. A file that is missing or does not parse
    // is not handed to `change` and is left as it is. True when the file was saved.
    static bool Update(const std::string& path, const Change& change, std::string* error = nullptr);

    // How an update went when finding nothing to write is no failure.
    enum class Outcome { unchanged, saved, failed };
    // Update for edits of what the file may no longer hold: unchanged when `change`
    // wrote nothing to a file that loaded; failed, with `error`, when the file could
    // not be loaded or saved.
    static Outcome UpdateIfChanged(const std::string& path, const Change& change,
                                   std::string* error = nullptr);

    // Saves a document under the file's lock, to the file a link names rather than over
    // the link. Refused when the document's last load failed; a document built in
    // memory is saved.
    static bool Save(const xml::XmlDocument& document, const std::string& path,
                     std::string* error = nullptr);

    // Holds a file's lock for code that loads, changes and saves in steps of its own.
    class Lock {
    public:
        explicit Lock(const std::string& path);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        struct Entry; // defined in the source

    private:
        Entry& m_entry;
    };

    // The key under which a path is locked: its absolute, resolved form.
    static std::string LockKey(const std::string& path);
};

} // namespace kestrix
