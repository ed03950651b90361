#include "gui/wizard/ParameterForm.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"
#include "core/wizard/StepChecks.h"
#include "core/wizard/WizardQueries.h"
#include "gui/ui/Dialogs.h"
#include "gui/wizard/TwoListPicker.h"

#include <QVBoxLayout>

namespace cartolin {

ParameterForm::ParameterForm(Choices& choices, Dialogs& dialogs)
    : WizardForm(choices, dialogs, QStringLiteral("ParameterForm"), QStringLiteral("Cartolin"))
{
    Frame1 = new TwoListPicker(QStringLiteral("Frame1"),
                               QStringLiteral("Pick the Parameter to be designed in the Shapefile:"), this);
    content_->addWidget(Frame1);
    addButtonRow(QStringLiteral("Command1"), QStringLiteral("Next >>"), true);
    Command1 = nextButton();
}

void ParameterForm::load()
{
    for (const ParameterEntry& parameter : listParameters(*choices_.Connection, choices_.Promoters.toList()))
        Frame1->addCandidate(parameter.entryText());
}

bool ParameterForm::next()
{
    // Every entry must lead back to one parameter before anything is written.
    const Checked<QList<ChosenParameter>> chosen =
        checkParameterEntries(*choices_.Connection, choices_.Promoters.toList(), Frame1->chosenTexts());
    if (!accepts(chosen.check))
        return false;
    QStringList names;
    QStringList ids;
    for (const ChosenParameter& parameter : chosen.value) {
        names << parameter.name;
        ids << parameter.id;
    }
    // Names that cannot all be files are refused here, by the run's own test, while the choice can change.
    if (!accepts(checkParameterShapeNames(ids)))
        return false;
    choices_.ParameterNames.assign(names);
    choices_.ParameterIDs.assign(ids);
    choices_.ShapeNames = OneBasedList<QString>(ids.size());
    return true;
}

} // namespace cartolin
