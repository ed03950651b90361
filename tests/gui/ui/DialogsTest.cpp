// The real message boxes: the button Return presses, and the window they belong to.

#include "../BoxDriver.h"
#include "../WindowDriving.h"

#include "gui/ui/Dialogs.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

TEST(QtDialogsBoxes, ReturnPressesThePresetAnswerAndEscAnswersNo)
{
    struct Case {
        const char* what;
        Dialogs::Preset preset;
        int key;
        bool expected;
    };
    const Case cases[] = {
        {"Return on Yes", Dialogs::Preset::Yes, Qt::Key_Return, true},
        {"Return on No", Dialogs::Preset::No, Qt::Key_Return, false},
        {"Esc on Yes", Dialogs::Preset::Yes, Qt::Key_Escape, false},
    };
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* parent = nullptr;
        QString title;
        BoxDriver driver([&](QMessageBox& box) {
            parent = box.parentWidget();
            title = box.windowTitle();
            pressKey(box, c.key);
        });
        EXPECT_EQ(dialogs.askYesNo(&owner, QStringLiteral("Are you Sure?"), QStringLiteral("Close Cartolin"), c.preset),
                  c.expected);
        EXPECT_EQ(driver.boxes(), 1);
        EXPECT_FALSE(driver.timedOut());
        EXPECT_EQ(parent, &owner);
        EXPECT_EQ(title, QStringLiteral("Close Cartolin"));
    }
}

TEST(QtDialogsBoxes, AMessageBelongsToItsOwnerAndShowsLineBreaks)
{
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    QWidget* parent = nullptr;
    QString text;
    BoxDriver driver([&](QMessageBox& box) {
        parent = box.parentWidget();
        text = box.text();
        pressKey(box, Qt::Key_Return);
    });
    dialogs.inform(&owner, QStringLiteral("one\rtwo\r\nthree"), QStringLiteral("Results"));
    EXPECT_EQ(driver.boxes(), 1);
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(text, QStringLiteral("one\ntwo\nthree"));
}

} // namespace
} // namespace cartolin::test
