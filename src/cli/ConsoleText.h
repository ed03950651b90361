#pragma once

#include <QString>
#include <cstdio>

namespace cartolin::cli {

// Writes text meant for a person (messages, lists, reports, questions). Into a pipe or a file it
// goes in the system's 8-bit code page, as console programs write on Windows (UTF-8 on Linux), and
// the C library ends its lines as the system does. A Windows console shows bytes through a code page
// of its own (the OEM one), so there it gets the text as Unicode and shows every letter.
void printText(std::FILE* stream, const QString& text);

} // namespace cartolin::cli
