// What each Next refuses, with which message, and that a refusal writes nothing.

#include "WizardTestSupport.h"

#include <QFile>
#include <QListWidget>

namespace cartolin::test {
namespace {

// Every refusal box carries the program's title. Its text is read as UTF-8, so accented messages
// compare correctly.
const TestDialogs::Shown refusal(const char* text)
{
    return {QString::fromUtf8(text), QStringLiteral("Brinestore_Cartolin")};
}

TEST_F(WizardTest, DataSourceBoxRefusesAnythingButOneOrdinaryFile)
{
    const QString hidden = dir.filePath(".hidden.sqlite");
    ASSERT_TRUE(QFile::copy(database, hidden));
    start();
    // Refused in turn: an empty box, a folder, a missing file, a hidden file and a wildcard
    // pattern.
    const QString cases[] = {QString(), dir.path(), dir.filePath("missing.sqlite"), hidden, dir.filePath("*.sqlite")};
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        // Messages are cleared for each path, so the check sees only this path's refusal.
        dialogs.messages.clear();
        wizard->typeForm()->Vessamo_DataSourceFile_TB->setText(text);
        wizard->typeForm()->OKButton->click();
        EXPECT_EQ(dialogs.messages, QList<TestDialogs::Shown>{refusal("Select a Valid Data Source file")});
        // The refusal box is shown over the type window.
        EXPECT_EQ(dialogs.messageOwners.last(), wizard->typeForm());
        EXPECT_EQ(visibleSteps(), QList<Step>{Step::Type});
        // A refusal records no data source and opens no connection.
        EXPECT_TRUE(wizard->choices().DataSourceFile.isEmpty());
        EXPECT_FALSE(wizard->choices().Connection->isOpen());
    }
}

TEST_F(WizardTest, BrowseSetsThePickedFileAndACancelShowsThePreviousPick)
{
    start();
    TypeForm* type = wizard->typeForm();
    // Queued picker answers, one per click: a cancel (nullopt), then the database, then another
    // cancel.
    dialogs.files = {std::nullopt, database, std::nullopt};

    // Nothing picked before: the box becomes empty, and Next refuses.
    type->Vessamo_DataSourceBrowser->click();
    EXPECT_EQ(type->Vessamo_DataSourceFile_TB->text(), QString());
    // The picker is asked to show .mdb files.
    EXPECT_EQ(dialogs.fileExtensions, QStringList{"mdb"});
    type->OKButton->click();
    EXPECT_EQ(dialogs.messages, QList<TestDialogs::Shown>{refusal("Select a Valid Data Source file")});

    type->Vessamo_DataSourceBrowser->click();
    EXPECT_EQ(type->Vessamo_DataSourceFile_TB->text(), database);
    // The hand-typed text is dropped by the next cancel, which restores the last real pick, not
    // the typed path.
    type->Vessamo_DataSourceFile_TB->setText("typed by hand");
    type->Vessamo_DataSourceBrowser->click();
    EXPECT_EQ(type->Vessamo_DataSourceFile_TB->text(), database);

    // The picker opens over the window, in the folder of the path the box shows: the current
    // folder for an empty box or a bare name.
    const QString here = QDir::currentPath();
    // Traced: the first click sees the path start() put in the box, so it opens in that file's
    // folder. The second sees the box emptied by the cancel, and the third sees the bare name
    // "typed by hand"; both fall back to the current folder.
    EXPECT_EQ(dialogs.fileStartFolders, (QStringList{dir.path(), here, here}));
    EXPECT_EQ(dialogs.pickerOwners, (QList<QWidget*>{type, type, type}));
}

// A readable file that is not a database gives one message naming its path, and the wizard stays
// open on the type window.
TEST_F(WizardTest, AFileThatIsNoDatabaseIsReportedAndTheUserStaysOnTheFirstWindow)
{
    const QString notes = dir.filePath("notes.txt");
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database\n");
    file.close();
    start(notes);

    nextOnType();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.contains(notes)) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Type});
    EXPECT_FALSE(wizard->hasEnded());

    // The user corrects the path and goes on.
    wizard->typeForm()->Vessamo_DataSourceFile_TB->setText(database);
    nextOnType();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::System});
}

