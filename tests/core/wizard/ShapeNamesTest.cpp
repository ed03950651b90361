/*
 * Checks how the wizard turns a run's choices into shape names and makes a name usable as a file
 * name. fillShapeNames fills ShapeNames from the campaign abbreviation and days, or from the
 * parameter identifiers, according to ShapeKind. safeShapeName is checked case by case and for
 * giving its own result back unchanged. The parameter step's check must agree with
 * shapeNameProblem on the filled run, in verdict and in wording.
 */
#include "core/wizard/ShapeNames.h"
#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "core/wizard/StepChecks.h"

#include <gtest/gtest.h>

using namespace cartolin;

TEST(ShapeNames, CampaignShapesAreTheAbbreviationAndTheDay)
{
    // SQLDate2 writes day, month and two-digit year: 15 March 2005 gives 15, 03 and 05, so
    // "150305".
    EXPECT_EQ(SQLDate2(QDate(2005, 3, 15)), QStringLiteral("150305"));

    Choices choices;
    choices.ShapeKind = ShapeKind::Campaign;
    choices.CampaignTypeAbbrev = QStringLiteral("MM");
    choices.Days = {QDate(2024, 1, 16), QDate(2024, 2, 13), QDate(2010, 12, 1)};
    fillShapeNames(choices);
    // Each day gives one name, in the order the days were given and not sorted, so the 2010 day
    // stays last.
    EXPECT_EQ(choices.ShapeNames.toList(), (QStringList{"MM160124", "MM130224", "MM011210"}));

    // Back in the wizard, one day chosen: the names are made anew, one of them.
    choices.Days = {QDate(2024, 4, 9)};
    // Filling again replaces the three earlier names instead of adding to them.
    fillShapeNames(choices);
    EXPECT_EQ(choices.ShapeNames.toList(), QStringList{"MM090424"});

    choices.CampaignTypeAbbrev = QStringLiteral("M/M");
    // The slash in the abbreviation becomes an underscore as in a safe name, so M/M on 9 April
    // 2024 gives M_M090424.
    fillShapeNames(choices);
    EXPECT_EQ(choices.ShapeNames.toList(), QStringList{"M_M090424"});
}

TEST(ShapeNames, ParameterShapesAreTheIdentifiersMadeSafe)
{
    Choices choices;
    choices.ShapeKind = ShapeKind::Parameter;
    choices.ParameterIDs = {QStringLiteral("Cond"), QStringLiteral("NO3/NO2"), QStringLiteral("..")};
    fillShapeNames(choices);
    EXPECT_EQ(choices.ShapeNames.toList(), (QStringList{"Cond", "NO3_NO2", "__"}));
}

TEST(ShapeNames, UnsafeFileNamesAreMadeSafeAndSafeOnesKept)
{
    // Device names such as NUL, com1 and CON match in any case, but only as the whole part before
    // a dot, and get an underscore there: CON.1 gives CON_.1, while CONSTANTE is kept. Leading
    // dots are replaced and inner ones kept, as in a..b.
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {"OD", "OD"},
        {"Clorofila a", "Clorofila a"},
        {"Sólidos.totais", "Sólidos.totais"},
        {"Turvação", "Turvação"},
        {"a/b\\c", "a_b_c"},
        {"C:x", "C_x"},
        {"<>\"|?*", "______"},
        {QStringLiteral("a\tb\nc") + QChar(0x7f), "a_b_c_"},
        {".", "_"},
        {"..", "__"},
        {"../etc", "___etc"},
        {".hidden", "_hidden"},
        {"a..b", "a..b"},
        {"NUL", "NUL_"},
        {"com1", "com1_"},
        {"CON.1", "CON_.1"},
        {"CONSTANTE", "CONSTANTE"},
        {"", "_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safeShapeName(c.name), c.expected) << c.name.toStdString();
        // Making an expected result safe must give it back unchanged, so a name made safe once
        // never changes again.
        EXPECT_EQ(safeShapeName(c.expected), c.expected) << "made safe once: " << c.expected.toStdString();
    }
}

// The parameter step refuses, by the run's own test, the parameters whose shapes could not all be
// files, and says it as the run does.
TEST(ShapeNames, TheParameterStepRefusesWhatTheRunWouldRefuse)
{
    const struct {
        QStringList ids;
        bool accepted;
    } cases[] = {
        {{QStringLiteral("Co"), QStringLiteral("CO")}, false},
        {{QStringLiteral("a/b"), QStringLiteral("a\\b")}, false},
        {{QString(244, QLatin1Char('L'))}, false},
        {{QStringLiteral("Co"), QStringLiteral("Cond")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids.join(QLatin1Char(' ')).toStdString());
        Choices run;
        run.ShapeKind = ShapeKind::Parameter;
        run.ParameterIDs.assign(c.ids);
        fillShapeNames(run);
        const StepCheck check = checkParameterShapeNames(c.ids);
        EXPECT_EQ(check.accepted(), c.accepted);
        // The step's subject must equal what shapeNameProblem reports for a run filled from the
        // same identifiers. Co and CO differ only by case, and a/b and a\b both become a_b.
        EXPECT_EQ(check.subject, shapeNameProblem(run));
        EXPECT_EQ(check.refusal, c.accepted ? std::nullopt : std::optional{StepRefusal::ShapeNamesClash});
    }
}
