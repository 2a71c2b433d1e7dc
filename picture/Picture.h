// Zelvanto — our picture layer over QImage: load with limits, copy.
#pragma once

#include "base/Beneath.h"
#include "base/Result.h"

#include <QImage>

#include <string>

// Limits that keep a hostile or broken file from hanging the program or
// exhausting memory. The board and every piece picture get the same ones.
struct PictureLimits {
    size_t maxFileBytes = 32u * 1024u * 1024u;
    int maxSide = 8192;
    qint64 maxPixels = 16ll * 1024 * 1024;
};

// One picture: either loaded (a decoded image) or empty.
class Picture {
public:
    Picture() = default;

    // Decodes path into this picture; on failure the picture is empty. Only
    // a regular file within the limits is read, and it is read without
    // blocking, so a FIFO or device never hangs the caller. A picture over
    // the limits fails with TooLarge, bytes that do not decode (or decode to
    // no pixels at all) with NotAPicture; a failure of Load names path.
    Result Load(const std::string& path, const PictureLimits& limits = {});
    // The same for a name beneath folder (see OpenBeneath): one that leads
    // outside it fails with OutsideFolder. A failure names the folder's
    // path joined with name.
    Result Load(const FolderHandle& folder, const std::string& name, const PictureLimits& limits = {});
    Result LoadFromBytes(const std::string& bytes, const PictureLimits& limits = {});

    bool IsNull() const { return m_image.isNull(); }
    int GetWidth() const { return m_image.width(); }
    int GetHeight() const { return m_image.height(); }
    const QImage& image() const { return m_image; }
    QImage& image() { return m_image; }

    // Copies this picture's whole area to (x, y) of dest, replacing the pixels
    // there: no blending and no transparent colour. Clipped to dest; an empty
    // picture copies nothing. dest keeps its size and its alpha channel or
    // lack of one; a dest that is not already ARGB32 or RGB32 is converted to
    // the one of them that matches first, so no colour of the piece is lost.
    void CopyTo(Picture& dest, int x, int y) const;

private:
    QImage m_image;
};
