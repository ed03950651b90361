// Whole walks through the real windows, from the first window to files on disk.

#include "TestDatabases.h"
#include "WizardTestSupport.h"

#include "core/basics/ShapeKinds.h"
#include "gui/run/MainWindow.h"
#include "gui/run/PreviewWindow.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>

namespace cartolin::test {
namespace {

// Lists each .shp, .shx or .dbf file that is missing, so an empty result means all are there and a
// failure prints what is absent.
QStringList shapeFiles(const QDir& folder, const QStringList& names)
{
    QStringList missing;
    for (const QString& name : names)
        for (const QString& suffix : {QStringLiteral(".shp"), QStringLiteral(".shx"), QStringLiteral(".dbf")})
            if (!QFile::exists(folder.filePath(name + suffix)))
                missing << name + suffix;
    return missing;
}

// The same check for each name's _Header.html and _body.html templates.
QStringList templateFiles(const QDir& folder, const QStringList& names)
{
    QStringList missing;
    for (const QString& name : names)
        for (const QString& suffix : {QStringLiteral("_Header.html"), QStringLiteral("_body.html")})
            if (!QFile::exists(folder.filePath(name + suffix)))
                missing << name + suffix;
    return missing;
}

TEST_F(WizardTest, CampaignWalkFromTheFirstWindowToShapeFiles)
{
    start();
    TypeForm* type = wizard->typeForm();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Type});
    EXPECT_EQ(type->Vessamo_DataSourceFile_TB->text(), database);
    EXPECT_TRUE(type->Campaign_OB->isChecked());
    // A Connection object exists from the start but is opened only by Next on the Type window.
    ASSERT_TRUE(wizard->choices().Connection);
    EXPECT_FALSE(wizard->choices().Connection->isOpen());

