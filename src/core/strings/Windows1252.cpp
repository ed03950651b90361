/*
 * Converts between text and Windows-1252 bytes in three ways: a byte array of fixed size, decoding
 * bytes back to text, and HTML character data. All three look up each character through
 * windows1252Byte, which checks the 0x80–0x9F table kHighControls. forEachCodePoint walks the text
 * one whole character at a time, so a surrogate pair becomes a single byte or reference rather
 * than two.
 */
#include "core/strings/Windows1252.h"

#include <QChar>

namespace cartolin {

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where the code page defines no character.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Calls visit(codePoint) for every character of text, a surrogate pair as one character and a
// lone surrogate as itself.
template <class Visit> void forEachCodePoint(QStringView text, Visit visit)
{
    // The visitor returns false to stop the walk early, which encodeWindows1252 uses when its
    // buffer is full.
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        char32_t codePoint = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            ++i;
        }
        if (!visit(codePoint))
            return;
    }
}

} // namespace

char windows1252Byte(char32_t codePoint)
{
    // Code points below 0x80 and from 0xA0 to 0xFF are the byte of the same value. For example,
    // U+00E9 gives 0xE9.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<char>(codePoint);
    // Any other character is searched for in the 32-entry table, and a character found at index i
    // becomes byte 0x80 + i.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == codePoint)
            return static_cast<char>(0x80 + i);
    return 0;
}

qsizetype encodeWindows1252(QStringView text, char* out, qsizetype maxBytes, int& replaced)
{
    qsizetype written = 0;
    forEachCodePoint(text, [&](char32_t codePoint) {
        // Stops before writing beyond maxBytes, so out needs room for maxBytes bytes. Characters
        // that were not written are not counted in replaced.
        if (written == maxBytes)
            return false;
        char byte = windows1252Byte(codePoint);
        // U+0000 passes through as byte 0 and is not counted as replaced. For example, "a😀" gives
        // 'a', '?' and adds 1 to replaced.
        if (byte == 0 && codePoint != 0) {
            byte = '?';
            ++replaced;
        }
        out[written++] = byte;
        return true;
    });
    return written;
}

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text;
    // Every byte becomes exactly one UTF-16 unit, so the reserve is exact.
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80 || value >= 0xA0)
            text += QChar(value);
        else if (const char16_t codePoint = kHighControls[value - 0x80])
            text += QChar(codePoint);
        else
            text += QChar::ReplacementCharacter;
    }
    return text;
}

void appendWindows1252Html(QStringView text, QByteArray& out)
{
    forEachCodePoint(text, [&](char32_t codePoint) {
        switch (codePoint) {
        case U'&':
            out += "&amp;";
            return true;
        case U'<':
            out += "&lt;";
            return true;
        case U'>':
            out += "&gt;";
            return true;
        default:
            break;
        }
        const char byte = windows1252Byte(codePoint);
        // For example, U+1F600 is written as "&#128512;".
        if (byte == 0 && codePoint != 0)
            out += "&#" + QByteArray::number(static_cast<uint>(codePoint)) + ';';
        else
            out += byte;
        return true;
    });
}

} // namespace cartolin
