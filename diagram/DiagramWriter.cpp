// Zelvanto — writing a finished diagram as a new PNG file.
#include "diagram/DiagramWriter.h"

#include "base/SafeFile.h"
#include "diagram/OutputName.h"
#include "diagram/PngEncoder.h"
#include "picture/Picture.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// The picture is encoded once, before any name is taken, so that a slow or
// failing encode never holds a name and a retry writes the same bytes.
bool Encode(const QImage& image, std::string& bytes)
{
    const QByteArray png = EncodePng(image);
    if (png.isEmpty())
        return false;
    bytes.assign(png.constData(), static_cast<size_t>(png.size()));
    return true;
}

} // namespace

int StageDiagram(const std::string& dir, const QImage& image, StagedFile& staged)
{
    std::string bytes;
    if (!Encode(image, bytes))
        return EINVAL;
    return staged.Stage(dir + "vesk.png", bytes);
}

DiagramWrite PublishDiagram(const std::string& dir, StagedFile& staged, int from)
{
    // Each pass starts above the number that was found taken, so the loop
    // ends after at most 10000 attempts whatever else writes to the folder.
    for (;;) {
        const int number = FindFreeOutputNumber(dir, from);
        if (number < 0)
            return {EEXIST, {}};
        const std::string path = dir + OutputFileName(number);
        const int status = staged.PublishAs(path);
        if (status == 0)
            return {0, path, number};
        if (status != EEXIST)
            return {status, {}};
        // The name looked free but is in use: a file created meanwhile (by a
        // second copy of the program, say) or a dangling symbolic link, which
        // the search counts as free. Both are left alone. A directory is
        // different: the search skips it on purpose and picks it again on
        // every run, so it is reported rather than stepped over.
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return {EISDIR, {}};
        from = number + 1;
    }
}

DiagramWrite WriteDiagram(const std::string& dir, const QImage& image, int from)
{
    StagedFile staged;
    if (const int status = StageDiagram(dir, image, staged))
        return {status, {}};
    return PublishDiagram(dir, staged, from);
}

int WriteDiagramTo(const std::string& path, const QImage& image, bool replace)
{
    std::string bytes;
    if (!Encode(image, bytes))
        return EINVAL;
    return replace ? ReplaceFileAtomically(path, bytes) : CreateFileExclusively(path, bytes);
}