    nextOnType();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::System});
    EXPECT_EQ(wizard->state(Step::Type), State::Hidden);
    EXPECT_TRUE(wizard->choices().Connection->isOpen());
    EXPECT_EQ(wizard->choices().DataSourceFile, database);
    EXPECT_EQ(wizard->choices().ShapeKind, ShapeKind::Campaign);
    QComboBox* systems = wizard->systemForm()->Systems_CB;
    EXPECT_EQ(systems->currentText(), QStringLiteral("*********System************"));
    // Two items while the placeholder is the current text shows that the placeholder is not one of
    // the systems.
    ASSERT_EQ(systems->count(), 2);
    EXPECT_EQ(systems->itemText(0), QStringLiteral("Lagoa Funda"));
    EXPECT_EQ(systems->itemText(1), QStringLiteral("Ria de São Tomé"));

    pickSystem(QStringLiteral("Ria de São Tomé"));
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Promoter});
    EXPECT_EQ(wizard->choices().SystemName, QStringLiteral("Ria de São Tomé"));
    EXPECT_EQ(entries(*wizard->promoterForm()->Frame2->List1),
              (QStringList{"Águas de Alvor", "GrisKamp", "PELVA", "TARVOSEL", "UMEK"}));
    EXPECT_EQ(wizard->promoterForm()->Frame2->List2->count(), 0);

    pickPromoters({QStringLiteral("TARVOSEL")});
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Campaign});
    EXPECT_EQ(wizard->choices().Promoters.toList(), QStringList{"TARVOSEL"});
    EXPECT_EQ(wizard->choices().Promoters.count(), 1);
    QComboBox* types = wizard->campaignForm()->CampaignTypes_CB;
    EXPECT_EQ(types->currentText(), QStringLiteral("****Type of Campaign****"));
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), QStringLiteral("Campanha Sazonal"));
    EXPECT_EQ(types->itemText(1), QStringLiteral("Monitorização Mensal"));

    pickCampaignType(QStringLiteral("Monitorização Mensal"));
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Day});
    EXPECT_EQ(wizard->choices().CampaignTypeAbbrev, QStringLiteral("MM"));
    const QDate jan(2024, 1, 16), feb(2024, 2, 13), apr(2024, 4, 9);
    TwoListPicker* days = wizard->dayForm()->Frame1;
    EXPECT_EQ(entries(*days->List1), (QStringList{dayText(jan), dayText(feb), dayText(apr)}));

    // All three moved together arrive newest first, and the newest becomes day 1.
    pickAll(days, wizard->dayForm()->Command1);
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Main});
    const Choices& choices = wizard->choices();
    EXPECT_EQ(choices.ShapeNames.count(), 3);
    EXPECT_EQ(choices.Days.toList(), (QList<QDate>{apr, feb, jan}));
    MainWindow* main = wizard->mainWindow();
    EXPECT_EQ(entries(*main->List1), (QStringList{"MM090424.shp", "MM130224.shp", "MM160124.shp"}));
    // The first shape-folder field shows the default folder given in start().
    EXPECT_EQ(main->ShapeFolder_TB[0]->text(), dir.filePath("Shapes"));

    // While the run reports, its commands stay disabled and the close box does nothing; the kind
    // of coordinates stays free.
    QList<bool> enabledDuringRun;
    QList<bool> coordinatesEnabledDuringRun;
    // Called for each report during the run: it records whether any command is enabled and tries
    // to close the window, which must stay visible.
    dialogs.onInform = [&](const QString&) {
        enabledDuringRun << (main->Command1->isEnabled() || main->Back_CB->isEnabled() ||
                             main->CancelButton->isEnabled() || main->ShapeBrowser1->isEnabled() ||
                             main->ShapeBrowser2->isEnabled());
        coordinatesEnabledDuringRun << (main->MilitaryCoordinates_OB->isEnabled() &&
                                        main->NormalCoordinates_OB->isEnabled());
        main->close();
        EXPECT_TRUE(main->isVisible());
    };
    // The No answers the one question the run asks, "Add to Database".
    dialogs.answers = {false};
    main->Command1->click();

    const QString files = QStringLiteral("'MM090424.shp', 'MM130224.shp', 'MM160124.shp'");
    EXPECT_EQ(dialogs.messages.last(),
              (TestDialogs::Shown{" Shape File(s) " + files + " created with success", "Brinestore_Cartolin"}));
    EXPECT_EQ(dialogs.questions,
              (QList<TestDialogs::Shown>{{"Add Shape File(s) " + files + " to Vessamo Database?", "Add to Database"}}));
    // Without at least one recorded report, the two contains checks below would pass without
    // testing anything.
    EXPECT_FALSE(enabledDuringRun.isEmpty());
    EXPECT_FALSE(enabledDuringRun.contains(true));
    EXPECT_FALSE(coordinatesEnabledDuringRun.contains(false));
    // Every message and question of the run is shown over the main window.
    for (QWidget* owner : dialogs.messageOwners + dialogs.questionOwners)
        EXPECT_EQ(owner, main);
    EXPECT_EQ(shapeFiles(QDir(dir.filePath("Shapes")), {"MM090424", "MM130224", "MM160124"}), QStringList{});
    EXPECT_EQ(templateFiles(QDir(dir.filePath("Templates")), {"MM090424", "MM130224", "MM160124"}), QStringList{});
    EXPECT_EQ(main->panel(1)->text(), QStringLiteral("Shape file(s) Created."));

    // Answered No, the completed run still ends the program, with every window closed, the
    // connection closed and nothing registered.
    EXPECT_TRUE(dialogs.questions.size() == 1); // no "Are you Sure?" after the work is done
    EXPECT_FALSE(main->isReviewing());
    EXPECT_TRUE(wizard->hasEnded());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(visibleSteps(), QList<Step>{});
    EXPECT_FALSE(wizard->choices().Connection && wizard->choices().Connection->isOpen());
    // The fixture starts with 3 rows in Shapes; answering No leaves 3, while the parameter walk's
    // Yes adds its 2 to make 5.
    EXPECT_EQ(countRows("Shapes"), 3);
}

