#include "core/database/SampleValues.h"

#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>

using namespace cartolin;

TEST(GatheringValues, TimeOfDayInEveryFormADatabaseHoldsIt)
{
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
    };
    for (const auto& c : cases) {
        const std::optional<int> minute = sample::minuteOfDay(c.value);
        EXPECT_EQ(minute ? std::optional<QString>(sample::minuteText(*minute)) : std::nullopt, c.expected)
            << c.value.toString().toStdString();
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
}
