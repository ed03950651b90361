/*
 * The promoter step puts the promoters the database lists for the chosen system into a
 * TwoListPicker. Each entry that moves into the choice is first tested against the shape kind and
 * the size of the choice. Next checks the whole choice against the database before storing it in
 * Choices.Promoters.
 */
#include "gui/wizard/PromoterForm.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "core/wizard/StepChecks.h"
#include "core/wizard/WizardQueries.h"
#include "gui/ui/Dialogs.h"
#include "gui/wizard/TwoListPicker.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace cartolin {

PromoterForm::PromoterForm(Choices& choices, Dialogs& dialogs)
    : WizardForm(choices, dialogs, QStringLiteral("PromoterForm"), QStringLiteral("Cartolin"))
{
    Frame2 = new TwoListPicker(QStringLiteral("Frame2"), QStringLiteral("Pick a Promoter:"), this);
    // The test runs before each entry moves, so in a multi-entry move List2's count grows as
    // earlier entries arrive. A refused entry shows its message and stays in List1.
    Frame2->setAddTest([this] { return admitPromoter(); });
    content_->addWidget(Frame2);
    addButtonRow(QStringLiteral("OKButton"), QStringLiteral("Next  >>"), true);
    OKButton = nextButton();
}

void PromoterForm::load()
{
    // Connection is dereferenced, so it must already be set; the Wizard opens it before showing
    // any step after TypeForm.
    for (const QString& name : listPromoters(*choices_.Connection, choices_.SystemName))
        Frame2->addCandidate(name);
}

// Asked once for every selected entry, with the choice as it stands at that moment.
bool PromoterForm::admitPromoter()
{
    return accepts(checkPromoterJoins(choices_.ShapeKind, Frame2->List2->count()));
}

bool PromoterForm::next()
{
    const QStringList chosen = Frame2->chosenTexts();
    if (!accepts(checkPromoters(*choices_.Connection, choices_.SystemName, chosen)))
        return false;
    // Stored only after the check passes, so a refused Next leaves the earlier promoters in place.
    choices_.Promoters.assign(chosen);
    return true;
}

} // namespace cartolin
