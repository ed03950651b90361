// Each wizard step's checks, run through the desktop windows and through cartolin-cli run: both
// refuse the same choices for the same reason, each front end in its own words.

#include "TestHelpers.h"
#include "WizardTestSupport.h"

#include "core/wizard/StepChecks.h"

#include <QFile>
#include <QListWidget>
#include <optional>

namespace cartolin::test {
namespace {

// A whole walk through the wizard; each case changes the choices of one step.
struct Walk {
    std::optional<QString> database; // none: the fixture
    bool parameterKind = false;
    QString system = QStringLiteral("Ria de São Tomé");
    QStringList promoters = {QStringLiteral("TARVOSEL")};
    QString campaignType = QStringLiteral("Monitorização Mensal");
    QStringList days = {QStringLiteral("2024-02-13")};
    QStringList parameterEntries = {QStringLiteral("Fosfatos   [mg/l]")}; // as the window lists them
    QStringList parameterIds = {QStringLiteral("PO4")};                   // as the command line names them
};

struct Case {
    const char* what;
    Walk walk;
    std::optional<StepRefusal> reason; // none: every step accepts
    QString subject;                   // what both messages name, where they name something
};

// A walk with the usual choices but the one a case changes.
template <typename Change> Walk walkWhere(Change change)
{
    Walk walk;
    change(walk);
    return walk;
}

// How each front end words a reason: the window's text (whole, or a part of it), and a part of
// the command line's line. An empty choice cannot be written on the command line at all: it is
// refused as wrong usage, with status 2.
struct Wording {
    QString window;
    bool wholeWindowText;
    QString line;
    int status = 1;
};

Wording wordingOf(StepRefusal reason)
{
    switch (reason) {
    case StepRefusal::NoDataSource:
        return {"Select a Valid Data Source file", true, "there is no database file"};
    case StepRefusal::NoSystem:
        return {"Pick a system for the shapefile", true, "pick a system"};
    case StepRefusal::NoPromoter:
        return {"Pick a promoter", true, "--promoter is required", 2};
    case StepRefusal::OnePromoterForCampaign:
        return {"For Campaign Shapes, you must pick only one Promoter", true,
                "For Campaign Shapes, you must pick only one Promoter"};
    case StepRefusal::PromoterOutsideSystem:
        return {"does not work in the system", false, "does not work in the system"};
    case StepRefusal::NoCampaignType:
        return {"Pick a campaign type for the shapefile", true, "pick a campaign type"};
    case StepRefusal::UnknownCampaignType:
        return {"There is no campaign type named", false, "there is no campaign type"};
    case StepRefusal::NoDay:
        return {"Pick the day(s) with the desired values for shapefile", true, "--day is required", 2};
    case StepRefusal::DayWithoutSamples:
        return {"There are no samples of", false, "has no samples of"};
    case StepRefusal::NoParameter:
        return {"Pick the Parameter(s) to be designed in the Shapefile", true, "--parameter is required", 2};
    case StepRefusal::UnmeasuredParameter:
        return {"names no parameter that the chosen promoters measure", false, "no chosen promoter measures"};
    case StepRefusal::ShapeNamesClash:
        return {"would both be written as", false, "would both be written as"};
    }
    return {};
}

class SameChecks : public WizardTest {
  protected:
    // The first message the windows show on the walk; none when the walk reaches the main window.
    std::optional<QString> walkTheWindows(const Walk& walk)
    {
        wizard.reset();
        settle();
        dialogs.messages.clear();
        start();
        const auto refused = [this]() -> std::optional<QString> {
            if (dialogs.messages.isEmpty())
                return std::nullopt;
            return dialogs.messages.first().text;
        };
        wizard->typeForm()->Vessamo_DataSourceFile_TB->setText(walk.database.value_or(database));
        nextOnType(walk.parameterKind);
        if (refused())
            return refused();
        wizard->systemForm()->Systems_CB->setEditText(walk.system);
        wizard->systemForm()->OKButton->click();
        if (refused())
            return refused();
        // Entries the window lists are moved one at a time with ">>>>"; names it does not list
        // (what the command line can name) are put in the choice as they are.
        const auto choose = [&](TwoListPicker& picker, const QString& text, const QVariant& value = {}) {
            for (int i = 0; i < picker.List1->count(); ++i) {
                QListWidgetItem* item = picker.List1->item(i);
                if (value.isValid() ? item->data(Qt::UserRole) == value : item->text() == text) {
                    selectEntries(*picker.List1, {item->text()});
                    picker.AddButton->click();
                    return;
                }
            }
            auto* item = new QListWidgetItem(text);
            item->setData(Qt::UserRole, value);
            picker.List2->addItem(item);
        };
        for (const QString& promoter : walk.promoters) {
            choose(*wizard->promoterForm()->Frame2, promoter);
            if (refused())
                return refused();
        }
        wizard->promoterForm()->OKButton->click();
        if (refused())
            return refused();
        if (walk.parameterKind) {
            for (const QString& entry : walk.parameterEntries)
                choose(*wizard->parameterForm()->Frame1, entry);
            wizard->parameterForm()->Command1->click();
        } else {
            wizard->campaignForm()->CampaignTypes_CB->setEditText(walk.campaignType);
            wizard->campaignForm()->Command1->click();
            if (refused())
                return refused();
            for (const QString& day : walk.days)
                choose(*wizard->dayForm()->Frame1, day, QDate::fromString(day, Qt::ISODate));
            wizard->dayForm()->Command1->click();
        }
        if (refused())
            return refused();
        EXPECT_EQ(visibleSteps(), QList<Step>{Step::Main});
        return std::nullopt;
    }

