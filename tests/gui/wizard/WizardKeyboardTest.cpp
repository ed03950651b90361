// The keyboard: Return presses Next (Create Shape File on the main window) or the button that has
// the focus, Return in a picker list moves its selection, Tab walks the picker as it is laid out.

#include "WizardTestSupport.h"

#include <QApplication>
#include <QListWidget>

namespace cartolin::test {
namespace {

class WizardKeyboard : public WizardTest {
  protected:
    // A key as the user types it: to the control that has the focus in the shown window.
    void type(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = {})
    {
        const QList<Step> shown = visibleSteps();
        ASSERT_EQ(shown.size(), 1);
        QWidget* window = wizard->window(shown.first());
        QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
        pressKey(*focus, key, text, modifiers);
    }

    // Tab until the given control has the focus; false when it is not in the window's tab chain.
    bool tabTo(QWidget* target)
    {
        QWidget* window = target->window();
        for (int i = 0; i < 20 && window->focusWidget() != target; ++i)
            pressKey(window->focusWidget() ? *window->focusWidget() : *window, Qt::Key_Tab);
        return window->focusWidget() == target;
    }

    // A window that is shown gives the focus to its first control (where the platform does not,
    // one Tab does).
    void focusFirst(Step step)
    {
        QWidget* window = wizard->window(step);
        if (!window->focusWidget())
            pressKey(*window, Qt::Key_Tab);
    }
};

TEST_F(WizardKeyboard, TheWholeWizardWalkedWithTheKeyboardAlone)
{
    start();
    focusFirst(Step::Type);
    type(Qt::Key_Return);
    ASSERT_EQ(visibleSteps(), QList<Step>{Step::System});

    // Down picks the systems in their order; Return in the combo is Next.
    focusFirst(Step::System);
    type(Qt::Key_Down);
    type(Qt::Key_Down);
    EXPECT_EQ(wizard->systemForm()->Systems_CB->currentText(), QStringLiteral("Ria de São Tomé"));
    type(Qt::Key_Return);
    ASSERT_EQ(visibleSteps(), QList<Step>{Step::Promoter});

    // In the list: a typed letter finds the entry, Return moves it across and the window stays.
    TwoListPicker* promoters = wizard->promoterForm()->Frame2;
    focusFirst(Step::Promoter);
    ASSERT_EQ(wizard->promoterForm()->focusWidget(), promoters->List1);
    type(Qt::Key_T, QStringLiteral("T"));
    type(Qt::Key_Return);
    EXPECT_EQ(entries(*promoters->List2), QStringList{"TARVOSEL"});
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Promoter});
    ASSERT_TRUE(tabTo(wizard->promoterForm()->OKButton));
    type(Qt::Key_Return);
    ASSERT_EQ(visibleSteps(), QList<Step>{Step::Campaign});

    focusFirst(Step::Campaign);
    type(Qt::Key_Down);
    type(Qt::Key_Down);
    EXPECT_EQ(wizard->campaignForm()->CampaignTypes_CB->currentText(), QStringLiteral("Monitorização Mensal"));
    type(Qt::Key_Enter, {}, Qt::KeypadModifier);
    ASSERT_EQ(visibleSteps(), QList<Step>{Step::Day});

    // Shift+End selects every day from the first; Return moves them all.
    TwoListPicker* days = wizard->dayForm()->Frame1;
    focusFirst(Step::Day);
    type(Qt::Key_Down);
    type(Qt::Key_End, {}, Qt::ShiftModifier);
    type(Qt::Key_Return);
    EXPECT_EQ(days->List1->count(), 0);
    EXPECT_EQ(days->List2->count(), 3);
    ASSERT_TRUE(tabTo(wizard->dayForm()->Command1));
    type(Qt::Key_Return);
    ASSERT_EQ(visibleSteps(), QList<Step>{Step::Main});

    // On the main window Return is Create Shape File; the completed run ends the program.
    MainWindow* main = wizard->mainWindow();
    focusFirst(Step::Main);
    pressKey(main->focusWidget() ? *main->focusWidget() : *main, Qt::Key_Return);
    EXPECT_EQ(dialogs.messages.last().text,
              QStringLiteral(" Shape File(s) 'MM090424.shp', 'MM130224.shp', 'MM160124.shp' created with success"));
    EXPECT_TRUE(wizard->hasEnded());
}

// Return presses the button that has the focus, and only an enabled one.
TEST_F(WizardKeyboard, ReturnPressesTheFocusedButtonElseNext)
{
    start();
    nextOnType();
    SystemForm* system = wizard->systemForm();

    system->Back_CB->setFocus();
    pressKey(*system->Back_CB, Qt::Key_Return);
    ASSERT_EQ(visibleSteps(), QList<Step>{Step::Type});

    // With the placeholder still in the combo, Next refuses as a click would.
    type(Qt::Key_Return);
    ASSERT_EQ(visibleSteps(), QList<Step>{Step::System});
    system->Systems_CB->setFocus();
    pressKey(*system->Systems_CB, Qt::Key_Return);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Pick a system for the shapefile"});
    EXPECT_EQ(dialogs.messageOwners, QList<QWidget*>{system});

    system->OKButton->setEnabled(false);
    pressKey(*system->Systems_CB, Qt::Key_Return);
    EXPECT_EQ(dialogs.messages.size(), 1);

    // Return with a modifier is not Next.
    system->OKButton->setEnabled(true);
    pressKey(*system->Systems_CB, Qt::Key_Return, {}, Qt::ControlModifier);
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// Return in either list moves its selection, by the picker's rules, and never reaches Next.
TEST_F(WizardKeyboard, ReturnInAPickerListMovesItsSelection)
{
    start();
    nextOnType(true);
    pickSystem(QStringLiteral("Lagoa Funda"));
    TwoListPicker* promoters = wizard->promoterForm()->Frame2;
    const QStringList all = entries(*promoters->List1);
    ASSERT_GE(all.size(), 2);

    selectEntries(*promoters->List1, {all[0], all[1]});
    pressKey(*promoters->List1, Qt::Key_Return);
    EXPECT_EQ(entries(*promoters->List2), (QStringList{all[1], all[0]}));

    selectEntries(*promoters->List2, {all[1]});
    pressKey(*promoters->List2, Qt::Key_Enter, {}, Qt::KeypadModifier);
    EXPECT_EQ(entries(*promoters->List2), QStringList{all[0]});
    EXPECT_EQ(entries(*promoters->List1).last(), all[1]);

    // Nothing selected: nothing moves, and the window stays.
    promoters->List1->clearSelection();
    pressKey(*promoters->List1, Qt::Key_Return);
    EXPECT_EQ(entries(*promoters->List2), QStringList{all[0]});
    EXPECT_EQ(visibleSteps(), QList<Step>{Step::Promoter});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

} // namespace
} // namespace cartolin::test
