/*
 * Checks that shapeJob turns the wizard's Choices and a 1-based shape number into one ShapeJob,
 * and that it throws an Error for any shape the choices do not wholly describe. Two builders fill
 * Choices, one for a campaign run with one shape per day and one for a parameter run with one
 * shape per parameter. Each builder calls fillShapeNames last, so the per-shape names exist before
 * any job is cut. failureOf turns a throw into its message, so the refusal cases can be compared
 * as texts in one table.
 */
#include "core/run/ShapeJobs.h"
#include "core/basics/Error.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"

#include <gtest/gtest.h>

using namespace cartolin;

namespace {

// A campaign run with one promoter and two days. fillShapeNames runs once the abbreviation and the
// days are in place. The name expected for shape 2, MM130224, is made of CampaignTypeAbbrev
// followed by the second day.
Choices campaignChoices()
{
    Choices choices;
    choices.ShapeKind = ShapeKind::Campaign;
    choices.SystemName = QStringLiteral("Ria de São Tomé");
    choices.Promoters.assign({QStringLiteral("TARVOSEL")});
    choices.CampaignTypeName = QStringLiteral("Monitorização Mensal");
    choices.CampaignTypeAbbrev = QStringLiteral("MM");
    choices.Days.assign({QDate(2024, 1, 16), QDate(2024, 2, 13)});
    fillShapeNames(choices);
    return choices;
}

// A parameter run with two promoters and three parameters. ParameterIDs and ParameterNames are
// parallel lists, so shape 2 takes Temp and its name "Temperatura da água".
Choices parameterChoices()
{
    Choices choices;
    choices.ShapeKind = ShapeKind::Parameter;
    choices.SystemName = QStringLiteral("Lagoa Funda");
    choices.Promoters.assign({QStringLiteral("CORVAN"), QStringLiteral("UMEK")});
    choices.ParameterIDs.assign({QStringLiteral("pH"), QStringLiteral("Temp"), QStringLiteral("OD")});
    choices.ParameterNames.assign({QStringLiteral("pH"), QStringLiteral("Temperatura da água"), QStringLiteral("O")});
    fillShapeNames(choices);
    return choices;
}

// Returns the Error's message, or an empty QString when shapeJob succeeds, so each case compares
// one text. Exceptions of other types pass through and fail the test.
QString failureOf(const Choices& choices, int i)
{
    try {
        shapeJob(choices, i);
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(ShapeJobs, EachShapeTakesItsOwnDayOrParameterAndItsPlaceInTheRun)
{
    // Shape numbers start at 1, so shape 2 takes the second entry of Days. count is the number of
    // days in the run, here 2.
    const ShapeJob day = shapeJob(campaignChoices(), 2);
    EXPECT_EQ(day.number, 2);
    EXPECT_EQ(day.count, 2);
    EXPECT_EQ(day.name, QStringLiteral("MM130224"));
    EXPECT_EQ(day.kind, ShapeKind::Campaign);
    EXPECT_EQ(day.systemName, QStringLiteral("Ria de São Tomé"));
    EXPECT_EQ(day.promoters, QStringList{QStringLiteral("TARVOSEL")});
    EXPECT_EQ(day.campaignTypeName, QStringLiteral("Monitorização Mensal"));
    EXPECT_EQ(day.day, QDate(2024, 2, 13));
    EXPECT_TRUE(day.parameterId.isEmpty());

    // For a parameter run, count is the number of parameters (3) and the day stays invalid. The
    // campaign-only fields stay empty.
    const ShapeJob parameter = shapeJob(parameterChoices(), 2);
    EXPECT_EQ(parameter.number, 2);
    EXPECT_EQ(parameter.count, 3);
    EXPECT_EQ(parameter.name, QStringLiteral("Temp"));
    EXPECT_EQ(parameter.kind, ShapeKind::Parameter);
    EXPECT_EQ(parameter.promoters, (QStringList{QStringLiteral("CORVAN"), QStringLiteral("UMEK")}));
    EXPECT_EQ(parameter.parameterId, QStringLiteral("Temp"));
    EXPECT_EQ(parameter.parameterName, QStringLiteral("Temperatura da água"));
    EXPECT_FALSE(parameter.day.isValid());
    EXPECT_TRUE(parameter.campaignTypeName.isEmpty());
}

TEST(ShapeJobs, AShapeTheChoicesDoNotHoldWhollyIsRefused)
{
    struct Case {
        const char* what;
        std::function<Choices()> choices;
        int shape;
        QString expected;
    };
    // Shapes 0 and 4 fall outside runs of two and three shapes. The other cases shorten or blank
    // one list so that only the asked-for shape lacks its entry. An out-of-range shape and an
    // emptied name give the same message.
    const QList<Case> cases{
        {"before the first", campaignChoices, 0, QStringLiteral("Shape 0 has no name; nothing was written.")},
        {"after the last", parameterChoices, 4, QStringLiteral("Shape 4 has no name; nothing was written.")},
        {"a day missing",
         [] {
             Choices choices = campaignChoices();
             choices.Days.assign({QDate(2024, 1, 16)});
             return choices;
         },
         2, QStringLiteral("There is no day for shape 2.")},
        {"a parameter name missing",
         [] {
             Choices choices = parameterChoices();
             choices.ParameterNames.assign({QStringLiteral("pH")});
             return choices;
         },
         2, QStringLiteral("There is no parameter name for shape 2.")},
        {"a name left empty",
         [] {
             Choices choices = parameterChoices();
             // Clearing the entry reached through ShapeNames(3) leaves shape 3 nameless while its
             // ID and parameter name are still present.
             choices.ShapeNames(3).clear();
             return choices;
         },
         3, QStringLiteral("Shape 3 has no name; nothing was written.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.choices(), c.shape), c.expected);
    }
}
