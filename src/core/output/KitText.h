#pragma once

#include <QString>

namespace cartolin {

// Every value the serving kit writes (folder paths, map file names) goes through one of these, each
// for the language of the file it lands in, so that no name becomes code there.

// text as a JavaScript string literal that may stand inside an HTML <script> element: quotes,
// backslashes, '<', '>', '&' and every character outside printable ASCII become \uXXXX escapes, so
// neither "</script>" nor a line separator can end the script or the string.
QString javaScriptString(const QString& text);

// text as a double-quoted Apache configuration argument: '"' and '\' are escaped with '\'. Line
// breaks cannot be carried in one directive and become spaces.
QString apacheString(const QString& text);

// text matched literally in a POSIX extended regular expression (what MapServer's MS_MAP_PATTERN
// is): every character that the syntax gives a meaning is escaped with '\'.
QString extendedRegexLiteral(const QString& text);

// A name that a URL path carries as it is: ASCII letters, digits, '-' and '_'; anything else
// becomes '-'. Never empty.
QString urlSafeName(const QString& text);

} // namespace cartolin
