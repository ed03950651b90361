/*
 * The frame emits clicked only when a left press and a left release both happen on it; a release
 * outside its rectangle cancels the click. The label accepts both events, so they do not pass up
 * to the frame under it.
 */
#include "gui/ui/Clickable.h"

#include <QMouseEvent>

namespace cartolin {

ClickableFrame::ClickableFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void ClickableFrame::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableFrame::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

StillLabel::StillLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void StillLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void StillLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace cartolin
