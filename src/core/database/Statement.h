#pragma once

#include <QString>
#include <QVariantList>

namespace cartolin {

// One SQL statement: its text with "?" placeholders, and the values bound to them in order.
// Values are never spliced into the text, so a name with a quote is just a name.
struct Statement {
    QString text;
    QVariantList values;
    QString purpose; // what the statement is for, named in error messages ("reading the systems")
};

} // namespace cartolin
