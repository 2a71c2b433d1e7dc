// Zelvanto — naming diagram files.
#include "diagram/OutputName.h"

#include <sys/stat.h>

#include <cstdio>

std::string OutputFileName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "vesk%04d.png", number);
    return name;
}

bool FileExists(const std::string& path)
{
    if (path.find('\0') != std::string::npos)
        return false;
    // stat() follows links: a link to a file counts as taken, a dangling one
    // as free (the exclusive create then finds the name in use and moves on).
    // A directory never counts, and neither does a name that cannot be
    // examined: whatever stands in the way shows up when the file is written.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int FindFreeOutputNumber(const std::string& dir, int from)
{
    for (int n = from < 0 ? 0 : from; n < kOutputNameCount; ++n) {
        if (!FileExists(dir + OutputFileName(n)))
            return n;
    }
    return -1;
}

std::string FindFreeOutputName(const std::string& dir, int from)
{
    const int n = FindFreeOutputNumber(dir, from);
    return n < 0 ? std::string() : dir + OutputFileName(n);
}
