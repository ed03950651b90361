/*
 * Encodes rows for PostgreSQL's binary COPY into one growing buffer. The constructor writes the
 * header, each row is a beginRow followed by exactly that many add calls, and finish writes the
 * trailer. Lengths, counts and integers go big-endian, as the format requires, while a point field
 * holds little-endian EWKB. take() hands over what is buffered and empties the buffer, so a caller
 * can send the stream in chunks.
 */
#include "core/publish/CopyRows.h"

#include "core/basics/Error.h"
#include "core/strings/Windows1252.h"

#include <QByteArrayView>
#include <QDate>
#include <QtEndian>
#include <algorithm>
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

// The double's IEEE-754 bits are moved into an integer so they can be byte-ordered like any
// integer, matching the little-endian mark addPoint writes.
void appendDouble(QByteArray& out, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendLittleEndian(out, bits);
}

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
    // varchar needs a length of at least 1, so a field of width 0 still gets a valid type.
    default:
        return QStringLiteral("varchar(%1)").arg(width > 0 ? width : 1);
    }
}

BinaryCopyRows::BinaryCopyRows()
{
    // The format's fixed 11-byte signature; its length is given because it contains a zero byte
    // that would otherwise end it.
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

void BinaryCopyRows::addInteger(qint32 value)
{
    appendBigEndian<qint32>(bytes_, 4);
    appendBigEndian<qint32>(bytes_, value);
}

void BinaryCopyRows::addPoint(double x, double y, int srid)
{
    const bool withSrid = srid > 0;
    // Field length: 1 byte-order byte, a 4-byte type word and two 8-byte coordinates make 21; the
    // 4-byte SRID after the type word makes 25.
    appendBigEndian<qint32>(bytes_, withSrid ? 25 : 21);
    bytes_.append('\x01'); // little-endian
    appendLittleEndian<quint32>(bytes_, kEwkbPoint | (withSrid ? kEwkbHasSrid : 0));
    if (withSrid)
        appendLittleEndian<qint32>(bytes_, srid);
    appendDouble(bytes_, x);
    appendDouble(bytes_, y);
}

void BinaryCopyRows::addValue(const TableColumn& column, QByteArrayView raw)
{
    const QByteArrayView text = raw.trimmed();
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
        qsizetype size = raw.size();
        // Leading blanks of a text value are kept as part of it, unlike numbers and dates, which
        // are read from the fully trimmed text.
        while (size > 0 && raw.at(size - 1) == ' ')
            --size;
        const QByteArrayView value(raw.constData(), size);
        // Pure ASCII bytes are identical in Windows-1252 and UTF-8, so they go out without
        // decoding.
        const bool ascii = std::all_of(value.begin(), value.end(), [](char c) { return (c & 0x80) == 0; });
        if (ascii) {
            appendBigEndian<qint32>(bytes_, static_cast<qint32>(size));
            bytes_.append(value);
        } else {
            const QByteArray utf8 = decodeWindows1252(value.toByteArray()).toUtf8();
            appendBigEndian<qint32>(bytes_, static_cast<qint32>(utf8.size()));
            bytes_.append(utf8);
        }
    }
    }
}

