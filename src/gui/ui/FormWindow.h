#pragma once

#include <QWidget>

namespace cartolin {

// A top-level window of the program. Its title-bar close box does not close it by itself: it
// asks its owner (closeBoxClicked), which puts the same question as the window's Close button.
// Once the owner lets it go (allowClose), closing works as usual.
class FormWindow : public QWidget {
    Q_OBJECT
  public:
    explicit FormWindow(QWidget* parent = nullptr);

    void allowClose() { closeAllowed_ = true; }

  signals:
    void closeBoxClicked();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool closeAllowed_ = false;
};

} // namespace cartolin
