#include "core/database/SampleValues.h"

#include <QDateTime>
#include <QTime>
#include <array>

namespace cartolin::sample {

namespace {

// The texts are read alike as UTF-16 (QStringView) or as ASCII bytes (QByteArrayView).
char16_t code(QChar c)
{
    return c.unicode();
}

char16_t code(char c)
{
    return static_cast<unsigned char>(c);
}

template <class Char> bool isDigit(Char c)
{
    return code(c) >= u'0' && code(c) <= u'9';
}

// The number the ASCII digits at..at+count stand for; the caller has found them digits.
template <class View> int digitsAt(View text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i)
        value = value * 10 + (code(text[i]) - u'0');
    return value;
}

// True when text starts with 'YYYY-MM-DD'.
template <class View> bool startsWithIsoDay(View text)
{
    if (text.size() < 10 || code(text[4]) != u'-' || code(text[7]) != u'-')
        return false;
    for (const qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isDigit(text[i]))
            return false;
    return true;
}

template <class View> bool endsDayPart(View text)
{
    return text.size() == 10 || code(text[10]) == u' ' || code(text[10]) == u'T';
}

// 'H:MM', 'HH:MM' or either followed by ':SS' (and a fraction), possibly after a day.
template <class View> std::optional<int> minuteOfText(View text)
{
    text = text.trimmed();
    if (startsWithIsoDay(text) && text.size() > 11 && endsDayPart(text))
        text = text.sliced(11);
    qsizetype i = 0;
    while (i < text.size() && i < 2 && isDigit(text[i]))
        ++i;
    if (i == 0 || i >= text.size() || code(text[i]) != u':')
        return std::nullopt;
    const int hours = digitsAt(text, 0, i);
    ++i;
    if (i + 2 > text.size() || !isDigit(text[i]) || !isDigit(text[i + 1]))
        return std::nullopt;
    const int minutes = digitsAt(text, i, 2);
    i += 2;
    if ((i < text.size() && code(text[i]) != u':') || hours > 23 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

template <class View> QDate dayOfView(View text)
{
    const View trimmed = text.trimmed();
    if (!startsWithIsoDay(trimmed) || !endsDayPart(trimmed))
        return {};
    return QDate(digitsAt(trimmed, 0, 4), digitsAt(trimmed, 5, 2), digitsAt(trimmed, 8, 2)); // invalid if no such day
}

} // namespace

std::optional<int> minuteOfTimeText(QStringView text)
{
    return minuteOfText(text);
}

std::optional<int> minuteOfTimeText(QByteArrayView ascii)
{
    return minuteOfText(ascii);
}

const QString& minuteText(int minuteOfDay)
{
    // One shared text per minute of the day, so a million records hold a handful of strings.
    static const std::array<QString, 24 * 60> texts = [] {
        std::array<QString, 24 * 60> all;
        for (int m = 0; m < 24 * 60; ++m)
            all[static_cast<std::size_t>(m)] =
                QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
        return all;
    }();
    return texts[static_cast<std::size_t>(minuteOfDay)];
}

std::optional<int> minuteOfDay(const QVariant& value)
{
    QTime time;
    switch (value.typeId()) {
    case QMetaType::QTime:
        time = value.toTime();
        break;
    case QMetaType::QDateTime:
        time = value.toDateTime().time();
        break;
    case QMetaType::QString:
        return minuteOfText(*static_cast<const QString*>(value.constData()));
    default:
        return minuteOfText(value.toString());
    }
    if (!time.isValid())
        return std::nullopt;
    return time.hour() * 60 + time.minute();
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
    default:
        return dayOfText(value.toString());
    }
}

QDate dayOfText(QStringView text)
{
    return dayOfView(text);
}

QDate dayOfText(QByteArrayView ascii)
{
    return dayOfView(ascii);
}

} // namespace cartolin::sample