// numeric's binary form: base-10000 digits with the weight of the first, a sign and the count of
// decimals shown, taken from the digits as the .dbf writes them, so nothing is rounded.
void BinaryCopyRows::addNumeric(QByteArrayView text)
{
    const char* at = text.constData();
    const char* const end = at + text.size();
    bool negative = false;
    if (at < end && (*at == '-' || *at == '+'))
        negative = *at++ == '-';
    const char* const wholeStart = at;
    while (at < end && *at >= '0' && *at <= '9')
        ++at;
    const char* const wholeEnd = at;
    const char* fractionStart = at;
    if (at < end && *at == '.')
        fractionStart = ++at;
    while (at < end && *at >= '0' && *at <= '9')
        ++at;
    const char* const fractionEnd = at;
    const qsizetype wholeDigits = wholeEnd - wholeStart;
    const qsizetype fractionDigits = fractionEnd - fractionStart;
    // Trailing text, no digits at all, or more than 64 digits are refused; the 64-digit cap keeps
    // the groups within the fixed array below.
    if (at != end || wholeDigits + fractionDigits == 0 || wholeDigits + fractionDigits > 64)
        throw Error(QStringLiteral("'%1' is not a number").arg(QString::fromLatin1(text)));

    // Base-10000 groups: the whole part aligned on its end, the fraction on its start.
    const qsizetype wholeGroups = (wholeDigits + 3) / 4;
    const qsizetype fractionGroups = (fractionDigits + 3) / 4;
    qint16 groups[34] = {};
    // Zeros pad the whole part on the left to a multiple of 4 digits, so groups end at the decimal
    // point: '123' gives lead 1 and group 0 = 0123. The fraction is padded on the right instead:
    // '45' becomes 4500.
    const qsizetype lead = wholeGroups * 4 - wholeDigits; // zeros before the first digit
    for (qsizetype d = 0; d < wholeDigits; ++d) {
        const qsizetype position = lead + d;
        groups[position / 4] = static_cast<qint16>(groups[position / 4] * 10 + (wholeStart[d] - '0'));
    }
    for (qsizetype d = 0; d < fractionGroups * 4; ++d) {
        const int digit = d < fractionDigits ? fractionStart[d] - '0' : 0;
        qint16& group = groups[wholeGroups + d / 4];
        group = static_cast<qint16>(group * 10 + digit);
    }
    // Zero groups at both ends are dropped, and the weight counts groups from the point: '0.05'
    // leaves only the group 500, with weight 1 - 1 - 1 = -1, meaning 500 × 10000^-1.
    qsizetype first = 0, last = wholeGroups + fractionGroups;
    while (first < last && groups[first] == 0)
        ++first;
    while (last > first && groups[last - 1] == 0)
        --last;
    const auto count = static_cast<qint16>(last - first);
    const auto weight = static_cast<qint16>(count == 0 ? 0 : wholeGroups - 1 - first);
    // Four 16-bit header words (count, weight, sign, scale) plus two bytes per group; '-123.45'
    // has groups 123 and 4500, count 2, weight 0, length 12.
    appendBigEndian<qint32>(bytes_, 8 + 2 * count);
    appendBigEndian<qint16>(bytes_, count);
    appendBigEndian<qint16>(bytes_, weight);
    // The negative sign is set only when there are groups, so '-0' goes out as plain zero; the
    // scale is the fraction's digit count, so '1.50' keeps two decimals.
    appendBigEndian<quint16>(bytes_, negative && count > 0 ? 0x4000 : 0x0000);
    appendBigEndian<qint16>(bytes_, static_cast<qint16>(fractionDigits));
    for (qsizetype g = first; g < last; ++g)
        appendBigEndian<qint16>(bytes_, groups[g]);
}

void BinaryCopyRows::addDate(QByteArrayView text)
{
    int parts[3] = {};
    const int widths[3] = {4, 2, 2};
    bool digits = text.size() == 8;
    for (int p = 0, at = 0; digits && p < 3; ++p)
        for (int k = 0; k < widths[p]; ++k, ++at) {
            const char c = text.at(at);
            digits = digits && c >= '0' && c <= '9';
            parts[p] = parts[p] * 10 + (c - '0');
        }
    const QDate day = digits ? QDate(parts[0], parts[1], parts[2]) : QDate();
    if (!day.isValid())
        throw Error(QStringLiteral("'%1' is not a date").arg(QString::fromLatin1(text)));
    appendBigEndian<qint32>(bytes_, 4);
    // A binary date is the day count from 2000-01-01: '20000102' is sent as 1 and '19991231' as
    // -1.
    appendBigEndian<qint32>(bytes_, static_cast<qint32>(day.toJulianDay() - QDate(2000, 1, 1).toJulianDay()));
}

void BinaryCopyRows::finish()
{
    appendBigEndian<qint16>(bytes_, -1);
}

QByteArray BinaryCopyRows::take()
{
    // Swapping leaves bytes_ empty, so the next chunk holds only rows added after this call; only
    // the first chunk carries the header.
    QByteArray taken;
    taken.swap(bytes_);
    return taken;
}

} // namespace cartolin
