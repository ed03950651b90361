// Close asks "Are you Sure?"; No changes nothing, Yes ends the program (and, from the last
// windows, closes the connection first). The title-bar close box asks the same.

#include "WizardTestSupport.h"

namespace cartolin::test {
namespace {

struct CloseCase {
    Step step;
    bool parameterKind;
    bool closesConnection;
    const char* name;
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
};

class WizardCloseTest : public WizardTest, public ::testing::WithParamInterface<CloseCase> {
  protected:
    // Walks to the window of the case; the choices stay open for the two kinds' last windows.
    void walkTo(const CloseCase& c)
    {
        start();
        if (c.step == Step::Type)
            return;
        nextOnType(c.parameterKind);
        if (c.step == Step::System)
            return;
        pickSystem(QStringLiteral("Ria de São Tomé"));
        if (c.step == Step::Promoter)
            return;
        pickPromoters({QStringLiteral("TARVOSEL")});
        if (c.step == Step::Campaign || c.step == Step::Parameter)
            return;
        pickCampaignType(QStringLiteral("Monitorização Mensal"));
        if (c.step == Step::Day)
            return;
        pickAll(wizard->dayForm()->Frame1, wizard->dayForm()->Command1);
    }

    QPushButton* closeButton(Step step) const
    {
        if (step == Step::Main)
            return wizard->mainWindow()->CancelButton;
        return static_cast<WizardForm*>(wizard->window(step))->CancelButton;
    }
};

TEST_P(WizardCloseTest, NoKeepsEverythingAndYesEndsTheProgram)
{
    const CloseCase c = GetParam();
    walkTo(c);
    ASSERT_EQ(visibleSteps(), QList<Step>{c.step});
    const QString system = wizard->choices().SystemName;
    const bool wasOpen = wizard->choices().Connection->isOpen();

    dialogs.answers = {false};
    closeButton(c.step)->click();
    EXPECT_EQ(dialogs.questions, (QList<TestDialogs::Shown>{{"Are you Sure?", "Close Cartolin"}}));
    EXPECT_EQ(visibleSteps(), QList<Step>{c.step});
    EXPECT_FALSE(wizard->hasEnded());
    EXPECT_EQ(wizard->choices().SystemName, system);
    ASSERT_TRUE(wizard->choices().Connection);
    EXPECT_EQ(wizard->choices().Connection->isOpen(), wasOpen);

    // The title-bar close box asks the same question, and so does Esc on every window, the main
    // window too.
    dialogs.answers = {false};
    wizard->window(c.step)->close();
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_EQ(dialogs.questions.last(), (TestDialogs::Shown{"Are you Sure?", "Close Cartolin"}));
    EXPECT_EQ(visibleSteps(), QList<Step>{c.step});
    dialogs.answers = {false};
    pressKey(*wizard->window(c.step), Qt::Key_Escape);
    EXPECT_EQ(dialogs.questions.size(), 3);
    EXPECT_EQ(dialogs.questions.last(), (TestDialogs::Shown{"Are you Sure?", "Close Cartolin"}));
    EXPECT_EQ(visibleSteps(), QList<Step>{c.step});
    // Asked over the window, with No as the answer a stray Return gives.
    for (QWidget* owner : dialogs.questionOwners)
        EXPECT_EQ(owner, wizard->window(c.step));
    for (Dialogs::Preset preset : dialogs.presets)
        EXPECT_EQ(preset, Dialogs::Preset::No);

    dialogs.answers = {true};
    closeButton(c.step)->click();
    EXPECT_TRUE(wizard->hasEnded());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(visibleSteps(), QList<Step>{});
    if (c.closesConnection)
        EXPECT_FALSE(wizard->choices().Connection);
    else
        EXPECT_EQ(wizard->choices().Connection && wizard->choices().Connection->isOpen(), wasOpen);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WizardCloseTest,
                         ::testing::Values(CloseCase{Step::Type, false, false, "TypeForm"},
                                           CloseCase{Step::System, false, false, "SystemForm"},
                                           CloseCase{Step::Promoter, false, false, "PromoterForm"},
                                           CloseCase{Step::Campaign, false, false, "CampaignForm"},
                                           CloseCase{Step::Day, false, true, "DayForm"},
                                           CloseCase{Step::Parameter, true, true, "ParameterForm"},
                                           CloseCase{Step::Main, false, true, "Cartolin"}),
                         [](const ::testing::TestParamInfo<CloseCase>& window) {
                             return std::string(window.param.name);
                         });

} // namespace
} // namespace cartolin::test
