// The real message boxes: the button Return presses, and the window they belong to.

#include "../BoxDriver.h"
#include "../WindowDriving.h"

#include "gui/ui/Dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

// Return chooses whichever answer was preset, and Escape answers no even with Yes preset. Each box
// must also take the owner as parent and the given title.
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
    // The owner is shown so that the boxes have a visible window to belong to.
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* parent = nullptr;
        QString title;
        // The callback runs on each box that appears, while askYesNo is still blocked in it. It
        // records the box's parent and title, then closes the box with the case's key.
        BoxDriver driver([&](QMessageBox& box) {
            parent = box.parentWidget();
            title = box.windowTitle();
            pressKey(box, c.key);
        });
        EXPECT_EQ(dialogs.askYesNo(&owner, QStringLiteral("Are you Sure?"), QStringLiteral("Close Cartolin"), c.preset),
                  c.expected);
        // Exactly one box per call, and it was driven rather than left waiting until the driver
        // gave up.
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
    // Bare "\r" and "\r\n" both become "\n": "one\rtwo\r\nthree" is shown as "one\ntwo\nthree".
    dialogs.inform(&owner, QStringLiteral("one\rtwo\r\nthree"), QStringLiteral("Results"));
    EXPECT_EQ(driver.boxes(), 1);
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(text, QStringLiteral("one\ntwo\nthree"));
}

// A box as narrow as its text ("OK") still shows its whole title, whatever the title.
TEST(QtDialogsBoxes, ABoxIsWideEnoughForItsWholeTitle)
{
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    // Three titles of different lengths, each tried on both an information box and a question box.
    for (const QString& title :
         {QStringLiteral("Brinestore_Cartolin"), QStringLiteral("Add to Database"), QStringLiteral("Close Cartolin")}) {
        SCOPED_TRACE(title.toStdString());
        int width = 0;
        int titleText = 0;
        BoxDriver driver([&](QMessageBox& box) {
            width = box.width();
            // The title's own text width in the application font, with nothing around it.
            titleText = QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle());
            pressKey(box, Qt::Key_Return);
        });
        dialogs.inform(&owner, QStringLiteral("OK"), title);
        dialogs.askYesNo(&owner, QStringLiteral("OK?"), title, Dialogs::Preset::No);
        // One information box and one question box, both driven by the same callback.
        EXPECT_EQ(driver.boxes(), 2);
        EXPECT_GE(width, titleWidth(title));
        // This check makes sure titleWidth(title) allows more than the bare text. The width check
        // above then cannot be passed on the text's width alone.
        EXPECT_GT(titleWidth(title), titleText);
    }
}

// The pickers open large enough to show every column of their list.
TEST(QtDialogsPickers, ThePickersOpenWideEnoughForTheirColumns)
{
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The long folder name makes the name column need room, so the check that every column fits
    // means something.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a folder with a rather long name for the list")));
    QFile database(dir.filePath(QStringLiteral("brinestore-sample.sqlite")));
    // A non-empty file gives the size column a real value to measure against its width.
    ASSERT_TRUE(database.open(QIODevice::WriteOnly) && database.resize(696320));
    database.close();
    for (const bool folders : {true, false}) {
        SCOPED_TRACE(folders ? "folder picker" : "file picker");
        QSize opened;
        int columns = 0;
        int room = 0;
        // Both pickers block in their own modal loop. The 10 ms timer fires inside that loop and
        // finds the picker as the active modal widget.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!picker || !picker->isVisible())
                return;
            // Stopped at once so that the measuring and the reject happen only one time.
            poll.stop();
            opened = picker->size();
            if (auto* view = picker->findChild<QTreeView*>()) {
                // Let the dialog list the folder, then lay its columns out.
                QElapsedTimer clock;
                clock.start();
                // The listing may fill in after the view is shown, so this waits up to 5 seconds
                // for at least one row.
                while (view->model()->rowCount(view->rootIndex()) == 0 && clock.elapsed() < 5000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QCoreApplication::processEvents();
                const QHeaderView* header = view->header();
                const QFontMetrics metrics(view->font());
                // What the list's cells keep clear either side of their text before they cut it.
                const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
                for (int i = 0; i < header->count(); ++i) {
                    if (header->isSectionHidden(i))
                        continue;
                    columns += header->sectionSize(i);
                    // Nothing in the size, kind and date columns is cut short.
                    for (int row = 0; i > 0 && row < view->model()->rowCount(view->rootIndex()); ++row) {
                        const QString shown = view->model()->index(row, i, view->rootIndex()).data().toString();
                        EXPECT_GE(header->sectionSize(i), metrics.horizontalAdvance(shown) + margins)
                            << shown.toStdString();
                    }
                }
                // The visible width of the list, which the widths of all shown columns together
                // must not exceed.
                room = view->viewport()->width();
            }
            // Cancelling makes the folder picker answer an empty string and the file picker answer
            // nullopt, as checked below.
            picker->reject();
        });
        poll.start();
        if (folders)
            EXPECT_EQ(dialogs.pickFolder(&owner, dir.path()), QString());
        else
            EXPECT_EQ(dialogs.pickFile(&owner, QStringLiteral("mdb"), dir.path()), std::nullopt);
        // The expected size is capped by the screen's free area, so a small screen does not fail
        // the check.
        const QSize wanted = pickerSize().boundedTo(owner.screen()->availableSize());
        EXPECT_GE(opened.width(), wanted.width());
        EXPECT_GE(opened.height(), wanted.height());
        EXPECT_GT(columns, 0);
        EXPECT_LE(columns, room);
    }
}

} // namespace
} // namespace cartolin::test