TEST_F(WizardTest, ParameterWalkWithSeveralPromotersRegistersTheShapes)
{
    // Keeps the main window open after the run, for the previews checked at the end.
    keepOpenAfterRun = true;
    start();
    nextOnType(true);
    EXPECT_EQ(wizard->choices().ShapeKind, ShapeKind::Parameter);
    pickSystem(QStringLiteral("Lagoa Funda"));

    // Any number of promoters for this kind, moved together in reverse order, without a message.
    pickPromoters({QStringLiteral("CORVAN"), QStringLiteral("UMEK")});
    EXPECT_EQ(dialogs.messages.size(), 0);
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Parameter});
    // CORVAN and UMEK selected together arrive reversed as UMEK, CORVAN.
    EXPECT_EQ(wizard->choices().Promoters.toList(), (QStringList{"UMEK", "CORVAN"}));
    EXPECT_EQ(wizard->choices().Promoters.count(), 2);

    // The parameters of UMEK or CORVAN, each once; pH has no units.
    TwoListPicker* parameters = wizard->parameterForm()->Frame1;
    // Each entry is the name, three spaces and the unit in brackets, listed once even when both
    // promoters have it.
    EXPECT_EQ(
        entries(*parameters->List1),
        (QStringList{"Azoto amoniacal   [mg/l]", "Coliformes fecais   [UFC/100ml]", "Condutividade elétrica   [µS/cm]",
                     "Oxigénio dissolvido   [mg/l]", "pH   []", "Temperatura da água   [ºC]", "Turvação   [NTU]"}));

    // One at a time they keep the order of the clicks.
    selectEntries(*parameters->List1, {QStringLiteral("pH   []")});
    parameters->AddButton->click();
    selectEntries(*parameters->List1, {QStringLiteral("Turvação   [NTU]")});
    parameters->AddButton->click();
    wizard->parameterForm()->Command1->click();

    const Choices& choices = wizard->choices();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Main});
    EXPECT_EQ(choices.ShapeNames.count(), 2);
    // The names lose their unit suffix, and the shape files take the IDs, pH and Turb.
    EXPECT_EQ(choices.ParameterNames.toList(), (QStringList{"pH", "Turvação"}));
    EXPECT_EQ(choices.ParameterIDs.toList(), (QStringList{"pH", "Turb"}));
    MainWindow* main = wizard->mainWindow();
    EXPECT_EQ(entries(*main->List1), (QStringList{"pH.shp", "Turb.shp"}));

    main->NormalCoordinates_OB->setChecked(true);
    // Yes registers the two shapes, which is the "OK" message and the count of 5 below.
    dialogs.answers = {true};
    main->Command1->click();

    EXPECT_EQ(dialogs.questions.last().title, QStringLiteral("Add to Database"));
    EXPECT_EQ(dialogs.messages.last(), (TestDialogs::Shown{"OK", "Brinestore_Cartolin"}));
    // Placed as the window's choice said: in degrees.
    QFile map(QDir(dir.filePath("Shapes")).filePath("pH.map"));
    ASSERT_TRUE(map.open(QIODevice::ReadOnly));
    EXPECT_TRUE(map.readAll().contains("  UNITS DD\n"));
    EXPECT_EQ(shapeFiles(QDir(dir.filePath("Shapes")), {"pH", "Turb"}), QStringList{});
    EXPECT_EQ(templateFiles(QDir(dir.filePath("Templates")), {"pH", "Turb"}), QStringList{});
    EXPECT_EQ(countRows("Shapes"), 5);

    // Kept open, the shapes of the run open in previews; Close ends the program and takes them along.
    ASSERT_TRUE(main->isReviewing());
    EXPECT_FALSE(wizard->hasEnded());
    // Item 1 is Turb.shp; the double-click signal is emitted directly and opens one preview.
    emit main->List1->itemDoubleClicked(main->List1->item(1));
    EXPECT_EQ(PreviewWindow::openCount(), 1);
    main->CancelButton->click();
    EXPECT_TRUE(wizard->hasEnded());
    settle();
    // Close ended the program and, once settled, no preview is left open.
    EXPECT_EQ(PreviewWindow::openCount(), 0);
}

// An Access file read as a working copy cannot record shapes: no question that would be refused,
// but the run's last message says why and how to make a file that can.
TEST_F(WizardTest, AnAccessWorkingCopyIsNotOfferedRegistration)
{
    // Skips the test when no Access reader is available.
    CARTOLIN_SKIP_WITHOUT_ACCESS_READER();
    const QString access = dir.filePath("brinestore.mdb");
    // The test data file is copied into the temporary folder so the run never touches the
    // original.
    ASSERT_TRUE(QFile::copy(testDataPath("brinestore-small.mdb"), access));
    start(access);
    nextOnType(true);
    pickSystem(QStringLiteral("Ria de São Tomé"));
    pickPromoters({QStringLiteral("TARVOSEL")});
    TwoListPicker* parameters = wizard->parameterForm()->Frame1;
    ASSERT_GT(parameters->List1->count(), 0);
    selectEntries(*parameters->List1, {parameters->List1->item(0)->text()});
    parameters->AddButton->click();
    wizard->parameterForm()->Command1->click();
    ASSERT_EQ(visibleSteps(), QList<Step>{Step::Main});

    // The Yes is ready, but no question is asked, so it is never used.
    dialogs.answers = {true};
    wizard->mainWindow()->Command1->click();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[0].text.endsWith("created with success")) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[1].text.contains("cartolin-cli convert")) << dialogs.messages[1].text.toStdString();
    EXPECT_TRUE(dialogs.messages[1].text.contains(access)) << dialogs.messages[1].text.toStdString();
    EXPECT_TRUE(wizard->hasEnded());
}

