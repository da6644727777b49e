#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

class wxWindow;

namespace kestrix::test {

// Runs the GUI event loop (events, timers, CallAfter, pages loading) until
// `done` answers true; false when `timeout` passed first.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));
// Runs the GUI event loop for `duration`.
void PumpFor(std::chrono::milliseconds duration);

// Saves what the screen shows of `window` as a PNG for a person to look at;
// false when it could not be written. The file goes to SnapshotPath(name).
bool SaveWindowPng(wxWindow* window, const std::string& name);
// build/tests/snapshots/<name>.png; the folder is made when missing.
std::filesystem::path SnapshotPath(const std::string& name);

} // namespace kestrix::test
