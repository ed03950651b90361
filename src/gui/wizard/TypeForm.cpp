/*
 * The first step holds a path box with a Browse button for the database file, and two radio
 * buttons choosing a campaign or a parameter shape. load fills in the default path and creates an
 * unopened Database in Choices when none exists. next only checks the path. shapeKind reports the
 * radio choice so the Wizard can store it after opening the source.
 */
#include "gui/wizard/TypeForm.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "core/wizard/StepChecks.h"
#include "gui/ui/Dialogs.h"
#include "gui/ui/Pickers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cartolin {

TypeForm::TypeForm(Choices& choices, Dialogs& dialogs, const QString& defaultDataSource)
    : WizardForm(choices, dialogs, QStringLiteral("TypeForm"), QStringLiteral("Cartolin")),
      defaultDataSource_(defaultDataSource)
{
    Label1 = new QLabel(QStringLiteral("Vessamo DataSource File"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Vessamo_DataSourceFile_TB = new QLineEdit(this);
    Vessamo_DataSourceFile_TB->setObjectName(QStringLiteral("Vessamo_DataSourceFile_TB"));
    Vessamo_DataSourceFile_TB->setToolTip(QStringLiteral("Browse DataSource File"));
    Vessamo_DataSourceFile_TB->setMinimumWidth(360);
    Vessamo_DataSourceBrowser = new QPushButton(QStringLiteral("Browse"), this);
    Vessamo_DataSourceBrowser->setObjectName(QStringLiteral("Vessamo_DataSourceBrowser"));
    Vessamo_DataSourceBrowser->setToolTip(QStringLiteral("Browse DataSource file"));

    Frame1 = new QGroupBox(QStringLiteral("Select Type of Shapefile"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Campaign_OB = new QRadioButton(QStringLiteral("Campaign"), Frame1);
    Campaign_OB->setObjectName(QStringLiteral("Campaign_OB"));
    // Campaign starts checked, so one of the two exclusive buttons is always checked and shapeKind
    // has a definite answer.
    Campaign_OB->setChecked(true);
    Parameter_OB = new QRadioButton(QStringLiteral("Parameter"), Frame1);
    Parameter_OB->setObjectName(QStringLiteral("Parameter_OB"));
    auto* kinds = new QVBoxLayout(Frame1);
    kinds->addWidget(Campaign_OB);
    kinds->addWidget(Parameter_OB);

    auto* path = new QHBoxLayout;
    path->addWidget(Vessamo_DataSourceFile_TB, 1);
    path->addWidget(Vessamo_DataSourceBrowser);
    content_->addWidget(Label1);
    content_->addLayout(path);
    content_->addWidget(Frame1);
    // False: the first window gets no Back button.
    addButtonRow(QStringLiteral("OKButton"), QStringLiteral("Next  >>"), false);
    OKButton = nextButton();

    connect(Vessamo_DataSourceBrowser, &QPushButton::clicked, this, &TypeForm::browse);
}

void TypeForm::load()
{
    Vessamo_DataSourceFile_TB->setText(defaultDataSource_);
    // Created only when missing, so a connection opened on an earlier pass is kept.
    if (!choices_.Connection)
        choices_.Connection = std::make_unique<Database>();
}

bool TypeForm::next()
{
    // The text is checked as typed; nothing is written to Choices here.
    return accepts(checkDataSource(Vessamo_DataSourceFile_TB->text()));
}

ShapeKind TypeForm::shapeKind() const
{
    return Campaign_OB->isChecked() ? ShapeKind::Campaign : ShapeKind::Parameter;
}

void TypeForm::browse()
{
    // The current text goes to PickFile with "mdb". The box is then set from pickedFile_, which
    // PickFile fills through its reference.
    PickFile(pickedFile_, dialogs_, this, QStringLiteral("mdb"), Vessamo_DataSourceFile_TB->text());
    Vessamo_DataSourceFile_TB->setText(pickedFile_);
}

} // namespace cartolin
