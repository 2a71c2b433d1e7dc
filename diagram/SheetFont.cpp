// Zelvanto — the font a sheet's texts are written in.
#include "diagram/SheetFont.h"

#include "base/SafeFile.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <vector>

namespace zelvanto {

namespace {

// The characters a sheet writes: marks, names, counts, captions, digits
// and Latin letters of names. A font whose measures for these stay in
// bounds lays out every sheet sanely.
const QString kTestLine = QStringLiteral("▲△先手後手持駒なし一二三四五六七八九十飛角金銀桂香歩と成龍馬同打まで手目"
                                         "０１２３４５６７８９0123456789AaWwgy");

Result OutOfBounds(const std::string& what, int pixelSize)
{
    return Result::Invalid("its " + what + " is out of bounds for " + std::to_string(pixelSize) + " pixels");
}

quint32 Big32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// Whether the font file's table directory, or each directory of a
// collection, lies within the file and points only within it: a file cut
// short, or an offset damaged, would have the font engine read tables that
// are not there.
Result CheckStructure(const QByteArray& bytes)
{
    const Result notAFont = Result::Failure(Result::Code::NotAFont);
    const qsizetype size = bytes.size();
    if (size < 12)
        return notAFont;
    std::vector<quint32> directories;
    if (bytes.startsWith("ttcf")) {
        const quint32 fonts = Big32(bytes, 8);
        if (fonts == 0 || 12 + qsizetype(fonts) * 4 > size)
            return notAFont;
        for (quint32 i = 0; i < fonts; ++i)
            directories.push_back(Big32(bytes, 12 + 4 * qsizetype(i)));
    } else {
        directories.push_back(0);
    }
    for (const quint32 at : directories) {
        if (qsizetype(at) + 12 > size)
            return notAFont;
        const quint32 version = Big32(bytes, at);
        if (version != 0x00010000u && version != 0x4F54544Fu /* OTTO */ && version != 0x74727565u /* true */)
            return notAFont;
        const qsizetype tables = quint8(bytes[at + 4]) << 8 | quint8(bytes[at + 5]);
        if (tables == 0 || qsizetype(at) + 12 + 16 * tables > size)
            return notAFont;
        for (qsizetype t = 0; t < tables; ++t) {
            const qsizetype entry = qsizetype(at) + 12 + 16 * t;
            const quint64 offset = Big32(bytes, entry + 8);
            const quint64 length = Big32(bytes, entry + 12);
            if (offset + length > quint64(size))
                return notAFont;
        }
    }
    return {};
}

} // namespace

// Wild measures are what a damaged table gives, and they would lay a sheet
// out over its own board.
Result CheckSheetFontMeasures(const QFont& font, int pixelSize)
{
    const QFontMetrics metrics(font);
    const int limit = 4 * pixelSize;
    if (metrics.ascent() <= 0 || metrics.ascent() > limit)
        return OutOfBounds("ascent", pixelSize);
    if (metrics.descent() < 0 || metrics.descent() > limit)
        return OutOfBounds("descent", pixelSize);
    if (metrics.height() <= 0 || metrics.height() > 2 * limit)
        return OutOfBounds("line height", pixelSize);
    const QRect box(-limit, -limit, 3 * limit, 2 * limit);
    for (const QChar c : kTestLine) {
        const int advance = metrics.horizontalAdvance(c);
        if (advance < 0 || advance > limit)
            return OutOfBounds("advance of " + QString(c).toStdString(), pixelSize);
        const QRect ink = metrics.boundingRect(c);
        if (!ink.isEmpty() && !box.contains(ink))
            return OutOfBounds("ink of " + QString(c).toStdString(), pixelSize);
    }
    const QRect line = metrics.boundingRect(kTestLine);
    if (line.height() > 2 * limit || line.width() > limit * int(kTestLine.size()))
        return OutOfBounds("ink of a line", pixelSize);
    return {};
}

QFont WithSheetStyle(QFont font, int pixelSize)
{
    // What the chosen family lacks comes from the Japanese fonts the program
    // knows, in the order they are wanted for text of that size.
    const bool small = pixelSize <= 12;
    QStringList families = font.families();
    const QStringList installed = QFontDatabase::families();
    const QStringList wanted = small ? QStringList{"Misaki Gothic", "MisakiGothic", "IPAGothic"}
                                     : QStringList{"IPAexMincho", "IPAMincho", "IPAGothic"};
    for (const QString& family : wanted)
        if (installed.contains(family) && !families.contains(family))
            families += family;
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(pixelSize);
    if (small) {
        font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
        font.setHintingPreference(QFont::PreferFullHinting);
    } else {
        font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
        font.setHintingPreference(QFont::PreferNoHinting);
    }
    font.setKerning(false);
    return font;
}

std::vector<QFont> FallbackSheetFonts(int pixelSize)
{
    std::vector<QFont> fonts{WithSheetStyle(QFont(), pixelSize)};
    // Each installed family alone as well: a family that another file of
    // the same name shadows may give other measures than its own.
    const QStringList installed = QFontDatabase::families();
    for (const QString& family :
         {QStringLiteral("MisakiGothic"), QStringLiteral("IPAexMincho"), QStringLiteral("IPAGothic")})
        if (installed.contains(family)) {
            QFont alone = WithSheetStyle(QFont(family), pixelSize);
            alone.setFamilies({family});
            fonts.push_back(alone);
        }
    return fonts;
}

Expected<QFont> AcceptSheetFont(const QByteArray& bytes, int pixelSize)
{
    if (Result structure = CheckStructure(bytes); !structure.ok())
        return structure;
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0)
        return Result::Failure(Result::Code::NotAFont);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        QFontDatabase::removeApplicationFont(id);
        return Result::Failure(Result::Code::NotAFont);
    }
    // Measured exactly as the sheet will draw with it, fallbacks and all:
    // a family of the same name installed elsewhere may be the face Qt
    // picks, and what is measured must be what is drawn.
    const QFont font = WithSheetStyle(QFont(families.front()), pixelSize);
    if (Result measured = CheckSheetFontMeasures(font, pixelSize); !measured.ok()) {
        QFontDatabase::removeApplicationFont(id);
        return measured;
    }
    return font;
}

Expected<QFont> LoadSheetFont(const FolderHandle& folder, const std::string& name, int pixelSize)
{
    // Read straight into the bytes Qt keeps: a face of kanji is megabytes,
    // and each copy of it is as many pages to fault in, which took a fifth
    // of a single drawn diagram's run.
    const Expected<OpenedFile> file = OpenRegularFileBeneath(folder, name);
    if (!file.ok())
        return file.result();
    const auto size = static_cast<size_t>(file->status.st_size);
    if (size > kMaxFontBytes)
        return Result::Failure(Result::Code::TooLarge, folder.path() + name);
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    const Expected<size_t> read = ReadInto(file->fd.get(), bytes.data(), size);
    if (!read.ok())
        return read.result().setPath(folder.path() + name);
    bytes.truncate(static_cast<qsizetype>(*read)); // a file cut short while read is judged as it is
    Expected<QFont> font = AcceptSheetFont(bytes, pixelSize);
    if (!font.ok())
        font.failure().setPath(folder.path() + name);
    return font;
}

} // namespace zelvanto