// Each step's Next is pressed with nothing chosen, and each gives its own refusal while the
// choices stay empty.
TEST_F(WizardTest, EveryEmptyChoiceIsRefusedWithItsOwnMessage)
{
    start();
    nextOnType();

    wizard->systemForm()->OKButton->click();
    EXPECT_EQ(dialogs.messages.last(), refusal("Pick a system for the shapefile"));
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::System});
    EXPECT_TRUE(wizard->choices().SystemName.isEmpty());

    pickSystem(QStringLiteral("Ria de São Tomé"));
    wizard->promoterForm()->OKButton->click();
    EXPECT_EQ(dialogs.messages.last(), refusal("Pick a promoter"));
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Promoter});
    EXPECT_EQ(wizard->choices().Promoters.count(), 0);

    pickPromoters({QStringLiteral("TARVOSEL")});
    wizard->campaignForm()->Command1->click();
    EXPECT_EQ(dialogs.messages.last(), refusal("Pick a campaign type for the shapefile"));
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Campaign});
    EXPECT_TRUE(wizard->choices().CampaignTypeName.isEmpty());

    pickCampaignType(QStringLiteral("Campanha Sazonal"));
    wizard->dayForm()->Command1->click();
    EXPECT_EQ(dialogs.messages.last(), refusal("Pick the day(s) with the desired values for shapefile"));
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Day});
    EXPECT_EQ(wizard->choices().ShapeNames.count(), 0);

    // The other branch.
    wizard->dayForm()->Back_CB->click();
    wizard->campaignForm()->Back_CB->click();
    wizard->promoterForm()->Back_CB->click();
    wizard->systemForm()->Back_CB->click();
    nextOnType(true);
    // The system chosen earlier is still in its box, so this Next passes without a message.
    wizard->systemForm()->OKButton->click();
    pickPromoters({QStringLiteral("TARVOSEL")});
    wizard->parameterForm()->Command1->click();
    EXPECT_EQ(dialogs.messages.last(), refusal("Pick the Parameter(s) to be designed in the Shapefile"));
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Parameter});
    EXPECT_EQ(wizard->choices().ShapeNames.count(), 0);
    // Five refusals: the four of the campaign branch and the parameter one. The back steps and the
    // Nexts in between added none.
    EXPECT_EQ(dialogs.messages.size(), 5);
}

// Any text typed in the system box passes its own check. An empty one names no system, so the
// promoter list comes up empty.
TEST_F(WizardTest, TypedComboTextsPassTheirCheckButAnUnknownCampaignTypeIsRefused)
{
    start();
    nextOnType();
    // An empty system name passes; it names no system, so there is no promoter to pick.
    wizard->systemForm()->Systems_CB->setEditText(QString());
    wizard->systemForm()->OKButton->click();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Promoter});
    EXPECT_EQ(wizard->promoterForm()->Frame2->List1->count(), 0);

    wizard->promoterForm()->Back_CB->click();
    wizard->systemForm()->Systems_CB->setEditText(QStringLiteral("Ria de São Tomé"));
    wizard->systemForm()->OKButton->click();
    pickPromoters({QStringLiteral("TARVOSEL")});

    CampaignForm* campaign = wizard->campaignForm();
    for (const QString& typed : {QStringLiteral("Nada"), QString()}) {
        dialogs.messages.clear();
        campaign->CampaignTypes_CB->setEditText(typed);
        campaign->Command1->click();
        ASSERT_EQ(dialogs.messages.size(), 1);
        // The refusal quotes the typed name, even an empty one as ''.
        EXPECT_TRUE(dialogs.messages[0].text.contains("'" + typed + "'")) << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(visibleSteps(), QList<Step>{Step::Campaign});
        EXPECT_TRUE(wizard->choices().CampaignTypeName.isEmpty());
    }
    campaign->CampaignTypes_CB->setEditText(QStringLiteral("Campanha Sazonal"));
    campaign->Command1->click();
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Day});
    // The abbreviation of the named campaign type is stored along with it.
    EXPECT_EQ(wizard->choices().CampaignTypeAbbrev, QStringLiteral("CS"));
}

// After one valid parameter is chosen, an entry that matches no parameter is added by hand: once a
// bare name with no unit, once a name with a unit that parameter does not have.
TEST_F(WizardTest, AParameterEntryThatLeadsToNoParameterIsRefused)
{
    start();
    nextOnType(true);
    pickSystem(QStringLiteral("Ria de São Tomé"));
    pickPromoters({QStringLiteral("TARVOSEL")});
    TwoListPicker* parameters = wizard->parameterForm()->Frame1;
    selectEntries(*parameters->List1, {QStringLiteral("Salinidade   [psu]")});
    parameters->AddButton->click();
    for (const QString& entry : {QStringLiteral("Salinidade"), QStringLiteral("Salinidade   [mg/l]")}) {
        SCOPED_TRACE(entry.toStdString());
        dialogs.messages.clear();
        // Adding straight to the chosen list bypasses the picker's buttons, as a stray entry
        // would.
        parameters->List2->addItem(entry);
        wizard->parameterForm()->Command1->click();
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].text.contains("'" + entry + "'"));
        EXPECT_EQ(visibleSteps(), QList<Step>{Step::Parameter});
        EXPECT_EQ(wizard->choices().ShapeNames.count(), 0);
        // One bad entry refuses the whole step: not even the valid parameter is recorded.
        EXPECT_TRUE(wizard->choices().ParameterIDs.isEmpty());
        // Row 1 is the hand-added entry, after the valid one at row 0. It is removed, and deleted
        // because takeItem hands back ownership, so the next round starts with only the valid
        // entry.
        delete parameters->List2->takeItem(1);
    }
}

} // namespace
} // namespace cartolin::test
