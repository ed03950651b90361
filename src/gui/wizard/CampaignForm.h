#pragma once

#include "core/wizard/StepChecks.h"
#include "gui/wizard/WizardForm.h"

class QComboBox;
class QGroupBox;

namespace cartolin {

// The campaign type of the one chosen promoter (a campaign shape).
class CampaignForm : public WizardForm {
    Q_OBJECT
  public:
    CampaignForm(Choices& choices, Dialogs& dialogs);

    QGroupBox* Frame1;
    QComboBox* CampaignTypes_CB;
    QPushButton* Command1;

    static QString placeholder() { return campaignTypePlaceholder(); }

    void load() override;
    bool next() override;
};

} // namespace cartolin
