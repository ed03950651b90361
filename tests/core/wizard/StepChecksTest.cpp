// What the step checks hand over besides their verdict, and the cases the windows and the command
// line cannot both be driven to (both are driven through every step in tests/gui/wizard).
#include "TestDatabases.h"

#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/wizard/StepChecks.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

// Each test gets a fresh SQLite database, built from the test script in its own temporary folder
// and opened before the test body runs.
class StepChecks : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = test::makeSqliteFromScript(dir);
        db.open(path);
    }
    QTemporaryDir dir;
    QString path;
    Database db;
};

TEST_F(StepChecks, ADataSourceIsOneOrdinaryFileOrAServerAddress)
{
    EXPECT_TRUE(checkDataSource(path).accepted());
    EXPECT_TRUE(checkDataSource(QStringLiteral("postgresql://cartolin@localhost/brinestore")).accepted());
    // A wildcard that matches the file is not expanded.
    const StepCheck wildcard = checkDataSource(dir.filePath(QStringLiteral("*.sqlite")));
    // The refusal names the text exactly as given, wildcard included.
    EXPECT_EQ(wildcard.refusal, StepRefusal::NoDataSource);
    EXPECT_EQ(wildcard.subject, dir.filePath(QStringLiteral("*.sqlite")));
}

TEST_F(StepChecks, OnlyACampaignIsMadeForOnePromoter)
{
    EXPECT_TRUE(checkPromoterJoins(ShapeKind::Campaign, 0).accepted());
    // The campaign kind is accepted with 0 and refused with 1, while the parameter kind is
    // accepted even with 4.
    EXPECT_EQ(checkPromoterJoins(ShapeKind::Campaign, 1).refusal, StepRefusal::OnePromoterForCampaign);
    EXPECT_TRUE(checkPromoterJoins(ShapeKind::Parameter, 4).accepted());
}

TEST_F(StepChecks, AcceptedStepsHandOverWhatTheyFound)
{
    const Checked<QString> campaignType = checkCampaignType(db, QStringLiteral("Campanha Sazonal"));
    EXPECT_TRUE(campaignType.check.accepted());
    // An accepted campaign type hands over its abbreviation in value, here CS for Campanha
    // Sazonal.
    EXPECT_EQ(campaignType.value, QStringLiteral("CS"));

    // In the order chosen; an entry without units finds the parameter whose units are Null.
    const auto byEntry = checkParameterEntries(db, {QStringLiteral("CORVAN")},
                                               {QStringLiteral("Turvação   [NTU]"), QStringLiteral("pH   []")});
    ASSERT_TRUE(byEntry.check.accepted());
    ASSERT_EQ(byEntry.value.size(), 2);
    // Each entry text is matched by its name and units to an identifier, so Turvação with NTU
    // gives Turb.
    EXPECT_EQ(byEntry.value[0].id, QStringLiteral("Turb"));
    EXPECT_EQ(byEntry.value[1].id, QStringLiteral("pH"));
    EXPECT_EQ(byEntry.value[1].name, QStringLiteral("pH"));

    // By identifier, the value also follows the given order, pH before Turb, and carries each
    // parameter's name.
    const auto byId = checkParameterIds(db, {QStringLiteral("CORVAN")}, {QStringLiteral("pH"), QStringLiteral("Turb")});
    ASSERT_TRUE(byId.check.accepted());
    EXPECT_EQ(byId.value[0].name, QStringLiteral("pH"));
    EXPECT_EQ(byId.value[1].name, QStringLiteral("Turvação"));
}

TEST_F(StepChecks, TheFirstOffendingChoiceIsNamed)
{
    const StepCheck promoters =
        checkPromoters(db, QStringLiteral("Lagoa Funda"), {QStringLiteral("UMEK"), QStringLiteral("TARVOSEL")});
    EXPECT_EQ(promoters.refusal, StepRefusal::PromoterOutsideSystem);
    // UMEK passes for Lagoa Funda, so TARVOSEL, the second promoter, is the first one outside the
    // system and the one named.
    EXPECT_EQ(promoters.subject, QStringLiteral("TARVOSEL"));

    const StepCheck days = checkDays(db, QStringLiteral("Monitorização Mensal"), QStringLiteral("TARVOSEL"),
                                     {QDate(2024, 1, 16), QDate(2024, 1, 17), QDate(2024, 1, 18)});
    EXPECT_EQ(days.refusal, StepRefusal::DayWithoutSamples);
    // The 16th has samples, so the 17th is the first day without any, and the subject writes it as
    // year-month-day.
    EXPECT_EQ(days.subject, QStringLiteral("2024-01-17"));
}

} // namespace
