/*
 * Provides the WizardTest fixture that every wizard GUI test builds on. SetUp makes a fresh SQLite
 * copy of the fixture script inside a temporary folder. start() builds a Wizard over that copy
 * with TestDialogs standing in for message boxes and a callback that counts quits. The pick
 * helpers drive one window each, as a user would, and must be called in the order the windows
 * appear, because each one reaches its form through the wizard and clicks that form's Next.
 * TearDown drops the wizard and settles before the fixture, and with it the temporary folder, goes
 * away.
 */
#pragma once

#include "../TestDialogs.h"
#include "../WindowDriving.h"
#include "TestDatabases.h"

#include "core/database/Database.h"
#include "gui/run/MainWindow.h"
#include "gui/wizard/CampaignForm.h"
#include "gui/wizard/DayForm.h"
#include "gui/wizard/ParameterForm.h"
#include "gui/wizard/PromoterForm.h"
#include "gui/wizard/SystemForm.h"
#include "gui/wizard/TwoListPicker.h"
#include "gui/wizard/TypeForm.h"
#include "gui/wizard/Wizard.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace cartolin::test {

using Step = Wizard::Step;
using State = Wizard::State;

// A wizard on a fresh copy of the fixture database, with the folders of a run made beforehand in
// a temporary folder.
class WizardTest : public ::testing::Test {
  protected:
    // A failed ASSERT here stops the test before any wizard is made on a missing folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = makeSqliteFromScript(dir);
    }

    void TearDown() override
    {
        // The wizard goes first, then settle() runs the pending events its windows leave behind
        // while the fixture still exists.
        wizard.reset();
        settle();
    }

    void start(const QString& dataSource = {})
    {
        // An empty dataSource means the fixture copy; the Shapes and Templates folders sit inside
        // the temporary folder.
        defaults = {dataSource.isEmpty() ? database : dataSource, dir.filePath(QStringLiteral("Shapes")),
                    dir.filePath(QStringLiteral("Templates"))};
        // Copied here, so a test must set keepOpenAfterRun before calling start().
        defaults.keepOpenAfterRun = keepOpenAfterRun;
        ASSERT_TRUE(QDir().mkpath(defaults.shapeFolder) && QDir().mkpath(defaults.templatesFolder));
        // The quit callback only counts its calls in quits.
        wizard = std::make_unique<Wizard>(dialogs, defaults, [this] { ++quits; });
        wizard->start();
    }

    // One step forward, as the user does it on each window.
    void nextOnType(bool parameterKind = false)
    {
        (parameterKind ? wizard->typeForm()->Parameter_OB : wizard->typeForm()->Campaign_OB)->setChecked(true);
        wizard->typeForm()->OKButton->click();
    }
    void pickSystem(const QString& name)
    {
        QComboBox* combo = wizard->systemForm()->Systems_CB;
        // findText gives -1 for an absent name; the ASSERT then ends this helper, not the test,
        // before Next is clicked.
        combo->setCurrentIndex(combo->findText(name));
        ASSERT_EQ(combo->currentText(), name);
        wizard->systemForm()->OKButton->click();
    }
    void pickPromoters(const QStringList& names)
    {
        // All names are selected and moved with one Add; the walk tests show that names moved
        // together arrive in reverse order.
        TwoListPicker* picker = wizard->promoterForm()->Frame2;
        selectEntries(*picker->List1, names);
        picker->AddButton->click();
        wizard->promoterForm()->OKButton->click();
    }
    void pickCampaignType(const QString& name)
    {
        QComboBox* combo = wizard->campaignForm()->CampaignTypes_CB;
        combo->setCurrentIndex(combo->findText(name));
        ASSERT_EQ(combo->currentText(), name);
        wizard->campaignForm()->Command1->click();
    }
    void pickAll(TwoListPicker* picker, QPushButton* next)
    {
        // Selects every left-list entry, so one Add moves them all before Next.
        selectEntries(*picker->List1, entries(*picker->List1));
        picker->AddButton->click();
        next->click();
    }

    // The shortest way to the main window for kind "Campanha": TARVOSEL's monthly days.
    void walkToCampaignMainWindow()
    {
        start();
        nextOnType();
        pickSystem(QStringLiteral("Ria de São Tomé"));
        pickPromoters({QStringLiteral("TARVOSEL")});
        pickCampaignType(QStringLiteral("Monitorização Mensal"));
        pickAll(wizard->dayForm()->Frame1, wizard->dayForm()->Command1);
        ASSERT_EQ(wizard->state(Step::Main), State::Visible);
    }

    // Visible windows, so the test can tell that exactly one is shown.
    QList<Step> visibleSteps() const
    {
        // Checks each step in a fixed order; an empty list means no window is shown.
        QList<Step> steps;
        for (Step step :
             {Step::Type, Step::System, Step::Promoter, Step::Campaign, Step::Day, Step::Parameter, Step::Main})
            if (wizard->state(step) == State::Visible)
                steps << step;
        return steps;
    }

    qlonglong countRows(const QString& table) const
    {
        // A separate Database opened on the same file, so the count reflects what the wizard's run
        // wrote; the table name is pasted into the SQL text.
        Database check;
        check.open(database);
        return check.execute({QStringLiteral("Select Count(*) from ") + table, {}, QStringLiteral("counting")})
            .column(0)
            .toLongLong();
    }

    QTemporaryDir dir;
    QString database;
    Defaults defaults;
    // The main window stays after a completed run, for previews (set before start).
    bool keepOpenAfterRun = false;
    TestDialogs dialogs;
    // Each call of the wizard's quit callback adds one; a completed run ends with 1.
    int quits = 0;
    std::unique_ptr<Wizard> wizard;
};

} // namespace cartolin::test
