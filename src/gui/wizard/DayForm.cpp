/*
 * A wizard step that offers the sampling days of the chosen campaign type and first promoter in a
 * two-list picker, each entry carrying its QDate. On Next it checks the chosen days before storing
 * them.
 */
#include "gui/wizard/DayForm.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "core/wizard/StepChecks.h"
#include "core/wizard/WizardQueries.h"
#include "gui/ui/Dialogs.h"
#include "gui/wizard/TwoListPicker.h"

#include <QLocale>
#include <QVBoxLayout>

namespace cartolin {

QString dayText(const QDate& day)
{
    return QLocale().toString(day, QLocale::ShortFormat);
}

DayForm::DayForm(Choices& choices, Dialogs& dialogs)
    : WizardForm(choices, dialogs, QStringLiteral("DayForm"), QStringLiteral("Cartolin"))
{
    Frame1 = new TwoListPicker(QStringLiteral("Frame1"),
                               QStringLiteral("Pick the day(s) with the desired values for shapefile"), this);
    content_->addWidget(Frame1);
    addButtonRow(QStringLiteral("Command1"), QStringLiteral("Next >>"), true);
    Command1 = nextButton();
}

void DayForm::load()
{
    for (const QDate& day : listDays(*choices_.Connection, choices_.CampaignTypeName, choices_.Promoters(1)))
        Frame1->addCandidate(dayText(day), day);
}

bool DayForm::next()
{
    QList<QDate> days;
    // The dates come from the values stored with the entries, not from parsing their text.
    for (const QVariant& value : Frame1->chosenValues())
        days << value.toDate();
    if (!accepts(checkDays(*choices_.Connection, choices_.CampaignTypeName, choices_.Promoters(1), days)))
        return false;
    choices_.Days.assign(days);
    // ShapeNames is rebuilt from the day count, one shape per day, so names from an earlier choice
    // do not carry over.
    choices_.ShapeNames = OneBasedList<QString>(days.size());
    return true;
}

} // namespace cartolin
