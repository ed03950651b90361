/*
 * Builds a frameless startup window of fixed size whose three bold labels sit on a clickable
 * frame, all placed in twips scaled by the screen's dpi. A single-shot timer, a frame click and a
 * key that types a character all lead to finish. finish checks finished_, so the window hides,
 * schedules its deletion and emits finished only once.
 */
#include "gui/ui/SplashWindow.h"

#include "gui/ui/Clickable.h"
#include "gui/ui/Twips.h"

#include <QKeyEvent>
#include <QTimer>

namespace cartolin {

namespace {

QLabel* makeLabel(const QString& name, const QString& text, double points, QWidget* parent)
{
    auto* label = new StillLabel(text, parent);
    label->setObjectName(name);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Labels that size themselves to their text keep their left edge.
void placeSized(QLabel* label, double left, double top)
{
    label->adjustSize();
    label->move(twips(left, label), twips(top, label));
}

} // namespace

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // At 96 dpi, 4935 by 2790 twips comes to 329 by 186 pixels.
    setFixedSize(twips(4935, this), twips(2790, this));
    // Without focus, the window would never receive the key presses that keyPressEvent turns into
    // finish.
    setFocusPolicy(Qt::StrongFocus);

    Frame1 = new ClickableFrame(QString(), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(120, 0, 4800, 2730, this));

    lblCompanyProduct = makeLabel(QStringLiteral("lblCompanyProduct"), QStringLiteral("Brinestore "), 18, Frame1);
    placeSized(lblCompanyProduct, 1440, 720);
    lblPlatform = makeLabel(QStringLiteral("lblPlatform"), QStringLiteral("for Windows"), 15.75, Frame1);
    lblPlatform->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    placeSized(lblPlatform, 1680, 1080);
    lblVersion = makeLabel(QStringLiteral("lblVersion"), QStringLiteral("2.0"), 12, Frame1);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion->setAutoFillBackground(true);
    placeSized(lblVersion, 3240, 1440);

    connect(Frame1, &ClickableFrame::clicked, this, &SplashWindow::finish);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &SplashWindow::finish);
    Timer1->start();
}

void SplashWindow::finish()
{
    if (finished_)
        return;
    finished_ = true;
    Timer1->stop();
    hide();
    // The deletion is deferred because finish runs inside a signal or key event of this window or
    // its children.
    deleteLater();
    emit finished();
}

void SplashWindow::keyPressEvent(QKeyEvent* event)
{
    // Arrows, function keys and modifiers alone type nothing; Enter, Esc, Space, Backspace,
    // letters and digits do.
    if (!event->text().isEmpty()) {
        finish();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace cartolin
