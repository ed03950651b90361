#pragma once

#include <QString>

// Text operations on whole characters: positions count from 1 and a character outside the Basic
// Multilingual Plane counts as one. Comparisons are exact and case-sensitive.
namespace cartolin {

bool SF_isNothing(const QString& text);
QString SF_replaceAllOnce(const QString& Haystack, const QString& Needle, const QString& NewNeedle);
QString SF_replaceAll(const QString& Haystack, const QString& Needle, const QString& NewNeedle);
QString SF_unAccent(const QString& text);

int SF_count(const QString& Haystack, const QString& Needle);
int SF_countWords(const QString& Haystack);
QString SF_getWord(const QString& Haystack, int Number);
int SF_InstrRev(const QString& Haystack, const QString& Needle);
QString SF_remove(const QString& Haystack, const QString& Needle);
QString SF_removeRev(const QString& Haystack, const QString& Needle);
QString SF_removeAllOnce(const QString& Haystack, const QString& Needle);
QString SF_removeAll(const QString& Haystack, const QString& Needle);
QString SF_replace(const QString& Haystack, const QString& Needle, const QString& NewNeedle);
QString SF_replaceRev(const QString& Haystack, const QString& Needle, const QString& NewNeedle);
QString SF_splitLeft(const QString& Haystack, const QString& Needle);
QString SF_splitRight(const QString& Haystack, const QString& Needle);
QString SF_unSpace(const QString& Haystack);

// The self-test's number: a text that reads as a number, rounded half to even to a 32-bit
// integer; anything else (or a number outside that range) gives 0.
int SF_TestNumber(const QString& text);
// The self-test's results message for the four inputs, lines separated by lineBreak.
QString SF_TestReport(const QString& Haystack, const QString& Needle, const QString& NewNeedle, int Number,
                      const QString& lineBreak);

} // namespace cartolin
