// The splash window's three ways out: its timer, a key that types a character, a click on its frame.

#include "../WindowDriving.h"

#include "gui/ui/Clickable.h"
#include "gui/ui/SplashWindow.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

// Each test gets a new, shown splash window, and the fixture counts how often it emits finished.
class SplashTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        splash = new SplashWindow;
        alive = splash;
        QObject::connect(splash, &SplashWindow::finished, [this] { ++finishes; });
        splash->show();
    }
    void TearDown() override
    {
        // If the window has already deleted itself, alive is null, so it is not deleted a second
        // time.
        if (SplashWindow* left = alive.data())
            delete left;
        settle();
    }

    // The window unloads itself (deleteLater); alive tells when it is gone.
    SplashWindow* splash = nullptr;
    QPointer<SplashWindow> alive;
    int finishes = 0;
};

TEST_F(SplashTest, ClosesTwoSecondsAfterLoadingWithoutInput)
{
    QElapsedTimer clock;
    clock.start();
    // The 1900 ms lower bound below leaves slack under this 2000 ms interval for timer
    // imprecision. The 10 s loop, polled in 50 ms slices, keeps a broken timer from hanging the
    // test.
    EXPECT_EQ(splash->Timer1->interval(), 2000);
    while (finishes == 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(finishes, 1);
    EXPECT_GE(clock.elapsed(), 1900);
    settle();
    // After settling, the deferred deletion has run, so the guarded pointer is null.
    EXPECT_TRUE(alive.isNull());
}

TEST_F(SplashTest, KeysThatTypeNothingDoNotCloseIt)
{
    // Arrow, function and modifier keys carry no typed text, so none of them closes the window.
    pressKey(*splash, Qt::Key_Left);
    pressKey(*splash, Qt::Key_F1);
    pressKey(*splash, Qt::Key_Shift, {}, Qt::ShiftModifier);
    pressKey(*splash, Qt::Key_Control, {}, Qt::ControlModifier);
    EXPECT_EQ(finishes, 0);
    EXPECT_TRUE(splash->isVisible());
}

// Holds a key code, the text that key types and a readable name. PrintTo and the name generator
// below use the name, so a failure reads as, for example, "Esc".
struct TypedKey {
    int key;
    const char* text;
    const char* name;
    friend void PrintTo(const TypedKey& typed, std::ostream* os) { *os << typed.name; }
};

class SplashKeyTest : public SplashTest, public ::testing::WithParamInterface<TypedKey> {};

TEST_P(SplashKeyTest, AKeyThatTypesACharacterClosesIt)
{
    pressKey(*splash, GetParam().key, QString::fromLatin1(GetParam().text));
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(splash->isVisible());
    // The timer is stopped on closing, so it cannot finish the window a second time.
    EXPECT_FALSE(splash->Timer1->isActive());
    // Once only, whatever comes after.
    splash->finish();
    EXPECT_EQ(finishes, 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, SplashKeyTest,
                         ::testing::Values(TypedKey{Qt::Key_Return, "\r", "Enter"},
                                           TypedKey{Qt::Key_Escape, "\x1b", "Esc"},
                                           TypedKey{Qt::Key_Space, " ", "Space"},
                                           TypedKey{Qt::Key_Backspace, "\b", "Backspace"},
                                           TypedKey{Qt::Key_A, "a", "A"}, TypedKey{Qt::Key_7, "7", "Seven"}),
                         [](const ::testing::TestParamInfo<TypedKey>& key) { return std::string(key.param.name); });

TEST_F(SplashTest, AClickOnALabelDoesNotCloseItButOneOnTheFrameDoes)
{
    // Clicks on the three labels leave the window open.
    for (QLabel* label : {splash->lblCompanyProduct, splash->lblPlatform, splash->lblVersion})
        clickAt(*label);
    EXPECT_EQ(finishes, 0);
    EXPECT_TRUE(splash->isVisible());

    // This clicks a point 5 px in from the frame's lower-left corner.
    clickAt(*splash->Frame1, {5, splash->Frame1->height() - 5});
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(splash->isVisible());
}

TEST_F(SplashTest, ShowsItsFixedTexts)
{
    EXPECT_EQ(splash->objectName(), QStringLiteral("frmSplash"));
    EXPECT_EQ(splash->lblCompanyProduct->text(), QStringLiteral("Brinestore "));
    EXPECT_EQ(splash->lblPlatform->text(), QStringLiteral("for Windows"));
    EXPECT_EQ(splash->lblVersion->text(), QStringLiteral("2.0"));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
}

} // namespace
} // namespace cartolin::test
