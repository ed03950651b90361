/*
 * Declares the system step window, whose combo offers the database's systems and whose Next stores
 * the chosen name.
 */
#pragma once

#include "core/wizard/StepChecks.h"
#include "gui/wizard/WizardForm.h"

class QComboBox;
class QGroupBox;

namespace cartolin {

// The monitoring system of the database.
class SystemForm : public WizardForm {
    Q_OBJECT
  public:
    SystemForm(Choices& choices, Dialogs& dialogs);

    QGroupBox* Frame1;
    QComboBox* Systems_CB;
    QPushButton* OKButton;

    static QString placeholder() { return systemPlaceholder(); }

    void load() override;
    bool next() override;
};

} // namespace cartolin
