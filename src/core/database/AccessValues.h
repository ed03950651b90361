#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// How the values of an Access file are turned into the values of its working copy. Kept apart
// from the file reading so that the conversions can be tested on values the fixture lacks.
namespace cartolin::access {

// A Date/Time value of an Access file: days since 1899-12-30, the fraction being the time of day
// measured from midnight whatever the sign of the day (-1.25 is 1899-12-29 06:00).
struct DateTimeValue {
    QDate date;
    QTime time; // to the second
};

// The date and time a stored value stands for, rounded to the second; nothing for a value
// outside the years 100 to 9999, which Access itself cannot hold.
std::optional<DateTimeValue> oleDateTime(double value);

// How a Date/Time column is kept in the working copy.
enum class DateForm {
    Date,     // a day: 'YYYY-MM-DD' (a value with a time of day keeps it: 'YYYY-MM-DD HH:MM:SS')
    Time,     // a time of day on the base date: 'HH:MM:SS' (a value on another day keeps its day)
    DateTime, // 'YYYY-MM-DD HH:MM:SS'
    Any,      // a column of unknown use: the shortest of the three that loses nothing
};

// The text a Date/Time value is kept as; nothing when oleDateTime gives nothing.
std::optional<QString> dateTimeText(double value, DateForm form);

// The text of a Jet 4 text value: UTF-16LE, or Access's Unicode compression (a leading FF FE,
// then runs of one-byte characters and of UTF-16LE characters, each 00 byte switching between them).
QString jet4Text(const QByteArray& bytes);

// A Single (4-byte float) as the double of its shortest decimal text, so 8.8 stays 8.8 and does
// not become 8.800000190734863.
double singleAsDouble(float value);

} // namespace cartolin::access
