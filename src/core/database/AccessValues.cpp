/*
 * Turns the raw values of an Access file into the values its working copy keeps. A Date/Time
 * double becomes a date and a time to the second, and then text in one of the DateForm shapes. A
 * Jet 4 text value is decoded from plain or compressed UTF-16LE, and a Single becomes the double
 * of its shortest decimal text. dateTimeText builds on oleDateTime, and jet4Text decodes both
 * plain text and the UTF-16 runs of compressed text through appendUtf16.
 */
#include "core/database/AccessValues.h"

#include <charconv>
#include <cmath>

namespace cartolin::access {

namespace {
constexpr qint64 kSecondsPerDay = 86400;
const QDate kBaseDate(1899, 12, 30);

void appendUtf16(QString& text, const char* data, qsizetype size)
{
    // An odd trailing byte makes no whole unit and is dropped.
    const qsizetype units = size / 2;
    for (qsizetype i = 0; i < units; ++i) {
        const auto low = static_cast<unsigned char>(data[2 * i]);
        const auto high = static_cast<unsigned char>(data[2 * i + 1]);
        text += QChar(static_cast<char16_t>(low | (high << 8)));
    }
}
} // namespace

std::optional<DateTimeValue> oleDateTime(double value)
{
    // Access holds 100-01-01 (-657434) to 9999-12-31 23:59:59 (2958465.99999).
    if (!std::isfinite(value) || value < -657435.0 || value >= 2958466.0)
        return std::nullopt;
    const double wholeDays = std::trunc(value);
    // The fraction's magnitude is the time from midnight whatever the sign: -1.25 gives wholeDays
    // -1 and 0.25 × 86400 = 21600 seconds, so 06:00 on 1899-12-29.
    auto seconds = static_cast<qint64>(std::llround(std::fabs(value - wholeDays) * kSecondsPerDay));
    QDate date = kBaseDate.addDays(static_cast<qint64>(wholeDays));
    // For example, 0.9999999999 rounds to 86400 seconds, which becomes 00:00 on the next day.
    if (seconds >= kSecondsPerDay) { // rounded up to the next midnight
        date = date.addDays(1);
        seconds -= kSecondsPerDay;
    }
    // The bounds above leave slack of about a day; this check gives the exact years 100 to 9999
    // after rounding has moved the date.
    if (!date.isValid() || date.year() < 100 || date.year() > 9999)
        return std::nullopt;
    return DateTimeValue{date, QTime(0, 0).addSecs(static_cast<int>(seconds))};
}

std::optional<QString> dateTimeText(double value, DateForm form)
{
    const std::optional<DateTimeValue> v = oleDateTime(value);
    if (!v)
        return std::nullopt;
    const QString day = v->date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = v->time.toString(QStringLiteral("HH:mm:ss"));
    const bool midnight = v->time == QTime(0, 0);
    const bool baseDay = v->date == kBaseDate;
    switch (form) {
    case DateForm::Date:
        if (midnight)
            return day;
        break;
    case DateForm::Time:
        if (baseDay)
            return time;
        break;
    case DateForm::DateTime:
        break;
    // 0.5 gives '12:00:00', 2.0 gives '1900-01-01', and 2.5 falls through to '1900-01-01
    // 12:00:00'; 0.0 is midnight on the base day and gives the day.
    case DateForm::Any:
        if (baseDay && !midnight)
            return time;
        if (midnight)
            return day;
        break;
    }
    return day + QLatin1Char(' ') + time;
}

QString jet4Text(const QByteArray& bytes)
{
    QString text;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    const bool compressed =
        size >= 2 && static_cast<unsigned char>(data[0]) == 0xFF && static_cast<unsigned char>(data[1]) == 0xFE;
    if (!compressed) {
        text.reserve(size / 2);
        appendUtf16(text, data, size);
        return text;
    }
    text.reserve(size);
    bool oneByte = true;
    qsizetype start = 2;
    // i runs up to size itself so the last run is flushed without a closing 00 byte; each 00 byte
    // ends a run, is itself skipped, and switches between one-byte and UTF-16LE characters.
    for (qsizetype i = 2; i <= size; ++i) {
        if (i < size && data[i] != 0)
            continue;
        if (oneByte) {
            for (qsizetype k = start; k < i; ++k)
                text += QChar(static_cast<char16_t>(static_cast<unsigned char>(data[k])));
        } else {
            appendUtf16(text, data + start, i - start);
        }
        oneByte = !oneByte;
        start = i + 1;
    }
    return text;
}

double singleAsDouble(float value)
{
    if (!std::isfinite(value))
        return static_cast<double>(value);
    // The shortest text that reads back to the same float, read as a double.
    char text[64];
    // to_chars without a format writes the shortest text that reads back to the same float; if
    // from_chars fails, result keeps the plain widened value.
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = static_cast<double>(value);
    std::from_chars(text, written.ptr, result);
    return result;
}

} // namespace cartolin::access
