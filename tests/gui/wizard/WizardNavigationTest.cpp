// Next hides, Back unloads (SystemForm only hides): what a window shows when the user comes back.

#include "WizardTestSupport.h"

#include "core/basics/ShapeKinds.h"

#include <QLocale>
#include <QPointer>

namespace cartolin::test {
namespace {

// The old PromoterForm is watched through a QPointer, which Qt nulls once the object is destroyed;
// the test expects that only after settle(), while the SystemForm combo keeps Ria de São Tomé
// because that window is only hidden.
TEST_F(WizardTest, BackFromPromoterFormKeepsTheSystemAndListsPromotersAnew)
{
    start();
    nextOnType();
    pickSystem(QStringLiteral("Ria de São Tomé"));
    QPointer<PromoterForm> first = wizard->promoterForm();
    selectEntries(*first->Frame2->List1, {QStringLiteral("TARVOSEL")});
    first->Frame2->AddButton->click();
    TypeForm* type = wizard->typeForm();
    SystemForm* system = wizard->systemForm();

    first->Back_CB->click();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::System});
    EXPECT_EQ(wizard->state(Step::Promoter), State::NotLoaded);
    EXPECT_EQ(system->Systems_CB->currentText(), QStringLiteral("Ria de São Tomé"));
    settle();
    EXPECT_TRUE(first.isNull());

    // A second system builds a new promoter window: its left list is Lagoa Funda's four promoters
    // and its right list is empty, so the TARVOSEL moved before Back is not carried over.
    pickSystem(QStringLiteral("Lagoa Funda"));
    EXPECT_EQ(entries(*wizard->promoterForm()->Frame2->List1), (QStringList{"CORVAN", "NorQuil", "PELVA", "UMEK"}));
    EXPECT_EQ(wizard->promoterForm()->Frame2->List2->count(), 0);

    // The first two windows are never unloaded.
    wizard->promoterForm()->Back_CB->click();
    // Back from SystemForm leaves it Hidden rather than NotLoaded, so the same TypeForm and
    // SystemForm objects come back.
    system->Back_CB->click();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Type});
    EXPECT_EQ(wizard->state(Step::System), State::Hidden);
    EXPECT_EQ(wizard->typeForm(), type);
    EXPECT_EQ(wizard->systemForm(), system);
}

// UMEK is only selected, not moved, when Next is clicked; after Back the same PromoterForm object
// shows TARVOSEL on the right and UMEK still selected on the left, while the campaign window is
// unloaded.
TEST_F(WizardTest, BackFromCampaignFormShowsPromoterFormAsLeft)
{
    start();
    nextOnType();
    pickSystem(QStringLiteral("Ria de São Tomé"));
    PromoterForm* promoters = wizard->promoterForm();
    selectEntries(*promoters->Frame2->List1, {QStringLiteral("TARVOSEL")});
    promoters->Frame2->AddButton->click();
    selectEntries(*promoters->Frame2->List1, {QStringLiteral("UMEK")});
    promoters->OKButton->click();
    QPointer<CampaignForm> campaign = wizard->campaignForm();
    // This typed text does not survive Back: the reloaded window shows the placeholder again.
    campaign->CampaignTypes_CB->setEditText(QStringLiteral("Campanha Sazonal"));

    campaign->Back_CB->click();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Promoter});
    EXPECT_EQ(wizard->promoterForm(), promoters);
    EXPECT_EQ(entries(*promoters->Frame2->List2), QStringList{"TARVOSEL"});
    EXPECT_EQ(entries(*promoters->Frame2->List1), (QStringList{"Águas de Alvor", "GrisKamp", "PELVA", "UMEK"}));
    EXPECT_EQ(selectedEntries(*promoters->Frame2->List1), QStringList{"UMEK"});
    EXPECT_EQ(wizard->state(Step::Campaign), State::NotLoaded);

    // Forward again: a new campaign window, queried anew, with its placeholder.
    promoters->OKButton->click();
    ASSERT_EQ(visibleSteps(), QList<Step>{Step::Campaign});
    EXPECT_EQ(wizard->campaignForm()->CampaignTypes_CB->currentText(), QStringLiteral("****Type of Campaign****"));
    settle();
    EXPECT_TRUE(campaign.isNull());
}

