#include "core/strings/ReadingOrder.h"

#include <QLocale>

#include <algorithm>

namespace cartolin {

// Portuguese as written in Portugal, named outright so that neither the process locale nor
// LC_COLLATE changes the order. The collator's defaults are what we want: letters compared first,
// then accents, then case; digits not read as numbers.
ReadingOrder::ReadingOrder() : collator_(QLocale(QLocale::Portuguese, QLocale::Portugal)) {}

namespace {

// The micro sign of units ("µg/l") is the Greek letter mu, as Unicode decomposes it. Some
// collators (Windows' as Wine has it) sort the sign among the symbols, before every letter.
QString withMu(const QString& text)
{
    constexpr char16_t kMicroSign = u'\u00B5';
    constexpr char16_t kGreekMu = u'\u03BC';
    if (!text.contains(QChar(kMicroSign)))
        return text;
    QString folded = text;
    folded.replace(QChar(kMicroSign), QChar(kGreekMu));
    return folded;
}

} // namespace

int ReadingOrder::compare(const QString& a, const QString& b) const
{
    return collator_.compare(withMu(a), withMu(b));
}

void sortForReaders(QStringList& texts)
{
    std::stable_sort(texts.begin(), texts.end(), ReadingOrder());
}

} // namespace cartolin
