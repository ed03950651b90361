#pragma once

#include "gui/wizard/WizardForm.h"

namespace cartolin {

class TwoListPicker;

// The parameters measured by the chosen promoters: one shape per parameter.
class ParameterForm : public WizardForm {
    Q_OBJECT
  public:
    ParameterForm(Choices& choices, Dialogs& dialogs);

    TwoListPicker* Frame1;
    QPushButton* Command1;

    void load() override;
    bool next() override;
};

} // namespace cartolin
