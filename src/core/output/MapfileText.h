#pragma once

#include <QString>

namespace cartolin {

// Every value a map file holds goes through here, so that MapServer reads back exactly the text
// given and nothing of it as a keyword, a comment or the end of the string.

// text as a double-quoted map file string.
QString mapString(const QString& text);

// text on a comment line ("# ..."), where MapServer reads nothing of it: kept on that one line.
QString mapComment(const QString& text);

} // namespace cartolin
