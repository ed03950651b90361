#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace cartolin::sample {

// A sampling time as a minute of the day (0 to 1439), seconds dropped. Reads a time held as
// 'HH:MM[:SS]' text, as a QTime, or as a date-time (Access keeps a bare time on 1899-12-30), also
// in text form. nullopt when the value is not a time of day; the caller tests for Null first.
std::optional<int> minuteOfDay(const QVariant& value);
// The "HH:mm" text of a minute of the day, on a 24-hour clock, as the attribute table shows it.
// The same for a time held as text.
std::optional<int> minuteOfTimeText(QStringView text);
// The same for a text of ASCII characters only (read as the database keeps it, without a copy).
std::optional<int> minuteOfTimeText(QByteArrayView ascii);
const QString& minuteText(int minuteOfDay);

// The day of a date held as 'YYYY-MM-DD' text (a time may follow), a QDate or a QDateTime.
// An invalid date when the value is Null or cannot be read as a date.
QDate dayOf(const QVariant& value);
// The same for a date held as text.
QDate dayOfText(QStringView text);
QDate dayOfText(QByteArrayView ascii);

} // namespace cartolin::sample
