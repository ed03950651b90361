#include "gui/wizard/Wizard.h"

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"
#include "gui/run/MainWindow.h"
#include "gui/run/PreviewWindow.h"
#include "gui/run/WarningWindow.h"
#include "gui/ui/AboutWindow.h"
#include "gui/ui/Dialogs.h"
#include "gui/ui/Placement.h"
#include "gui/wizard/CampaignForm.h"
#include "gui/wizard/DayForm.h"
#include "gui/wizard/ParameterForm.h"
#include "gui/wizard/PromoterForm.h"
#include "gui/wizard/SystemForm.h"
#include "gui/wizard/TypeForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <exception>
#include <stdexcept>

namespace cartolin {

namespace {

// How long an open may take before it shows its progress.
constexpr qint64 kProgressAfterMs = 400;

size_t slot(Wizard::Step step)
{
    return static_cast<size_t>(step);
}

// The order of the windows for each kind of shape: Next goes one step along it, Back one step back.
const QList<Wizard::Step>& stepOrder(ShapeKind kind)
{
    using Step = Wizard::Step;
    static const QList<Step> campaign{Step::Type, Step::System, Step::Promoter, Step::Campaign, Step::Day, Step::Main};
    static const QList<Step> parameter{Step::Type, Step::System, Step::Promoter, Step::Parameter, Step::Main};
    return kind == ShapeKind::Campaign ? campaign : parameter;
}

// The step `by` places from step in the order of kind; step itself at either end of it.
Wizard::Step stepFrom(Wizard::Step step, ShapeKind kind, int by)
{
    const QList<Wizard::Step>& order = stepOrder(kind);
    const qsizetype at = order.indexOf(step);
    if (at < 0)
        throw std::logic_error("a window outside the order of its kind of shape");
    return order.value(at + by, step);
}

WizardForm* makeForm(Wizard::Step step, Choices& choices, Dialogs& dialogs, const Defaults& defaults)
{
    switch (step) {
    case Wizard::Step::Type:
        return new TypeForm(choices, dialogs, defaults.dataSource);
    case Wizard::Step::System:
        return new SystemForm(choices, dialogs);
    case Wizard::Step::Promoter:
        return new PromoterForm(choices, dialogs);
    case Wizard::Step::Campaign:
        return new CampaignForm(choices, dialogs);
    case Wizard::Step::Day:
        return new DayForm(choices, dialogs);
    case Wizard::Step::Parameter:
        return new ParameterForm(choices, dialogs);
    case Wizard::Step::Main:
        break;
    }
    throw std::logic_error("the main window is not a wizard form");
}

} // namespace

Wizard::Wizard(Dialogs& dialogs, Defaults defaults, std::function<void()> quit)
    : dialogs_(dialogs), defaults_(std::move(defaults)), quit_(std::move(quit))
{
}

Wizard::~Wizard()
{
    // The main window first: it may hold the warning and about windows.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        delete it->data();
    for (const auto& window : unloaded_)
        delete window.data();
}

void Wizard::start()
{
    guarded(Step::Type, [&] { show(Step::Type); });
}

template <class Handler> void Wizard::guarded(Step asking, Handler&& handler)
{
    QString failure;
    try {
        handler();
        return;
    } catch (const Error& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    dialogs_.inform(owner(asking), failure, applicationTitle());
    releaseConnection();
    endProgram();
}

// The window shown now, where the user looks; else the window of the step that asks (a handler
// may fail after hiding its own window and before showing the next).
QWidget* Wizard::owner(Step asking) const
{
    for (const auto& pointer : windows_)
        if (FormWindow* shown = pointer.data(); shown && shown->isVisible())
            return shown;
    return window(asking);
}

Wizard::State Wizard::state(Step step) const
{
    const FormWindow* window = windows_[slot(step)];
    if (!window)
        return State::NotLoaded;
    return window->isVisible() ? State::Visible : State::Hidden;
}

QWidget* Wizard::window(Step step) const
{
    return windows_[slot(step)];
}

TypeForm* Wizard::typeForm() const
{
    return static_cast<TypeForm*>(windows_[slot(Step::Type)].data());
}
SystemForm* Wizard::systemForm() const
{
    return static_cast<SystemForm*>(windows_[slot(Step::System)].data());
}
PromoterForm* Wizard::promoterForm() const
{
    return static_cast<PromoterForm*>(windows_[slot(Step::Promoter)].data());
}
CampaignForm* Wizard::campaignForm() const
{
    return static_cast<CampaignForm*>(windows_[slot(Step::Campaign)].data());
}
DayForm* Wizard::dayForm() const
{
    return static_cast<DayForm*>(windows_[slot(Step::Day)].data());
}
ParameterForm* Wizard::parameterForm() const
{
    return static_cast<ParameterForm*>(windows_[slot(Step::Parameter)].data());
}
MainWindow* Wizard::mainWindow() const
{
    return static_cast<MainWindow*>(windows_[slot(Step::Main)].data());
}

FormWindow* Wizard::create(Step step)
{
    if (step == Step::Main) {
        auto* window = new MainWindow(choices_, dialogs_, defaults_);
        connect(window->Back_CB, &QPushButton::clicked, this, [this] { back(Step::Main); });
        connect(window->CancelButton, &QPushButton::clicked, this, [this] { close(Step::Main); });
        connect(window, &FormWindow::closeBoxClicked, this, [this] { close(Step::Main); });
        connect(window, &MainWindow::endRequested, this, &Wizard::endProgram);
        return window;
    }
    WizardForm* form = makeForm(step, choices_, dialogs_, defaults_);
    connect(form->nextButton(), &QPushButton::clicked, this, [this, step] { next(step); });
    if (form->Back_CB)
        connect(form->Back_CB, &QPushButton::clicked, this, [this, step] { back(step); });
    connect(form->CancelButton, &QPushButton::clicked, this, [this, step] { close(step); });
    connect(form, &FormWindow::closeBoxClicked, this, [this, step] { close(step); });
    return form;
}

FormWindow* Wizard::load(Step step)
{
    FormWindow* window = create(step);
    try {
        if (step == Step::Main)
            static_cast<MainWindow*>(window)->load();
        else
            static_cast<WizardForm*>(window)->load();
    } catch (...) {
        delete window;
        throw;
    }
    windows_[slot(step)] = window;
    return window;
}

void Wizard::show(Step step)
{
    FormWindow* window = windows_[slot(step)];
    if (!window) {
        window = load(step);
        centerOnScreen(*window);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void Wizard::hide(Step step)
{
    if (FormWindow* window = windows_[slot(step)])
        window->hide();
}

void Wizard::unload(Step step)
{
    FormWindow* window = windows_[slot(step)];
    if (!window)
        return;
    windows_[slot(step)] = nullptr;
    window->allowClose();
    window->hide();
    // The window may be running the handler that unloads it.
    window->deleteLater();
    unloaded_.emplace_back(window);
}

void Wizard::next(Step step)
{
    if (ended_ || state(step) == State::NotLoaded)
        return;
    guarded(step, [&] {
        if (step == Step::Main)
            return;
        if (step == Step::Type) {
            nextFromTypeForm();
            return;
        }
        if (static_cast<WizardForm*>(windows_[slot(step)].data())->next()) {
            hide(step);
            show(stepFrom(step, choices_.ShapeKind, +1));
        }
    });
}

// A second pass with the same data source keeps the connection and SystemForm as they are; another
// data source replaces the connection and SystemForm lists that database's systems.
void Wizard::nextFromTypeForm()
{
    TypeForm* form = typeForm();
    if (!form || !form->next())
        return;
    const QString source = form->Vessamo_DataSourceFile_TB->text();
    const bool wasOpen = choices_.Connection && choices_.Connection->isOpen();
    if (!wasOpen || source != openedSource_) {
        if (!openDataSource(source))
            return;
        if (wasOpen && systemForm())
            systemForm()->load();
    }
    choices_.DataSourceFile = source;
    choices_.ShapeKind = form->shapeKind();
    hide(Step::Type);
    show(stepFrom(Step::Type, choices_.ShapeKind, +1));
}

// A data source that cannot be opened is reported and the user stays on TypeForm to pick
// another; an open connection is only replaced by one that opened.
bool Wizard::openDataSource(const QString& source)
{
    auto database = std::make_unique<Database>();
    QProgressDialog* progress = nullptr;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        // A long open (an Access copy, the check of every page of a large SQLite file) shows how far
        // it is after a moment, in a modal dialog: the windows keep repainting and answering
        // meanwhile, while clicks on them wait until the database is open.
        QElapsedTimer clock;
        clock.start();
        database->open(source, [&](int done, int total) {
            if (!progress && clock.elapsed() >= kProgressAfterMs) {
                progress =
                    new QProgressDialog(QStringLiteral("Reading the database..."), QString(), 0, total, typeForm());
                progress->setWindowTitle(applicationTitle());
                progress->setWindowModality(Qt::ApplicationModal);
                progress->setMinimumDuration(0);
                progress->show();
            }
            if (progress) {
                progress->setMaximum(total);
                progress->setValue(done);
            }
            QCoreApplication::processEvents(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const Error& error) {
        failure = error.message();
    }
    delete progress;
    QGuiApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        dialogs_.inform(typeForm(), failure, applicationTitle());
        return false;
    }
    if (choices_.Connection)
        choices_.Connection->close();
    choices_.Connection = std::move(database);
    openedSource_ = source;
    return true;
}

void Wizard::back(Step step)
{
    if (ended_ || state(step) == State::NotLoaded)
        return;
    guarded(step, [&] {
        const MainWindow* main = step == Step::Main ? mainWindow() : nullptr;
        if (step == Step::Type || (main && main->isRunning()))
            return;
        // The system window keeps its list for the next pass; the later ones are made anew.
        if (step == Step::System)
            hide(step);
        else
            unload(step);
        show(stepFrom(step, choices_.ShapeKind, -1));
    });
}

void Wizard::close(Step step)
{
    if (ended_ || state(step) == State::NotLoaded)
        return;
    // A run in progress cannot be interrupted: it ends the program itself when it is done.
    // (A loaded step has its window; the checks say so to the compiler too.)
    const MainWindow* main = step == Step::Main ? mainWindow() : nullptr;
    if (main && main->isRunning())
        return;
    // After a completed run there is nothing left to lose: Close ends at once, previews with it.
    if (main && main->isReviewing()) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<PreviewWindow*>(top))
                preview->close();
        releaseConnection();
        endProgram();
        return;
    }
    // No is the button a stray Return presses: the question ends the program.
    if (!dialogs_.askYesNo(window(step), QStringLiteral("Are you Sure?"), QStringLiteral("Close Cartolin"),
                           Dialogs::Preset::No))
        return;
    if (step == Step::Day || step == Step::Parameter || step == Step::Main)
        releaseConnection();
    endProgram();
}

void Wizard::releaseConnection()
{
    if (choices_.Connection) {
        choices_.Connection->close();
        choices_.Connection.reset();
    }
}

void Wizard::endProgram()
{
    if (ended_)
        return;
    ended_ = true;
    if (MainWindow* main = mainWindow()) {
        if (main->warningWindow())
            main->warningWindow()->close();
        if (main->aboutWindow())
            main->aboutWindow()->close();
    }
    for (const auto& pointer : windows_) {
        if (FormWindow* window = pointer.data()) {
            window->allowClose();
            window->close();
        }
    }
    emit programEnded();
    if (quit_)
        quit_();
}

} // namespace cartolin
