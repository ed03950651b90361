#include "gui/ui/FormWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace cartolin {

namespace {

void pressIfEnabled(QAbstractButton* button)
{
    if (button && button->isEnabled() && button->isVisible())
        button->click();
}

} // namespace

FormWindow::FormWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

void FormWindow::setKeyButtons(QPushButton* defaultButton, QPushButton* cancelButton)
{
    defaultButton_ = defaultButton;
    cancelButton_ = cancelButton;
    if (defaultButton_)
        defaultButton_->setDefault(true);
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    if (closeAllowed_) {
        event->accept();
        return;
    }
    event->ignore();
    emit closeBoxClicked();
}

// Only keys that no control of the window took arrive here.
void FormWindow::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A button with the focus is pressed itself, as Space would; other controls pass Return on.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()))
            pressIfEnabled(focused);
        else
            pressIfEnabled(defaultButton_);
        return;
    }
    if (plain && event->key() == Qt::Key_Escape && cancelButton_) {
        pressIfEnabled(cancelButton_);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace cartolin
