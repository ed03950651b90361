#include "core/publish/CopyRows.h"

#include "core/basics/Error.h"
#include "core/strings/Windows1252.h"

#include <QDate>
#include <QList>
#include <QtEndian>
#include <cstring>

namespace cartolin {

namespace {

template <typename T> void appendBigEndian(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

template <typename T> void appendLittleEndian(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void appendDouble(QByteArray& out, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendLittleEndian(out, bits);
}

constexpr qint32 kDaysFrom1970To2000 = 10957; // PostgreSQL counts dates from 2000-01-01
constexpr quint32 kEwkbPoint = 1;
constexpr quint32 kEwkbHasSrid = 0x20000000;

} // namespace

QString TableColumn::sqlType() const
{
    switch (dbaseType) {
    case 'N':
    case 'F':
        return QStringLiteral("numeric(%1,%2)").arg(width).arg(decimals);
    case 'D':
        return QStringLiteral("date");
    case 'L':
        return QStringLiteral("varchar(1)");
    default:
        return QStringLiteral("varchar(%1)").arg(width > 0 ? width : 1);
    }
}

BinaryCopyRows::BinaryCopyRows()
{
    bytes_.append("PGCOPY\n\xff\r\n\0", 11);
    appendBigEndian<qint32>(bytes_, 0); // flags
    appendBigEndian<qint32>(bytes_, 0); // header extension
}

void BinaryCopyRows::beginRow(int fieldCount)
{
    appendBigEndian<qint16>(bytes_, static_cast<qint16>(fieldCount));
}

void BinaryCopyRows::addNull()
{
    appendBigEndian<qint32>(bytes_, -1);
}

void BinaryCopyRows::addPoint(double x, double y, int srid)
{
    const bool withSrid = srid > 0;
    appendBigEndian<qint32>(bytes_, withSrid ? 25 : 21);
    bytes_.append('\x01'); // little-endian
    appendLittleEndian<quint32>(bytes_, kEwkbPoint | (withSrid ? kEwkbHasSrid : 0));
    if (withSrid)
        appendLittleEndian<qint32>(bytes_, srid);
    appendDouble(bytes_, x);
    appendDouble(bytes_, y);
}

void BinaryCopyRows::addValue(const TableColumn& column, const QByteArray& raw)
{
    const QByteArray text = raw.trimmed();
    switch (column.dbaseType) {
    case 'N':
    case 'F':
        // A number too wide for its field is written as asterisks: the .dbf itself holds no value.
        if (text.isEmpty() || text.startsWith('*'))
            return addNull();
        return addNumeric(text);
    case 'D':
        if (text.isEmpty() || text == "00000000")
            return addNull();
        return addDate(text);
    default: {
        if (text.isEmpty())
            return addNull();
        // The table's text is Windows-1252; the server is sent UTF-8. Trailing blanks are padding.
        QByteArray value = raw;
        while (value.endsWith(' '))
            value.chop(1);
        const QByteArray utf8 = decodeWindows1252(value).toUtf8();
        appendBigEndian<qint32>(bytes_, static_cast<qint32>(utf8.size()));
        bytes_.append(utf8);
    }
    }
}

// numeric's binary form: base-10000 digits with the weight of the first, a sign and the count of
// decimals shown, taken from the digits as the .dbf writes them, so nothing is rounded.
void BinaryCopyRows::addNumeric(const QByteArray& text)
{
    QByteArray digits = text;
    bool negative = false;
    if (digits.startsWith('-') || digits.startsWith('+')) {
        negative = digits.startsWith('-');
        digits.remove(0, 1);
    }
    const qsizetype point = digits.indexOf('.');
    QByteArray whole = point < 0 ? digits : digits.left(point);
    QByteArray fraction = point < 0 ? QByteArray() : digits.mid(point + 1);
    const auto allDigits = [](const QByteArray& part) {
        for (char c : part)
            if (c < '0' || c > '9')
                return false;
        return true;
    };
    if (!allDigits(whole) || !allDigits(fraction) || (whole.isEmpty() && fraction.isEmpty()))
        throw Error(QStringLiteral("'%1' is not a number").arg(QString::fromLatin1(text)));
    const auto scale = static_cast<qint16>(fraction.size());
    whole = QByteArray((4 - whole.size() % 4) % 4, '0') + whole;
    fraction += QByteArray((4 - fraction.size() % 4) % 4, '0');
    QList<qint16> groups;
    const QByteArray all = whole + fraction;
    for (qsizetype i = 0; i < all.size(); i += 4)
        groups << static_cast<qint16>(all.mid(i, 4).toInt());
    qint16 weight = static_cast<qint16>(whole.size() / 4 - 1);
    while (!groups.isEmpty() && groups.first() == 0) {
        groups.removeFirst();
        --weight;
    }
    while (!groups.isEmpty() && groups.last() == 0)
        groups.removeLast();
    if (groups.isEmpty()) {
        weight = 0;
        negative = false;
    }
    appendBigEndian<qint32>(bytes_, static_cast<qint32>(8 + 2 * groups.size()));
    appendBigEndian<qint16>(bytes_, static_cast<qint16>(groups.size()));
    appendBigEndian<qint16>(bytes_, weight);
    appendBigEndian<quint16>(bytes_, negative ? 0x4000 : 0x0000);
    appendBigEndian<qint16>(bytes_, scale);
    for (qint16 group : groups)
        appendBigEndian<qint16>(bytes_, group);
}

void BinaryCopyRows::addDate(const QByteArray& text)
{
    const QDate day = QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
    if (!day.isValid())
        throw Error(QStringLiteral("'%1' is not a date").arg(QString::fromLatin1(text)));
    appendBigEndian<qint32>(bytes_, 4);
    appendBigEndian<qint32>(bytes_, static_cast<qint32>(day.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) -
                                        kDaysFrom1970To2000);
}

void BinaryCopyRows::finish()
{
    appendBigEndian<qint16>(bytes_, -1);
}

QByteArray BinaryCopyRows::take()
{
    QByteArray taken;
    taken.swap(bytes_);
    return taken;
}

} // namespace cartolin
