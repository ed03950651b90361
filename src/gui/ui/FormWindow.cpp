#include "ui/FormWindow.h"

#include <QCloseEvent>

namespace cartolin {

FormWindow::FormWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

void FormWindow::closeEvent(QCloseEvent* event)
{
    if (closeAllowed_) {
        event->accept();
        return;
    }
    event->ignore();
    emit closeBoxClicked();
}

} // namespace cartolin