    CliOutcome runTheCommandLine(const Walk& walk)
    {
        QStringList args{"run",
                         "--database",
                         walk.database.value_or(database),
                         "--kind",
                         walk.parameterKind ? "parameter" : "campaign",
                         "--system",
                         walk.system};
        for (const QString& promoter : walk.promoters)
            args << "--promoter" << promoter;
        if (walk.parameterKind) {
            for (const QString& id : walk.parameterIds)
                args << "--parameter" << id;
        } else {
            args << "--campaign-type" << walk.campaignType;
            for (const QString& day : walk.days)
                args << "--day" << day;
        }
        args << "--shape-folder" << defaults.shapeFolder << "--templates-folder" << defaults.templatesFolder
             << "--quiet";
        return runCli(args);
    }

    void expectBothAgree(const QList<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::optional<QString> window = walkTheWindows(c.walk);
            const CliOutcome line = runTheCommandLine(c.walk);
            if (!c.reason) {
                EXPECT_EQ(window, std::nullopt);
                EXPECT_EQ(line.exitCode, 0) << line.err.toStdString();
                for (const QString& folder : {defaults.shapeFolder, defaults.templatesFolder})
                    ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
                continue;
            }
            const Wording words = wordingOf(*c.reason);
            ASSERT_TRUE(window) << "the windows accepted it";
            if (words.wholeWindowText)
                EXPECT_EQ(*window, words.window);
            else
                EXPECT_TRUE(window->contains(words.window) && window->contains("'" + windowSubject(c) + "'"))
                    << window->toStdString();
            EXPECT_EQ(line.exitCode, words.status) << line.err.toStdString();
            EXPECT_TRUE(line.err.contains(words.line)) << line.err.toStdString();
            if (!c.subject.isEmpty() && words.status == 1) {
                EXPECT_TRUE(line.err.contains("'" + lineSubject(c) + "'")) << line.err.toStdString();
            }
            EXPECT_TRUE(QDir(defaults.shapeFolder).isEmpty());
        }
    }

    // The window names a day as its list shows it.
    static QString windowSubject(const Case& c)
    {
        if (c.reason == StepRefusal::DayWithoutSamples)
            return dayText(QDate::fromString(c.subject, Qt::ISODate));
        return c.subject;
    }
    // The command line names a parameter by the Parametro_ID it was given for the window's entry.
    static QString lineSubject(const Case& c)
    {
        if (c.reason == StepRefusal::UnmeasuredParameter)
            return c.walk.parameterIds.value(c.walk.parameterEntries.indexOf(c.subject));
        return c.subject;
    }

