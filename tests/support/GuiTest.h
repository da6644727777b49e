#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

class wxCheckBox;
class wxWindow;

namespace kestrix::test {

// Starts wxWidgets with a bare application, runs `body` inside an active GUI
// event loop (so it may pump events, timers and pages) and cleans up; returns
// what `body` returned, or 1 when wxWidgets could not start (no display).
int RunWithWx(int argc, char** argv, const std::function<int()>& body);

// Runs the GUI event loop (events, timers, CallAfter, pages loading) until
// `done` answers true; false when `timeout` passed first.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));
// Runs the GUI event loop for `duration`.
void PumpFor(std::chrono::milliseconds duration);

// A click on a check box as the user makes it: the box changes, then tells.
void ClickBox(wxCheckBox* box);

// Saves what the screen shows of `window` as a PNG for a person to look at;
// false when it could not be written. The file goes to SnapshotPath(name).
bool SaveWindowPng(wxWindow* window, const std::string& name);
// build/tests/snapshots/<name>.png; the folder is made when missing.
std::filesystem::path SnapshotPath(const std::string& name);

} // namespace kestrix::test
