#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace cartolin {

class ClickableFrame;

// The small window that announces the first missing value of an attribute. Not modal; it closes
// itself 2000 ms after it was loaded, or at once when its frame is clicked.
class WarningWindow : public QWidget {
    Q_OBJECT
  public:
    explicit WarningWindow(const QString& text, QWidget* parent = nullptr);

    ClickableFrame* Frame1;
    QLabel* Label1;
    QTimer* Timer1;
};

} // namespace cartolin