    Walk parameterWalk() const
    {
        Walk walk;
        walk.parameterKind = true;
        return walk;
    }
};

TEST_F(SameChecks, DataSourceStep)
{
    const QString hidden = dir.filePath(".hidden.sqlite");
    ASSERT_TRUE(QFile::copy(database, hidden));
    expectBothAgree({
        {"empty path", walkWhere([&](Walk& w) { w.database = QString(); }), StepRefusal::NoDataSource, {}},
        {"a folder", walkWhere([&](Walk& w) { w.database = dir.path(); }), StepRefusal::NoDataSource, dir.path()},
        {"no file there", walkWhere([&](Walk& w) { w.database = dir.filePath("missing.sqlite"); }),
         StepRefusal::NoDataSource, dir.filePath("missing.sqlite")},
        {"a hidden file", walkWhere([&](Walk& w) { w.database = hidden; }), StepRefusal::NoDataSource, hidden},
    });
}

TEST_F(SameChecks, SystemStep)
{
    // Any typed text passes the system's own check; one that names no system has no promoters.
    expectBothAgree({
        {"the placeholder",
         walkWhere([&](Walk& w) { w.system = SystemForm::placeholder(); }),
         StepRefusal::NoSystem,
         {}},
        {"a typed name of no system", walkWhere([&](Walk& w) { w.system = "Ria Formosa"; }),
         StepRefusal::PromoterOutsideSystem, "TARVOSEL"},
        {"an empty text", walkWhere([&](Walk& w) { w.system = QString(); }), StepRefusal::PromoterOutsideSystem,
         "TARVOSEL"},
    });
}

TEST_F(SameChecks, PromoterStep)
{
    Walk twoForCampaign;
    twoForCampaign.promoters = QStringList{"TARVOSEL", "UMEK"};
    Walk twoForParameters = parameterWalk();
    twoForParameters.promoters = twoForCampaign.promoters;
    Walk otherSystem = parameterWalk();
    otherSystem.promoters = QStringList{"TARVOSEL", "CORVAN"};
    Walk none;
    none.promoters.clear();
    expectBothAgree({
        {"two promoters for a campaign", twoForCampaign, StepRefusal::OnePromoterForCampaign, {}},
        {"two promoters for parameters", twoForParameters, std::nullopt, {}},
        {"a promoter of another system", otherSystem, StepRefusal::PromoterOutsideSystem, "CORVAN"},
        {"no promoter", none, StepRefusal::NoPromoter, {}},
    });
}

TEST_F(SameChecks, CampaignTypeStep)
{
    // A campaign type of another promoter passes, as the window lets it be typed; it has no days
    // of this promoter.
    expectBothAgree({
        {"the placeholder",
         walkWhere([&](Walk& w) { w.campaignType = CampaignForm::placeholder(); }),
         StepRefusal::NoCampaignType,
         {}},
        {"a typed name of no campaign type", walkWhere([&](Walk& w) { w.campaignType = "Nada"; }),
         StepRefusal::UnknownCampaignType, "Nada"},
        {"an empty text", walkWhere([&](Walk& w) { w.campaignType = QString(); }), StepRefusal::UnknownCampaignType,
         ""},
        {"another promoter's campaign type", walkWhere([&](Walk& w) { w.campaignType = "Qualidade Balnear"; }),
         StepRefusal::DayWithoutSamples, "2024-02-13"},
    });
}

TEST_F(SameChecks, DayStep)
{
    expectBothAgree({
        {"no day", walkWhere([&](Walk& w) { w.days = {}; }), StepRefusal::NoDay, {}},
        {"a day without samples", walkWhere([&](Walk& w) {
             w.days = {"2024-02-13", "2024-02-14"};
         }),
         StepRefusal::DayWithoutSamples, "2024-02-14"},
        {"sampled days",
         walkWhere([&](Walk& w) {
             w.days = {"2024-04-09", "2024-01-16"};
         }),
         std::nullopt,
         {}},
    });
}

TEST_F(SameChecks, ParameterStep)
{
    Walk none = parameterWalk();
    none.parameterEntries.clear();
    none.parameterIds.clear();
    Walk unmeasured = parameterWalk();
    unmeasured.parameterEntries << "pH   []";
    unmeasured.parameterIds << "pH";
    Walk unknown = parameterWalk();
    unknown.parameterEntries = QStringList{"Salinidade   [mg/l]"};
    unknown.parameterIds = QStringList{"Sal-mg"};
    // Two parameters told apart only by letter case would be one file where case does not count:
    // refused at this step, by the test the run makes of the shapes' names.
    const QString cases = dir.filePath(QStringLiteral("cases.sqlite"));
    ASSERT_TRUE(QFile::copy(database, cases));
    runSql(cases, "INSERT INTO Parametros (Parametro_ID, Nome, Unidades) VALUES ('Co', 'Cobalto', 'mg/l'); "
                  "INSERT INTO Parametros (Parametro_ID, Nome, Unidades) VALUES ('CO', 'Monóxido de carbono', 'mg/l'); "
                  "INSERT INTO Params_Promotores (Parametro_ID, Promotor_ID) VALUES ('Co', 1); "
                  "INSERT INTO Params_Promotores (Parametro_ID, Promotor_ID) VALUES ('CO', 1);");
    Walk clash = parameterWalk();
    clash.database = cases;
    clash.parameterEntries = QStringList{"Cobalto   [mg/l]", "Monóxido de carbono   [mg/l]"};
    clash.parameterIds = QStringList{"Co", "CO"};
    expectBothAgree({
        {"no parameter", none, StepRefusal::NoParameter, {}},
        {"two parameters whose shapes would be one file", clash, StepRefusal::ShapeNamesClash, "CO"},
        {"a parameter no chosen promoter measures", unmeasured, StepRefusal::UnmeasuredParameter, "pH   []"},
        {"no parameter of the database", unknown, StepRefusal::UnmeasuredParameter, "Salinidade   [mg/l]"},
    });
}

} // namespace
} // namespace cartolin::test
