#include "gui/wizard/ParameterForm.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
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
    const QStringList chosen = Frame1->chosenTexts();
    if (chosen.isEmpty()) {
        dialogs_.inform(this, QStringLiteral("Pick the Parameter(s) to be designed in the Shapefile"),
                        applicationTitle());
        return false;
    }
    // Every entry must lead back to one parameter before anything is written.
    QStringList names;
    QStringList ids;
    for (const QString& entry : chosen) {
        const auto parts = splitParameterEntry(entry);
        const auto id = parts ? lookupParameterId(*choices_.Connection, parts->first, parts->second) : std::nullopt;
        if (!id) {
            dialogs_.inform(this,
                            QStringLiteral("The entry '%1' does not name a parameter of the database, so no shape "
                                           "can be made for it. Take it out of the chosen parameters.")
                                .arg(entry),
                            applicationTitle());
            return false;
        }
        names << parts->first;
        ids << *id;
    }
    choices_.ShapeCount = static_cast<int>(chosen.size());
    choices_.ParameterNames.assign(names);
    choices_.ParameterIDs.assign(ids);
    choices_.ShapeNames = OneBasedList<QString>(choices_.ShapeCount);
    return true;
}

} // namespace cartolin
