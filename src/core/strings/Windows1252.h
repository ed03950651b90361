#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace cartolin {

// Windows-1252, the code page of the dBASE tables and the templates. Every character is one byte;
// a character the code page lacks (a surrogate pair counts as one character) becomes '?'.

// The byte of one code point, or 0 when the code page lacks it (U+0000 itself is not wanted).
char windows1252Byte(char32_t codePoint);

// Writes the bytes of text into out, at most maxBytes of them, and returns how many it wrote.
// Adds to replaced the number of written characters that became '?'.
qsizetype encodeWindows1252(QStringView text, char* out, qsizetype maxBytes, int& replaced);

// The text of Windows-1252 bytes (bytes the code page leaves undefined become U+FFFD).
QString decodeWindows1252(const QByteArray& bytes);

// Appends text as HTML character data: &, < and > escaped, and a character the code page lacks
// written as a numeric character reference, so nothing of it is lost.
void appendWindows1252Html(QStringView text, QByteArray& out);

} // namespace cartolin
