#pragma once

#include <QWidget>

class QPushButton;

namespace cartolin {

// A top-level window of the program. Its title-bar close box does not close it by itself: it
// asks its owner (closeBoxClicked), which puts the same question as the window's Close button.
// Once the owner lets it go (allowClose), closing works as usual.
//
// The keyboard works as in the platform's dialogs: Return or Enter presses the button that has
// the focus, else the window's default button; Esc presses its cancel button.
class FormWindow : public QWidget {
    Q_OBJECT
  public:
    explicit FormWindow(QWidget* parent = nullptr);

    void allowClose() { closeAllowed_ = true; }

    // The buttons Return and Esc press; either may be null. A disabled button is not pressed.
    void setKeyButtons(QPushButton* defaultButton, QPushButton* cancelButton);

  signals:
    void closeBoxClicked();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool closeAllowed_ = false;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace cartolin
