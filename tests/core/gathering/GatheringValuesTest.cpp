/*
 * Checks the sample value readers. minuteOfDay turns a time held as text, QTime or QDateTime into
 * a minute of the day, which minuteText prints as HH:MM, and dayOf turns a date value into a
 * QDate. For text, the byte readers minuteOfTimeText and dayOfText must agree with these case by
 * case.
 */
#include "core/database/SampleValues.h"

#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>

using namespace cartolin;

TEST(GatheringValues, TimeOfDayInEveryFormADatabaseHoldsIt)
{
    // Each case pairs a stored value with its expected HH:MM text, or with nullopt where no minute
    // can be read: hour 24, other separators, a missing colon, a one-digit minute and trailing
    // characters are refused, while surrounding blanks are dropped and a one-digit hour is padded.
    const struct {
        QVariant value;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("10:15:00"), QStringLiteral("10:15")},
        {QStringLiteral("11:07:45"), QStringLiteral("11:07")}, // seconds dropped, not rounded
        {QStringLiteral("9:05"), QStringLiteral("09:05")},
        {QStringLiteral("23:59:59"), QStringLiteral("23:59")},
        {QStringLiteral("1899-12-30 14:20:00"), QStringLiteral("14:20")},
        {QStringLiteral("1899-12-30T00:05:00"), QStringLiteral("00:05")},
        {QTime(16, 45, 30), QStringLiteral("16:45")},
        {QDateTime(QDate(1899, 12, 30), QTime(7, 3)), QStringLiteral("07:03")},
        {QStringLiteral("24:00"), std::nullopt},
        {QStringLiteral("10h15"), std::nullopt},
        {QStringLiteral("1015"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral(" \t08:30 "), QStringLiteral("08:30")},
        {QStringLiteral("8:3"), std::nullopt},
        {QStringLiteral("08:30x"), std::nullopt},
    };
    const auto shown = [](std::optional<int> minute) {
        return minute ? std::optional<QString>(sample::minuteText(*minute)) : std::nullopt;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(shown(sample::minuteOfDay(c.value)), c.expected);
        // A text read as the file holds it, in ASCII, reads the same.
        if (c.value.typeId() == QMetaType::QString) {
            EXPECT_EQ(shown(sample::minuteOfTimeText(QByteArrayView(c.value.toString().toLatin1()))), c.expected);
        }
    }
}

TEST(GatheringValues, DayOfADateValue)
{
    const QDate day(2024, 1, 16);
    EXPECT_EQ(sample::dayOf(QStringLiteral("2024-01-16")), day);
    EXPECT_EQ(sample::dayOf(QStringLiteral("2024-01-16 00:00:00")), day);
    EXPECT_EQ(sample::dayOf(day), day);
    EXPECT_EQ(sample::dayOf(QDateTime(day, QTime(0, 0))), day);
    EXPECT_FALSE(sample::dayOf(QVariant()).isValid());
    EXPECT_FALSE(sample::dayOf(QStringLiteral("16/01/2024")).isValid());
    EXPECT_FALSE(sample::dayOf(QStringLiteral("2024-02-30")).isValid());
    // The byte reader must match dayOf on every text, whether dayOf accepts it or not.
    for (const char* text : {"2024-01-16", " 2024-01-16T10:00 ", "2024-01-16 00:00:00", "16/01/2024", "2024-02-30",
                             "2024-01-16x", "2024-1-16", ""})
        EXPECT_EQ(sample::dayOfText(QByteArrayView(text)), sample::dayOf(QString::fromLatin1(text))) << text;
}
