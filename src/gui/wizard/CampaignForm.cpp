#include "gui/wizard/CampaignForm.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "core/wizard/WizardQueries.h"
#include "gui/ui/Dialogs.h"
#include "gui/wizard/ComboBoxes.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace cartolin {

CampaignForm::CampaignForm(Choices& choices, Dialogs& dialogs)
    : WizardForm(choices, dialogs, QStringLiteral("CampaignForm"), QStringLiteral("Cartolin"))
{
    Frame1 = new QGroupBox(QStringLiteral("Pick a Campaign Type for shapefile:"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    CampaignTypes_CB = makeEditableCombo(QStringLiteral("CampaignTypes_CB"), Frame1);
    auto* frame = new QVBoxLayout(Frame1);
    frame->addWidget(CampaignTypes_CB);
    content_->addWidget(Frame1);
    addButtonRow(QStringLiteral("Command1"), QStringLiteral("Next >>"), true);
    Command1 = nextButton();
}

void CampaignForm::load()
{
    fillCombo(*CampaignTypes_CB, listCampaignTypes(*choices_.Connection, choices_.Promoters(1)), placeholder());
}

bool CampaignForm::next()
{
    const QString text = CampaignTypes_CB->currentText();
    if (text == placeholder()) {
        dialogs_.inform(this, QStringLiteral("Pick a campaign type for the shapefile"), applicationTitle());
        return false;
    }
    // A typed name must name a campaign type: without one there are no days and no abbreviation.
    const auto abbreviation = campaignTypeAbbreviation(*choices_.Connection, text);
    if (!abbreviation) {
        dialogs_.inform(this,
                        QStringLiteral("There is no campaign type named '%1' in the database. Pick a campaign type "
                                       "from the list.")
                            .arg(text),
                        applicationTitle());
        return false;
    }
    choices_.CampaignTypeName = text;
    choices_.CampaignTypeAbbrev = *abbreviation;
    return true;
}

} // namespace cartolin