TEST_F(WizardTest, ARunThatStopsEndsTheProgramAfterItsMessage)
{
    start();
    nextOnType(true);
    pickSystem(QStringLiteral("Lagoa Funda"));
    pickPromoters({QStringLiteral("PELVA")});
    selectEntries(*wizard->parameterForm()->Frame1->List1, {QStringLiteral("Turvação   [NTU]")});
    wizard->parameterForm()->Frame1->AddButton->click();
    wizard->parameterForm()->Command1->click();
    // The analyses for Turb are removed after the main window is reached, so Create finds none for
    // the chosen parameter.
    runSql(database, "DELETE FROM Analises WHERE Parametro_ID = 'Turb'");

    wizard->mainWindow()->Command1->click();
    EXPECT_EQ(dialogs.messages, (QList<TestDialogs::Shown>{{"Parameter Chosen has no associated analysis. Application "
                                                            "will stop.",
                                                            "Brinestore_Cartolin"}}));
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(wizard->hasEnded());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(visibleSteps(), QList<Step>{});
}

TEST_F(WizardTest, ADatabaseFailureWhileAWindowLoadsIsShownAndEndsTheProgram)
{
    start();
    nextOnType();
    pickSystem(QStringLiteral("Ria de São Tomé"));
    // The table is dropped after the system is picked, so the failure comes while CampaignForm
    // loads on the promoter window's Next.
    runSql(database, "DROP TABLE Promotores_Campanhas");
    pickPromoters({QStringLiteral("TARVOSEL")});

    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Brinestore_Cartolin"));
    EXPECT_TRUE(dialogs.messages[0].text.contains("Promotores_Campanhas")) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(wizard->hasEnded());
    // The campaign window never loads, no window stays visible, and the connection is released.
    EXPECT_EQ(wizard->state(Step::Campaign), State::NotLoaded);
    EXPECT_EQ(visibleSteps(), QList<Step>{});
    EXPECT_FALSE(wizard->choices().Connection);
}

// The bundled sample database, walked as a new user would: the first entry of every list.
TEST_F(WizardTest, BothKindsOnTheBundledSampleDatabase)
{
    // CARTOLIN_SAMPLE_DB is a path fixed at build time; without that file the test is skipped.
    if (!QFile::exists(QStringLiteral(CARTOLIN_SAMPLE_DB)))
        GTEST_SKIP() << "the sample database has not been made";
    const QString sample = dir.filePath("sample.sqlite");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CARTOLIN_SAMPLE_DB), sample));
    // Pointing database at the copy makes fixture helpers that read it, such as countRows, use the
    // sample.
    database = sample;

    for (const bool parameterKind : {false, true}) {
        SCOPED_TRACE(parameterKind ? "Parâmetro" : "Campanha");
        // A fresh TestDialogs per pass, so questions.last() below belongs to this pass.
        dialogs = TestDialogs{};
        start(sample);
        nextOnType(parameterKind);
        // Index 0 and item 0 take the first entry of each list, whatever the sample holds.
        pickSystem(wizard->systemForm()->Systems_CB->itemText(0));
        pickPromoters({wizard->promoterForm()->Frame2->List1->item(0)->text()});
        if (parameterKind) {
            TwoListPicker* parameters = wizard->parameterForm()->Frame1;
            ASSERT_GT(parameters->List1->count(), 0);
            selectEntries(*parameters->List1, {parameters->List1->item(0)->text()});
            parameters->AddButton->click();
            wizard->parameterForm()->Command1->click();
        } else {
            pickCampaignType(wizard->campaignForm()->CampaignTypes_CB->itemText(0));
            TwoListPicker* days = wizard->dayForm()->Frame1;
            ASSERT_GT(days->List1->count(), 0);
            selectEntries(*days->List1, {days->List1->item(0)->text()});
            days->AddButton->click();
            wizard->dayForm()->Command1->click();
        }
        // An ASSERT failure inside the loop ends the whole test, not only this pass.
        ASSERT_EQ(visibleSteps(), QList<Step>{Step::Main});
        const QString name = wizard->choices().ShapeNames(1);
        wizard->mainWindow()->Command1->click();
        EXPECT_EQ(dialogs.questions.last().title, QStringLiteral("Add to Database"));
        EXPECT_EQ(shapeFiles(QDir(dir.filePath("Shapes")), {name}), QStringList{});
        EXPECT_EQ(templateFiles(QDir(dir.filePath("Templates")), {name}), QStringList{});
        wizard->mainWindow()->CancelButton->click();
        EXPECT_TRUE(wizard->hasEnded());
        // The wizard is destroyed and settled so the next pass starts a new one on the same copy.
        wizard.reset();
        settle();
    }
}

} // namespace
} // namespace cartolin::test
