#include "gui/run/WarningWindow.h"

#include "gui/ui/Clickable.h"
#include "gui/ui/Twips.h"

#include <QTimer>

namespace cartolin {

WarningWindow::WarningWindow(const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WarningForm"));
    // It goes away by itself, so nothing may keep a pointer to it but a QPointer, and no box may
    // be its child. It leaves the keyboard with the window the user works in.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Warning"));
    setFixedSize(twips(4290, this), twips(2250, this));

    // The frame is larger than the window, so it fills it and takes every click on the window.
    Frame1 = new ClickableFrame(QStringLiteral("Frame1"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(0, 0, 4695, 3135, this));
    Label1 = new StillLabel(text, Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(twipsRect(840, 720, 2775, 1335, this));
    connect(Frame1, &ClickableFrame::clicked, this, &QWidget::close);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &QWidget::close);
    Timer1->start();
}

} // namespace cartolin
