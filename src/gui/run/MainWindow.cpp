#include "gui/run/MainWindow.h"

#include "core/basics/ShapeKinds.h"
#include "core/run/RunDriver.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"
#include "gui/run/CoordinateSettings.h"
#include "gui/run/PreviewWindow.h"
#include "gui/run/PublishSettings.h"
#include "gui/run/WarningWindow.h"
#include "gui/ui/AboutWindow.h"
#include "gui/ui/Dialogs.h"
#include "gui/ui/Pickers.h"
#include "gui/ui/Twips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <ctime>
#endif

namespace cartolin {

namespace {

// Repainting more often than this only slows a large run down.
constexpr qint64 breathIntervalMs = 50;

// A clock of some milliseconds' grain that costs next to nothing to read: the run asks it twice a
// record, where the precise clock's reads would add up to a measurable share of a long run.
qint64 coarseMilliseconds()
{
#ifdef Q_OS_WIN
    return static_cast<qint64>(GetTickCount64());
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
#endif
}

template <class W> W* placed(W* widget, const QString& name, double left, double top, double width, double height)
{
    widget->setObjectName(name);
    widget->setGeometry(twipsRect(left, top, width, height, widget));
    return widget;
}

// The layout's twips were measured with this face; where it is missing, the nearest narrow sans
// serif keeps the captions inside their controls.
QFont msSansSerif(double points, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

MainWindow::MainWindow(Choices& choices, Dialogs& dialogs, const Defaults& defaults)
    : choices_(choices), dialogs_(dialogs), defaults_(defaults)
{
    setObjectName(QStringLiteral("Cartolin"));
    setWindowTitle(QStringLiteral("Cartolin"));
    setFont(msSansSerif(8.25, false));

    // The window's surface above the status bar; every control is placed on it in twips.
    auto* area = new QWidget(this);
    area->setFixedSize(twips(10875, this), twips(5010 - 300, this));

    IndexCreation_frame = placed(new QGroupBox(area), QStringLiteral("IndexCreation_frame"), 0, 120, 10815, 4575);
    IndexCreation_frame->setFont(msSansSerif(8.25, true));
    QWidget* frame = IndexCreation_frame;
    QFont plain = IndexCreation_frame->font();
    plain.setBold(false);

    Label1 =
        placed(new QLabel(QStringLiteral("Shape File Name(s)"), frame), QStringLiteral("Label1"), 8520, 720, 1455, 255);
    List1 = placed(new QListWidget(frame), QStringLiteral("List1"), 8520, 1080, 1455, 2595);

    TypeCoordinates_Frame = placed(new QGroupBox(QStringLiteral("Type of Coordinates"), frame),
                                   QStringLiteral("TypeCoordinates_Frame"), 3120, 960, 3495, 1215);
    NormalCoordinates_OB = placed(new QRadioButton(QStringLiteral("Normal Coordinates"), TypeCoordinates_Frame),
                                  QStringLiteral("NormalCoordinates_OB"), 360, 240, 1815, 375);
    MilitaryCoordinates_OB = placed(new QRadioButton(QStringLiteral("Military Coordinates"), TypeCoordinates_Frame),
                                    QStringLiteral("MilitaryCoordinates_OB"), 360, 600, 2055, 375);
    MilitaryCoordinates_OB->setChecked(true);

    Label7 = placed(new QLabel(QStringLiteral("Folder for Shape File"), frame), QStringLiteral("Label7"), 240, 2400,
                    1215, 375);
    Label7->setWordWrap(true);
    ShapeFolder_TB[0] =
        placed(new QLineEdit(defaults_.shapeFolder, frame), QStringLiteral("ShapeFolder_TB"), 1680, 2400, 5535, 285);
    ShapeFolder_TB[0]->setProperty("index", 0);
    ShapeFolder_TB[0]->setToolTip(QStringLiteral("Select a destiny folder for shape file"));
    ShapeBrowser1 =
        placed(new QPushButton(QStringLiteral("Browse"), frame), QStringLiteral("ShapeBrowser1"), 7320, 2400, 975, 375);
    ShapeBrowser1->setToolTip(QStringLiteral("Browse for a directory for shape file"));

    Label4 = placed(new QLabel(QStringLiteral("Folder for Templates"), frame), QStringLiteral("Label4"), 240, 3000,
                    1215, 375);
    Label4->setWordWrap(true);
    TemplatesFolder_TB = placed(new QLineEdit(defaults_.templatesFolder, frame), QStringLiteral("TemplatesFolder_TB"),
                                1680, 3000, 5535, 285);

    Back_CB =
        placed(new QPushButton(QStringLiteral("<< Back"), frame), QStringLiteral("Back_CB"), 2640, 3960, 1815, 495);
    CancelButton =
        placed(new QPushButton(QStringLiteral("Close"), frame), QStringLiteral("CancelButton"), 7080, 3960, 1455, 495);
    About = placed(new QPushButton(QStringLiteral("About"), frame), QStringLiteral("About"), 9480, 240, 1095, 375);
    About->setToolTip(QStringLiteral("About Talvik Cartolin"));
    // The frame's bold face is for its own caption; what it holds keeps the window's font.
    for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setFont(plain);

    ShapeBrowser2 =
        placed(new QPushButton(QStringLiteral("Browse"), area), QStringLiteral("ShapeBrowser2"), 7320, 3120, 975, 375);
    ShapeBrowser2->setToolTip(QStringLiteral("Browse for a directory for shape file"));
    Command1 = placed(new QPushButton(QStringLiteral("Create Shape File"), area), QStringLiteral("Command1"), 4560,
                      4080, 2415, 495);
    Command1->setToolTip(QStringLiteral("Create Shape File"));
    Command1->setFont(msSansSerif(12, true));

    StatusBar2 = new QStatusBar(this);
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    StatusBar2->setSizeGripEnabled(false);
    StatusBar2->setFixedHeight(twips(300, this));
    const int widths[] = {2180, 2100, 2100, 2000, 2000};
    for (size_t i = 0; i < panels_.size(); ++i) {
        auto* label = new QLabel(StatusBar2);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        label->setFixedWidth(twips(widths[i], this));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar2->addWidget(label);
        panels_[i] = label;
    }
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    for (QProgressBar* bar : {ProgressBar2, ProgressBar1}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->hide();
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(area);
    layout->addWidget(StatusBar2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Esc asks the Close question, as on the wizard's windows.
    setKeyButtons(Command1, CancelButton);
    connect(Command1, &QPushButton::clicked, this, &MainWindow::createShapeFiles);
    connect(ShapeBrowser1, &QPushButton::clicked, this, &MainWindow::browseShapeFolder);
    connect(ShapeBrowser2, &QPushButton::clicked, this, &MainWindow::browseTemplatesFolder);
    connect(About, &QPushButton::clicked, this, &MainWindow::showAbout);
    // A written shape (of this run or an earlier one) opens in a preview on a double-click, or
    // by Return on the list, which then is not Create Shape File.
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    List1->installEventFilter(this);
    connect(List1, &QListWidget::itemDoubleClicked, this, &MainWindow::openPreview);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (QListWidgetItem* item = List1->currentItem(); item && (item->flags() & Qt::ItemIsEnabled))
                openPreview(item);
            return true;
        }
    }
    return FormWindow::eventFilter(watched, event);
}

// A shape not written yet is said in the status bar: a box here would hold a run up until OK.
void MainWindow::openPreview(QListWidgetItem* item)
{
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    const QString folder = runShapeFolder_.isEmpty() ? ShapeFolder_TB[0]->text() : runShapeFolder_;
    const QString path = QDir(folder).filePath(item->text());
    if (!QFileInfo::exists(path)) {
        setStatusText(1, QStringLiteral("'%1' is not written yet.").arg(item->text()));
        return;
    }
    QString why;
    if (!PreviewWindow::open(path, why))
        inform(why, applicationTitle());
}

void MainWindow::load()
{
    fillShapeNames(choices_);
    for (int i = 1; i <= choices_.ShapeNames.count(); ++i) {
        // The list is narrow: the whole name of a long one is in its tool tip.
        auto* item = new QListWidgetItem(choices_.ShapeNames(i) + QStringLiteral(".shp"), List1);
        item->setToolTip(item->text());
    }
    MoveProgressBarIntoPanel(ProgressBar2, StatusBar2, 2);
    MoveProgressBarIntoPanel(ProgressBar1, StatusBar2, 3);
    // The list is first in the tab chain, but Return on it opens a preview: the window opens with
    // Create Shape File under Return.
    Command1->setFocus();
}

void MainWindow::MoveProgressBarIntoPanel(QProgressBar* pb, QStatusBar* sb, int pnlIndex)
{
    QLabel* target = panel(pnlIndex);
    Q_ASSERT(target->parentWidget() == sb);
    const int border = 2;
    target->setFrameStyle(QFrame::NoFrame);
    // The bar lives inside the panel, so it follows the panel wherever the status bar puts it.
    auto* layout = new QHBoxLayout(target);
    layout->setContentsMargins(0, border, 0, 0);
    layout->addWidget(pb);
    pb->show();
    pb->raise();
}

void MainWindow::setStatusText(int number, const QString& text)
{
    if (number >= 1 && number <= static_cast<int>(panels_.size()))
        panel(number)->setText(text);
}

QProgressBar* MainWindow::progressBar(Bar bar) const
{
    return bar == Bar::Gathering ? ProgressBar2 : ProgressBar1;
}

void MainWindow::setProgressMax(Bar bar, float value)
{
    progressBar(bar)->setMaximum(qRound(value));
}

void MainWindow::setProgressMin(Bar bar, float value)
{
    progressBar(bar)->setMinimum(qRound(value));
}

void MainWindow::setProgressValue(Bar bar, float value)
{
    QProgressBar* target = progressBar(bar);
    const int shown = qBound(target->minimum(), qRound(value), target->maximum());
    // A bar is drawn some hundreds of pixels wide: a step of less than a thousandth of its range
    // does not show, and the bar's working out whether it would (its text, in the locale) costs
    // more than the records it follows. The ends, and a bar not started, are always set.
    const qint64 range = qint64(target->maximum()) - target->minimum();
    const bool started = target->value() >= target->minimum();
    if (started && shown != target->minimum() && shown != target->maximum() &&
        qAbs(qint64(shown) - target->value()) < range / 1000)
        return;
    target->setValue(shown);
}

// During a run the next message is the run's last word (its report, or why it stopped): the losses
// that found the warning window taken are told there.
void MainWindow::inform(const QString& text, const QString& title)
{
    QString shown = text;
    if (!heldLosses_.isEmpty()) {
        shown += QStringLiteral("\n\n") + heldLosses_.join(QLatin1Char('\n'));
        heldLosses_.clear();
    }
    dialogs_.inform(this, shown, title);
}

// Every question of a run is shown as its text and title say; the window answers none by itself.
bool MainWindow::askYesNo(Question, const QString& text, const QString& title)
{
    return dialogs_.askYesNo(this, text, title, Dialogs::Preset::Yes);
}

void MainWindow::showWarning(const QString& text)
{
    // A warning that comes while the window is still open changes nothing: no new text, no new timer.
    if (const WarningWindow* open = warning_.data(); open && open->isVisible())
        return;
    warning_ = new WarningWindow(text, this);
    warning_->show();
}

void MainWindow::showLossWarning(const QString& text)
{
    if (const WarningWindow* open = warning_.data(); open && open->isVisible()) {
        heldLosses_ << text;
        return;
    }
    showWarning(text);
}

WarningWindow* MainWindow::warningWindow() const
{
    return warning_;
}

AboutWindow* MainWindow::aboutWindow() const
{
    return about_;
}

void MainWindow::breathe()
{
    if (lastBreathMs_ >= 0 && coarseMilliseconds() - lastBreathMs_ < breathIntervalMs)
        return;
    QCoreApplication::processEvents();
    repaint();
    lastBreathMs_ = coarseMilliseconds();
}

void MainWindow::endProgram()
{
    // Inside a run the end waits for its outcome (the window may be kept for previews).
    if (running_)
        endAsked_ = true;
    else
        endWhenPreviewsClose();
}

void MainWindow::endWhenPreviewsClose()
{
    if (PreviewWindow::openCount() > 0)
        setStatusText(1, QStringLiteral("Close previews to end."));
    afterPreviewsClose(this, [this] { emit endRequested(); });
}

// The shapes are written: the list opens any of them in a preview, and Close ends the program.
void MainWindow::offerPreviews()
{
    reviewing_ = true;
    running_ = false;
    CancelButton->setEnabled(true);
    // No second run follows: the kind of coordinates has nothing left to choose for.
    NormalCoordinates_OB->setEnabled(false);
    MilitaryCoordinates_OB->setEnabled(false);
    setEntriesOpenable(true);
    List1->setToolTip(QStringLiteral("Double-click a shape, or press Return on it, to preview it."));
}

void MainWindow::setRunning(bool running)
{
    running_ = running;
    // The folder dialogs are modal: one opened inside the run's event processing would hold the run up.
    // The kind of coordinates stays free: the run reads it again before every shape.
    for (QWidget* control :
         std::initializer_list<QWidget*>{Command1, Back_CB, CancelButton, ShapeBrowser1, ShapeBrowser2})
        control->setEnabled(!running);
    // A shape of this run is in place only once the run has done; until then its name opens nothing.
    setEntriesOpenable(!running);
}

void MainWindow::setEntriesOpenable(bool openable)
{
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem* item = List1->item(i);
        item->setFlags(openable ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
}

// Both boxes filled and some folder not there: one question for all of them. Yes makes them,
// No makes nothing and the run does not start.
bool MainWindow::makeMissingFolders()
{
    const QString shown[] = {ShapeFolder_TB[0]->text(), TemplatesFolder_TB->text()};
    if (shown[0].isEmpty() || shown[1].isEmpty())
        return true; // the run's own check names the empty box
    QStringList missing;
    for (const QString& folder : shown)
        if (!QFileInfo::exists(folder) && !missing.contains(folder))
            missing << folder;
    if (missing.isEmpty())
        return true;
    const QString question =
        (missing.size() == 1 ? QStringLiteral("This folder does not exist:\n\n")
                             : QStringLiteral("These folders do not exist:\n\n")) +
        missing.join(QLatin1Char('\n')) +
        (missing.size() == 1 ? QStringLiteral("\n\nCreate it?") : QStringLiteral("\n\nCreate them?"));
    if (!dialogs_.askYesNo(this, question, QStringLiteral("Create Folders"), Dialogs::Preset::Yes))
        return false;
    for (const QString& folder : missing) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
        if (error) {
            dialogs_.inform(this,
                            QStringLiteral("The folder '%1' could not be created: %2")
                                .arg(folder, QString::fromLocal8Bit(error.message())),
                            applicationTitle());
            return false;
        }
    }
    return true;
}

void MainWindow::createShapeFiles()
{
    if (running_ || reviewing_ || !makeMissingFolders())
        return;
    RunInputs inputs;
    inputs.shapeFolder = ShapeFolder_TB[0]->text();
    inputs.templatesFolder = TemplatesFolder_TB->text();
    inputs.coordinateType = [this] {
        return MilitaryCoordinates_OB->isChecked() ? CoordinateKind::Military : CoordinateKind::Normal;
    };
    inputs.coordinateSystems = coordinateSystemSettings();
    readPublishSettings(inputs);
    setRunning(true);
    heldLosses_.clear();
    lastBreathMs_ = -1;
    // A run that does not start leaves the window as it was; one that ends, completed or stopped,
    // ends the program. Kept open, a completed run leaves its shapes to preview until Close, and a
    // stopped one ends when the previews opened before it close.
    endAsked_ = false;
    runShapeFolder_ = inputs.shapeFolder;
    const RunOutcome outcome = runShapes(choices_, inputs, *this);
    if (outcome == RunOutcome::NotStarted) {
        runShapeFolder_.clear();
        setRunning(false);
    } else if (outcome == RunOutcome::Completed && defaults_.keepOpenAfterRun) {
        offerPreviews();
    } else {
        running_ = false;
        if (!endAsked_ && outcome != RunOutcome::Completed)
            return;
        if (defaults_.keepOpenAfterRun)
            endWhenPreviewsClose();
        else
            emit endRequested();
    }
}

void MainWindow::browseShapeFolder()
{
    // A cancelled pick empties the box.
    ShapeFolder_TB[0]->setText(BrowseFolderPath(dialogs_, this, ShapeFolder_TB[0]->text()));
}

void MainWindow::browseTemplatesFolder()
{
    TemplatesFolder_TB->setText(BrowseFolderPath(dialogs_, this, TemplatesFolder_TB->text()));
}

void MainWindow::showAbout()
{
    if (!about_)
        about_ = new AboutWindow(dialogs_, this);
    about_->show();
    about_->raise();
    about_->activateWindow();
}

} // namespace cartolin
