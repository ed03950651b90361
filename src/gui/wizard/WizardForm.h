#pragma once

#include "gui/ui/FormWindow.h"

class QPushButton;
class QVBoxLayout;

namespace cartolin {

struct Choices;
class Dialogs;
struct StepCheck;

// What the six wizard windows share: the Choices they fill, the dialogs they ask through, and
// the row of Next, Back and Close buttons. Where each button leads is the Wizard's business.
class WizardForm : public FormWindow {
    Q_OBJECT
  public:
    WizardForm(Choices& choices, Dialogs& dialogs, const QString& name, const QString& caption);

    // Fills the window from the database; runs once, when the window is loaded.
    virtual void load() = 0;
    // The window's check and its writes into Choices; false (with a message) when it refuses,
    // and then nothing has been written.
    virtual bool next() = 0;

    QPushButton* nextButton() const { return nextButton_; }
    QPushButton* Back_CB = nullptr; // absent on the first window
    QPushButton* CancelButton = nullptr;

  protected:
    // Shows the refusal's message over the window when the check refuses; true when it accepts.
    bool accepts(const StepCheck& check);
    // Lays out the buttons under the window's content; the Next button takes the given name.
    void addButtonRow(const QString& nextName, const QString& nextText, bool withBack);

    Choices& choices_;
    Dialogs& dialogs_;
    QVBoxLayout* content_;

  private:
    QPushButton* nextButton_ = nullptr;
};

} // namespace cartolin
