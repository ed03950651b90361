#include "core/strings/ReadingOrder.h"

#include <QLocale>

#include <algorithm>

namespace cartolin {

// Portuguese as written in Portugal, named outright so that neither the process locale nor
// LC_COLLATE changes the order. The collator's defaults are what we want: letters compared first,
// then accents, then case; digits not read as numbers.
ReadingOrder::ReadingOrder() : collator_(QLocale(QLocale::Portuguese, QLocale::Portugal)) {}

void sortForReaders(QStringList& texts)
{
    std::stable_sort(texts.begin(), texts.end(), ReadingOrder());
}

} // namespace cartolin
