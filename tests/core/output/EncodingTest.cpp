/*
 * Checks the text and number encodings written into output files. Windows-1252 encoding is tested
 * for its mapping, its count of replaced characters and its byte limit. The HTML form of that
 * encoding is tested for its escapes and for numeric references to characters the code page lacks.
 * The fixed-width dBASE number formatting is tested to keep as many of four decimals as fit and to
 * fill the field with asterisks when the value cannot fit.
 */
#include "core/gathering/ShapeLayout.h"
#include "core/output/DbaseFields.h"

#include "core/strings/Windows1252.h"
#include <QList>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace cartolin;

namespace {

TEST(Windows1252, MapsTheCodePageAndMarksWhatItLacks)
{
    struct Case {
        QString text;
        QByteArray bytes;
        int replaced;
    };
    const QList<Case> cases = {
        {QStringLiteral("Análises"), "An\xE1lises", 0},
        {QStringLiteral("€ ‚ ƒ „ … † ‡ ˆ ‰ Š ‹ Œ Ž"),
         "\x80 \x82 \x83 \x84 \x85 \x86 \x87 \x88 \x89 \x8A \x8B \x8C \x8E", 0},
        {QStringLiteral("‘ ’ “ ” • – — ˜ ™ š › œ ž Ÿ"),
         "\x91 \x92 \x93 \x94 \x95 \x96 \x97 \x98 \x99 \x9A \x9B \x9C \x9E \x9F", 0},
        {QStringLiteral("ÿ µ º ª °"), "\xFF \xB5 \xBA \xAA \xB0", 0},
        // Control characters of the C1 range have no place in the code page, nor has "Ł" or "日".
        {QString(QChar(0x81)) + QStringLiteral("Ł日"), "???", 3},
        // A character outside the Basic Multilingual Plane is one character, one mark.
        {QStringLiteral("a😀b"), "a?b", 1},
    };
    for (const Case& c : cases) {
        QByteArray out(c.text.size(), '\0'); // never more bytes than UTF-16 units
        int replaced = 0;
        // The encoder returns the number of bytes it wrote, and the resize trims the buffer to
        // that.
        out.resize(encodeWindows1252(c.text, out.data(), out.size(), replaced));
        EXPECT_EQ(replaced, c.replaced) << c.text.toStdString();
        EXPECT_EQ(out, c.bytes) << c.text.toStdString();
        // Only lossless cases are decoded back, because a '?' mark cannot return the character it
        // replaced.
        if (c.replaced == 0) {
            EXPECT_EQ(decodeWindows1252(c.bytes), c.text);
        }
    }
}

TEST(Windows1252, StopsAtTheByteLimitAndCountsOnlyWhatItWrote)
{
    char out[4];
    int replaced = 0;
    // With a limit of 3 the encoder writes "ab" and one mark, then stops. The two later characters
    // are neither written nor counted.
    EXPECT_EQ(encodeWindows1252(QStringLiteral("ab日日日"), out, 3, replaced), 3);
    EXPECT_EQ(std::string(out, 3), "ab?");
    EXPECT_EQ(replaced, 1);
}

TEST(Windows1252, HtmlTextIsEscapedAndKeepsWhatTheCodePageLacks)
{
    QByteArray out;
    appendWindows1252Html(QStringLiteral("<10 & >5 µg 日😀"), out);
    EXPECT_EQ(out, QByteArray("&lt;10 &amp; &gt;5 \xB5g &#26085;&#128512;"));
}

TEST(DbaseNumbers, KeepAsManyDecimalsAsFitRoundedAndNeverCutADigit)
{
    struct Case {
        double value;
        int width;
        std::string expected;
        bool fits;
    };
    // At width 7, 123.45678 has three integer digits, leaving room for 3 decimals, so it rounds to
    // 123.457. 9999999.6 rounds to 10000000, which is eight digits, so the field becomes asterisks
    // and the call returns false.
    const QList<Case> cases = {
        {7.25, 7, " 7.2500", true},
        {12.5, 14, "       12.5000", true},
        {-99.99, 14, "      -99.9900", true},
        {-99.99, 7, "-99.990", true},
        {123.456, 7, "123.456", true},
        {123.45678, 7, "123.457", true},
        {-123.45678, 7, "-123.46", true},
        {99.99996, 7, "100.000", true},
        {1234567.4, 7, "1234567", true},
        {9999999.6, 7, "*******", false},
        {-0.00001, 7, " 0.0000", true},
        {0, 7, " 0.0000", true},
        {999999999.99994, 14, "999999999.9999", true},
        {1e300, 14, "**************", false},
        {std::nan(""), 7, "*******", false},
        {std::numeric_limits<double>::infinity(), 7, "*******", false},
    };
    for (const Case& c : cases) {
        // The buffer is prefilled with '#' so the comparison shows that every byte of the field is
        // written.
        std::string out(static_cast<std::size_t>(c.width), '#');
        EXPECT_EQ(formatDbaseNumber(c.value, c.width, 4, out.data()), c.fits) << c.value;
        EXPECT_EQ(out, c.expected) << c.value;
    }
}

} // namespace
