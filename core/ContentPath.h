#pragma once
// Where authored content is read from. The app sets it from its flags; tests and tools get the
// source tree's content/ folder by default.

#include <string>

// The content folder, ending in '/'.
const std::string& ContentDir();
void SetContentDir(std::string dir);
// ContentDir() + relative.
std::string ContentPath(const std::string& relative);