TEST_F(WizardTest, AnotherCampaignTypeAfterBackGivesThatTypesDays)
{
    start();
    nextOnType();
    pickSystem(QStringLiteral("Ria de São Tomé"));
    pickPromoters({QStringLiteral("TARVOSEL")});
    pickCampaignType(QStringLiteral("Monitorização Mensal"));
    EXPECT_EQ(wizard->dayForm()->Frame1->List1->count(), 3);

    // The campaign window keeps Monitorização Mensal after Back; choosing Campanha Sazonal then
    // sets the name and the abbreviation "CS" and refills the days with that type's one day, with
    // an empty right list.
    wizard->dayForm()->Back_CB->click();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Campaign});
    EXPECT_EQ(wizard->campaignForm()->CampaignTypes_CB->currentText(), QStringLiteral("Monitorização Mensal"));
    pickCampaignType(QStringLiteral("Campanha Sazonal"));
    EXPECT_EQ(wizard->choices().CampaignTypeName, QStringLiteral("Campanha Sazonal"));
    EXPECT_EQ(wizard->choices().CampaignTypeAbbrev, QStringLiteral("CS"));
    EXPECT_EQ(entries(*wizard->dayForm()->Frame1->List1), QStringList{dayText(QDate(2024, 3, 12))});
    EXPECT_EQ(wizard->dayForm()->Frame1->List2->count(), 0);
}

TEST_F(WizardTest, BackFromTheMainWindowKeepsTheDaysAndNamesTheShapesAnew)
{
    walkToCampaignMainWindow();
    QPointer<MainWindow> main = wizard->mainWindow();
    DayForm* days = wizard->dayForm();
    const QDate jan(2024, 1, 16), feb(2024, 2, 13), apr(2024, 4, 9);

    // walkToCampaignMainWindow moved all three days at once, so the kept right list is newest
    // first: Apr, Feb, Jan.
    main->Back_CB->click();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Day});
    EXPECT_EQ(wizard->state(Step::Main), State::NotLoaded);
    EXPECT_EQ(wizard->dayForm(), days);
    EXPECT_EQ(entries(*days->Frame1->List2), (QStringList{dayText(apr), dayText(feb), dayText(jan)}));

    // "<<<<" puts the day back at the bottom of the left list.
    selectEntries(*days->Frame1->List2, {dayText(feb)});
    // The left list was empty after moving every day, so Feb alone ends up there.
    days->Frame1->RemoveButton->click();
    EXPECT_EQ(entries(*days->Frame1->List1), QStringList{dayText(feb)});
    // The main window is built anew from the two days left; each name is the abbreviation plus
    // day, month and two-digit year, so 9 Apr 2024 gives MM090424 and 16 Jan 2024 gives MM160124.
    days->Command1->click();

    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Main});
    EXPECT_EQ(wizard->choices().ShapeNames.count(), 2);
    EXPECT_EQ(wizard->choices().Days.toList(), (QList<QDate>{apr, jan}));
    EXPECT_EQ(wizard->choices().ShapeNames.toList(), (QStringList{"MM090424", "MM160124"}));
    EXPECT_EQ(entries(*wizard->mainWindow()->List1), (QStringList{"MM090424.shp", "MM160124.shp"}));
    settle();
    // The main window that was left by Back has been destroyed and replaced.
    EXPECT_TRUE(main.isNull());
}

TEST_F(WizardTest, BackFromTheMainWindowOfAParameterWalkShowsTheParameterForm)
{
    start();
    nextOnType(true);
    pickSystem(QStringLiteral("Lagoa Funda"));
    pickPromoters({QStringLiteral("PELVA")});
    ParameterForm* parameters = wizard->parameterForm();
    selectEntries(*parameters->Frame1->List1, {QStringLiteral("Turvação   [NTU]")});
    parameters->Frame1->AddButton->click();
    parameters->Command1->click();
    ASSERT_EQ(visibleSteps(), QList<Step>{Step::Main});

    // In a parameter walk Back from the main window leads to ParameterForm, the same object with
    // Turvação still chosen, not to DayForm.
    wizard->mainWindow()->Back_CB->click();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Parameter});
    EXPECT_EQ(wizard->parameterForm(), parameters);
    EXPECT_EQ(entries(*parameters->Frame1->List2), QStringList{"Turvação   [NTU]"});

    // Back again shows the promoters as left; Next then queries the parameters anew.
    parameters->Back_CB->click();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Promoter});
    EXPECT_EQ(entries(*wizard->promoterForm()->Frame2->List2), QStringList{"PELVA"});
}

