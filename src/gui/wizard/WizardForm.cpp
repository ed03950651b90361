/*
 * The base of the wizard step windows gives each a fixed dialog frame and a vertical layout that
 * subclasses fill. addButtonRow appends the Back, Next and Close row, and subclasses call it after
 * their content so the row ends up at the bottom. accepts turns a refused check into a message box
 * owned by the form and reports whether the step may go on.
 */
#include "gui/wizard/WizardForm.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/StepChecks.h"
#include "gui/ui/Dialogs.h"
#include "gui/wizard/RefusalMessages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace cartolin {

WizardForm::WizardForm(Choices& choices, Dialogs& dialogs, const QString& name, const QString& caption)
    : choices_(choices), dialogs_(dialogs)
{
    setObjectName(name);
    setWindowTitle(caption);
    // A fixed dialog border without minimise and maximise boxes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    content_ = new QVBoxLayout(this);
    // The fixed size constraint makes the window take its layout's size, matching the fixed
    // border.
    content_->setSizeConstraint(QLayout::SetFixedSize);
}

bool WizardForm::accepts(const StepCheck& check)
{
    if (check.accepted())
        return true;
    dialogs_.inform(this, refusalMessage(check, choices_), applicationTitle());
    return false;
}

void WizardForm::addButtonRow(const QString& nextName, const QString& nextText, bool withBack)
{
    auto* row = new QHBoxLayout;
    // Back_CB is only created here when asked for; the Wizard connects Back only when it is set.
    if (withBack) {
        Back_CB = new QPushButton(QStringLiteral("<< Back"), this);
        Back_CB->setObjectName(QStringLiteral("Back_CB"));
        row->addWidget(Back_CB);
    }
    // The stretch keeps Back at the left and pushes Next and Close to the right.
    row->addStretch();
    nextButton_ = new QPushButton(nextText, this);
    nextButton_->setObjectName(nextName);
    row->addWidget(nextButton_);
    CancelButton = new QPushButton(QStringLiteral("Close"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    row->addWidget(CancelButton);
    content_->addSpacing(8);
    content_->addLayout(row);
    setKeyButtons(nextButton_, CancelButton);
}

} // namespace cartolin
