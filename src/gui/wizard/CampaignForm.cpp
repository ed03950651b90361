/*
 * A wizard step that lists the campaign types of the first chosen promoter in an editable combo.
 * On Next it checks the picked or typed text against the database before storing the type's name
 * and abbreviation in the shared choices.
 */
#include "gui/wizard/CampaignForm.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "core/wizard/StepChecks.h"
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
    // Each load replaces the list and puts the placeholder text back, so an earlier pick does not
    // survive.
    fillCombo(*CampaignTypes_CB, listCampaignTypes(*choices_.Connection, choices_.Promoters(1)), placeholder());
}

bool CampaignForm::next()
{
    const QString text = CampaignTypes_CB->currentText();
    const Checked<QString> campaignType = checkCampaignType(*choices_.Connection, text);
    // When the check refuses, the choices keep their earlier values and the step stays.
    if (!accepts(campaignType.check))
        return false;
    choices_.CampaignTypeName = text;
    choices_.CampaignTypeAbbrev = campaignType.value;
    return true;
}

} // namespace cartolin
