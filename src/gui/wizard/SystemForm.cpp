/*
 * The system step is an editable combo filled with the systems the open database lists, headed by
 * a placeholder. Next checks the combo's text and stores it in Choices.SystemName.
 */
#include "gui/wizard/SystemForm.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "core/wizard/StepChecks.h"
#include "core/wizard/WizardQueries.h"
#include "gui/ui/Dialogs.h"
#include "gui/wizard/ComboBoxes.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace cartolin {

SystemForm::SystemForm(Choices& choices, Dialogs& dialogs)
    : WizardForm(choices, dialogs, QStringLiteral("SystemForm"), QStringLiteral("System"))
{
    Frame1 = new QGroupBox(QStringLiteral("Pick a System:"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // Editable, so a typed name reaches the check as well as a picked one.
    Systems_CB = makeEditableCombo(QStringLiteral("Systems_CB"), Frame1);
    auto* frame = new QVBoxLayout(Frame1);
    frame->addWidget(Systems_CB);
    content_->addWidget(Frame1);
    addButtonRow(QStringLiteral("OKButton"), QStringLiteral("Next >>"), true);
    OKButton = nextButton();
}

void SystemForm::load()
{
    // Runs when the window first loads, and again from the Wizard when another data source is
    // opened, so the list follows the database.
    fillCombo(*Systems_CB, listSystems(*choices_.Connection), placeholder());
}

bool SystemForm::next()
{
    const QString text = Systems_CB->currentText();
    // A refused name leaves SystemName as it was.
    if (!accepts(checkSystem(text)))
        return false;
    choices_.SystemName = text;
    return true;
}

} // namespace cartolin
