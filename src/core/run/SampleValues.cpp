/*
 * Turns date and time values into a day and a shared "HH:MM" text of the minute of the day. QTime
 * and QDateTime values are read directly; any other value is read as its text, which may start
 * with an ISO day and a space or 'T' before the time. A value that gives no valid time or day
 * yields nullopt or an invalid QDate.
 */
#include "run/SampleValues.h"

#include <QDateTime>
#include <QTime>
#include <array>

namespace cartolin::sample {

namespace {

// One shared text per minute of the day, so a million records hold a handful of strings.
const QString& minuteText(int minuteOfDay)
{
    // Built once, on the first call; the index must lie in 0..1439, which both callers ensure.
    static const std::array<QString, 24 * 60> texts = [] {
        std::array<QString, 24 * 60> all;
        for (int m = 0; m < 24 * 60; ++m)
            all[static_cast<std::size_t>(m)] =
                QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
        return all;
    }();
    return texts[static_cast<std::size_t>(minuteOfDay)];
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// True when text starts with 'YYYY-MM-DD'.
bool startsWithIsoDay(QStringView text)
{
    // Only the dashes and three digits are checked; dayOf leaves the full check of the day to
    // QDate.
    return text.size() >= 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') && isDigit(text[0]) &&
           isDigit(text[5]) && isDigit(text[8]);
}

// 'H:MM', 'HH:MM' or either followed by ':SS' (and a fraction); the minute of the day, or -1.
int minuteOfText(QStringView text)
{
    text = text.trimmed();
    // A leading day such as "2024-03-01T07:05" is dropped, leaving "07:05".
    if (startsWithIsoDay(text) && text.size() > 11 && (text[10] == QLatin1Char(' ') || text[10] == QLatin1Char('T')))
        text = text.mid(11);
    qsizetype i = 0;
    int hours = 0;
    while (i < text.size() && i < 2 && isDigit(text[i]))
        hours = hours * 10 + text[i++].digitValue();
    if (i == 0 || i >= text.size() || text[i] != QLatin1Char(':'))
        return -1;
    ++i;
    if (i + 2 > text.size() || !isDigit(text[i]) || !isDigit(text[i + 1]))
        return -1;
    const int minutes = text[i].digitValue() * 10 + text[i + 1].digitValue();
    i += 2;
    // Seconds and fractions are not read: "7:05:30.5" gives 7*60+5 = 425.
    if (i < text.size() && text[i] != QLatin1Char(':'))
        return -1;
    // Checked after parsing, so "24:00" or "9:60" give -1.
    if (hours > 23 || minutes > 59)
        return -1;
    return hours * 60 + minutes;
}

} // namespace

std::optional<QString> shortTime(const QVariant& value)
{
    QTime time;
    switch (value.typeId()) {
    case QMetaType::QTime:
        time = value.toTime();
        break;
    case QMetaType::QDateTime:
        time = value.toDateTime().time();
        break;
    default: {
        const int minute = minuteOfText(value.toString());
        if (minute < 0)
            return std::nullopt;
        return minuteText(minute);
    }
    }
    if (!time.isValid())
        return std::nullopt;
    return minuteText(time.hour() * 60 + time.minute());
}

QDate dayOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    default: {
        const QString text = value.toString().trimmed();
        if (!startsWithIsoDay(text) ||
            (text.size() > 10 && text[10] != QLatin1Char(' ') && text[10] != QLatin1Char('T')))
            return {};
        // A day QDate rejects, such as "2024-02-30", gives an invalid QDate, as the early return
        // does.
        return QDate::fromString(QStringView(text).left(10), Qt::ISODate);
    }
    }
}

} // namespace cartolin::sample
