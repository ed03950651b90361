#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace cartolin {

class ClickableFrame;

// The window the program starts with. It gives way (finished, once) when its timer fires after
// two seconds, when a key that types a character is pressed, or when its frame is clicked.
class SplashWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SplashWindow(QWidget* parent = nullptr);

    ClickableFrame* Frame1;
    QLabel* lblCompanyProduct;
    QLabel* lblPlatform;
    QLabel* lblVersion;
    QTimer* Timer1;

    // Unloads the window and reports it; later calls do nothing.
    void finish();

  signals:
    void finished();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool finished_ = false;
};

} // namespace cartolin