TEST_F(WizardTest, SecondPassWithAnotherDatabaseReopensAndListsItsSystems)
{
    // The second database comes from the same script plus a third system, Estuário Novo, which
    // lists first in the combo and so shows that the systems were queried again.
    const QString other = makeSqliteFromScript(dir, QStringLiteral("brinestore-small.sql"), "other.sqlite");
    runSql(other, "INSERT INTO Sistemas (Sistema_ID, Sistema_Nome, Sistema_Abreviatura) VALUES (3, 'Estuário Novo', "
                  "'EN')");
    start();
    nextOnType();
    SystemForm* system = wizard->systemForm();
    // Index 1 is Ria de São Tomé, the second of the two systems in the fixture.
    system->Systems_CB->setCurrentIndex(1);
    // The raw pointer is kept only to compare addresses after the second Next.
    const Database* firstConnection = wizard->choices().Connection.get();
    system->Back_CB->click();
    EXPECT_EQ(wizard->typeForm()->Vessamo_DataSourceFile_TB->text(), database);

    // A different file on the Type window makes Next open a new connection, yet the same
    // SystemForm object is reused, reset to its placeholder with three systems.
    wizard->typeForm()->Vessamo_DataSourceFile_TB->setText(other);
    nextOnType(true);
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::System});
    EXPECT_EQ(wizard->systemForm(), system);
    EXPECT_NE(wizard->choices().Connection.get(), firstConnection);
    EXPECT_TRUE(wizard->choices().Connection->isOpen());
    EXPECT_EQ(wizard->choices().DataSourceFile, other);
    EXPECT_EQ(wizard->choices().ShapeKind, ShapeKind::Parameter);
    EXPECT_EQ(system->Systems_CB->currentText(), QStringLiteral("*********System************"));
    ASSERT_EQ(system->Systems_CB->count(), 3);
    EXPECT_EQ(system->Systems_CB->itemText(0), QStringLiteral("Estuário Novo"));
}

TEST_F(WizardTest, SecondPassWithTheSameDatabaseKeepsConnectionAndSystem)
{
    start();
    nextOnType();
    SystemForm* system = wizard->systemForm();
    system->Systems_CB->setCurrentIndex(1);
    const Database* connection = wizard->choices().Connection.get();
    system->Back_CB->click();

    // The same file keeps the connection object and the chosen system; only the shape kind follows
    // the newly checked Parameter option.
    nextOnType(true);
    EXPECT_EQ(wizard->choices().Connection.get(), connection);
    EXPECT_EQ(wizard->choices().ShapeKind, ShapeKind::Parameter);
    EXPECT_EQ(system->Systems_CB->currentText(), QStringLiteral("Ria de São Tomé"));
}

// A locale whose short date has a two-digit year cannot be read back from the text alone.
TEST_F(WizardTest, DayEntriesGiveBackTheirExactDateWhateverTheLocale)
{
    // In en_US the short date is "1/16/24", so the text gives only a two-digit year; the default
    // locale is restored right after the walk so later tests see the one they started with.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    start();
    nextOnType();
    pickSystem(QStringLiteral("Ria de São Tomé"));
    pickPromoters({QStringLiteral("TARVOSEL")});
    pickCampaignType(QStringLiteral("Monitorização Mensal"));
    TwoListPicker* days = wizard->dayForm()->Frame1;
    EXPECT_EQ(days->List1->item(0)->text(), QStringLiteral("1/16/24"));
    selectEntries(*days->List1, {QStringLiteral("1/16/24")});
    days->AddButton->click();
    wizard->dayForm()->Command1->click();
    QLocale::setDefault(saved);

    // The day comes back as 16 Jan 2024 in full, and its shape name is MM160124.
    EXPECT_EQ(wizard->choices().Days.toList(), QList<QDate>{QDate(2024, 1, 16)});
    EXPECT_EQ(wizard->choices().ShapeNames(1), QStringLiteral("MM160124"));
}

} // namespace
} // namespace cartolin::test
