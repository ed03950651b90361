#pragma once

#include "gui/wizard/WizardForm.h"

namespace cartolin {

class TwoListPicker;

// The promoters of the chosen system; one only for campaign shapes.
class PromoterForm : public WizardForm {
    Q_OBJECT
  public:
    PromoterForm(Choices& choices, Dialogs& dialogs);

    TwoListPicker* Frame2;
    QPushButton* OKButton;

    void load() override;
    bool next() override;

  private:
    bool admitPromoter();
};

} // namespace cartolin
