#pragma once

#include <climits>

// Kestrixui is built with hidden visibility; what it offers to the program and
// to other users is marked with KESTRIXUI_API.
#define KESTRIXUI_API __attribute__((visibility("default")))

// The platform's path limit: no path handed to or built by the zip classes is
// longer, and the records' name fields are sized by it.
#ifndef MAX_PATH
#define MAX_PATH 4096
#endif
static_assert(MAX_PATH == PATH_MAX, "MAX_PATH must be the platform's path limit");
