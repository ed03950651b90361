// The two-list picker, and PromoterForm's one-promoter rule for campaign shapes.

#include "../TestDialogs.h"
#include "../WindowDriving.h"
#include "TestDatabases.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "gui/wizard/PromoterForm.h"
#include "gui/wizard/TwoListPicker.h"

#include <QDate>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

class PickerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        for (const char* text : {"A", "B", "C", "D", "E"})
            picker.addCandidate(QString::fromLatin1(text));
    }
    TwoListPicker picker{QStringLiteral("Frame1"), QStringLiteral("Pick:")};
};

TEST_F(PickerTest, WithoutACurrentEntryNothingMoves)
{
    // Just after loading there is no current entry.
    picker.AddButton->click();
    EXPECT_EQ(picker.List2->count(), 0);

    // Selected entries do not move either while no entry holds the focus.
    picker.List1->item(1)->setSelected(true);
    ASSERT_EQ(picker.List1->currentRow(), -1);
    picker.AddButton->click();
    EXPECT_EQ(picker.List2->count(), 0);
    EXPECT_EQ(entries(*picker.List1), (QStringList{"A", "B", "C", "D", "E"}));
}

TEST_F(PickerTest, EntriesMovedTogetherArriveReversedAndUnselected)
{
    selectEntries(*picker.List1, {"B", "C", "E"});
    picker.AddButton->click();
    EXPECT_EQ(entries(*picker.List2), (QStringList{"E", "C", "B"}));
    EXPECT_EQ(selectedEntries(*picker.List2), QStringList{});
    EXPECT_EQ(entries(*picker.List1), (QStringList{"A", "D"}));
    EXPECT_EQ(picker.chosenTexts(), (QStringList{"E", "C", "B"}));

    // The focus may rest on an entry that is not selected; the selected ones move.
    picker.List1->clearSelection();
    picker.List1->item(0)->setSelected(true);
    picker.List1->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    picker.AddButton->click();
    EXPECT_EQ(entries(*picker.List2), (QStringList{"E", "C", "B", "A"}));

    // Moved back, an entry goes to the bottom of the left list.
    selectEntries(*picker.List2, {"C"});
    picker.RemoveButton->click();
    EXPECT_EQ(entries(*picker.List1), (QStringList{"D", "C"}));
    EXPECT_EQ(entries(*picker.List2), (QStringList{"E", "B", "A"}));
}

TEST(PickerValues, AValueTravelsWithItsEntry)
{
    TwoListPicker picker(QStringLiteral("Frame1"), QStringLiteral("Days"));
    picker.addCandidate(QStringLiteral("first"), QDate(2024, 1, 16));
    picker.addCandidate(QStringLiteral("second"), QDate(2024, 2, 13));
    selectEntries(*picker.List1, {"first", "second"});
    picker.AddButton->click();
    EXPECT_EQ(picker.chosenValues(), (QList<QVariant>{QDate(2024, 2, 13), QDate(2024, 1, 16)}));
}

// The promoter window over the four promoters of a system of the fixture database, whose Next
// checks them against the system.
class OnePromoterTest : public ::testing::Test {
  protected:
    PromoterForm& form(ShapeKind kind)
    {
        choices.Connection = std::make_unique<Database>();
        choices.Connection->open(makeSqliteFromScript(dir));
        choices.SystemName = QStringLiteral("Ria de São Tomé");
        choices.ShapeKind = kind;
        promoters = std::make_unique<PromoterForm>(choices, dialogs);
        for (const char* name : {"GrisKamp", "PELVA", "TARVOSEL", "UMEK"})
            promoters->Frame2->addCandidate(QString::fromLatin1(name));
        return *promoters;
    }
    QTemporaryDir dir;
    Choices choices;
    TestDialogs dialogs;
    std::unique_ptr<PromoterForm> promoters;
};

TEST_F(OnePromoterTest, CampaignShapesTakeOnePromoterAndSayItOncePerRefusedEntry)
{
    TwoListPicker* picker = form(ShapeKind::Campaign).Frame2;
    const TestDialogs::Shown message{"For Campaign Shapes, you must pick only one Promoter", "Brinestore_Cartolin"};

    // Three selected with none chosen: the bottom-most moves, two refusals, the others stay selected.
    selectEntries(*picker->List1, {"GrisKamp", "PELVA", "UMEK"});
    picker->AddButton->click();
    EXPECT_EQ(entries(*picker->List2), QStringList{"UMEK"});
    EXPECT_EQ(dialogs.messages, (QList<TestDialogs::Shown>{message, message}));
    EXPECT_EQ(selectedEntries(*picker->List1), (QStringList{"GrisKamp", "PELVA"}));

    // With one chosen, each of the two selected is refused and nothing moves.
    dialogs.messages.clear();
    picker->AddButton->click();
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(entries(*picker->List2), QStringList{"UMEK"});

    // Once the chosen one is taken back, another can be added.
    dialogs.messages.clear();
    selectEntries(*picker->List2, {"UMEK"});
    picker->RemoveButton->click();
    selectEntries(*picker->List1, {"TARVOSEL"});
    picker->AddButton->click();
    EXPECT_EQ(entries(*picker->List2), QStringList{"TARVOSEL"});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(OnePromoterTest, ParameterShapesTakeAnyNumberOfPromoters)
{
    PromoterForm& promoterForm = form(ShapeKind::Parameter);
    TwoListPicker* picker = promoterForm.Frame2;
    selectEntries(*picker->List1, {"GrisKamp", "TARVOSEL"});
    picker->AddButton->click();
    selectEntries(*picker->List1, {"PELVA"});
    picker->AddButton->click();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    ASSERT_TRUE(promoterForm.next());
    EXPECT_EQ(choices.Promoters.toList(), (QStringList{"TARVOSEL", "GrisKamp", "PELVA"}));
    EXPECT_EQ(choices.Promoters.count(), 3);
}

} // namespace
} // namespace cartolin::test
