// Zelvanto — naming diagram files: the lowest free vesk%04d.png.
#pragma once

#include <string>

inline constexpr int kOutputNameCount = 10000;

// "vesk%04d.png" for number 0 to 9999.
std::string OutputFileName(int number);

// True when path names something that is not a directory. A search that
// fails for any reason counts as "does not exist".
bool FileExists(const std::string& path);

// dir + the lowest-numbered free name at or above `from`, or "" when every
// one of the 10000 names is taken. dir ends in '/'.
std::string FindFreeOutputName(const std::string& dir, int from = 0);

// The number of that name, or -1 when none is free.
int FindFreeOutputNumber(const std::string& dir, int from = 0);
