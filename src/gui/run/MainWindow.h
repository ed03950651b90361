#pragma once

#include "core/basics/FrontEnd.h"
#include "gui/ui/Defaults.h"
#include "gui/ui/FormWindow.h"

#include <QPointer>
#include <QStringList>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace cartolin {

struct Choices;
class Dialogs;
class AboutWindow;
class WarningWindow;

// The main window "Cartolin": the shapes about to be made, the two folders, the kind of
// coordinates, and the status bar in which a run shows its progress. It is the run's front end.
class MainWindow : public FormWindow, public FrontEnd {
    Q_OBJECT
  public:
    MainWindow(Choices& choices, Dialogs& dialogs, const Defaults& defaults);

    QGroupBox* IndexCreation_frame;
    QLabel* Label1;
    QListWidget* List1;
    QGroupBox* TypeCoordinates_Frame;
    QRadioButton* NormalCoordinates_OB;
    QRadioButton* MilitaryCoordinates_OB;
    QLabel* Label7;
    std::array<QLineEdit*, 1> ShapeFolder_TB;
    QPushButton* ShapeBrowser1;
    QLabel* Label4;
    QLineEdit* TemplatesFolder_TB;
    QPushButton* Back_CB;
    QPushButton* CancelButton;
    QPushButton* About;
    QPushButton* ShapeBrowser2;
    QPushButton* Command1;
    QStatusBar* StatusBar2;
    QProgressBar* ProgressBar2; // gathering, in panel 2
    QProgressBar* ProgressBar1; // writing, in panel 3

    // Form_Load: names the shapes, lists them and lays the progress bars into their panels.
    void load();

    // The panel (1 to 5) of the status bar.
    QLabel* panel(int number) const { return panels_.at(static_cast<size_t>(number - 1)); }
    // Lays a progress bar over a panel of the status bar, without the panel's bevel.
    void MoveProgressBarIntoPanel(QProgressBar* pb, QStatusBar* sb, int pnlIndex);

    bool isRunning() const { return running_; }
    // Kept open (Defaults::keepOpenAfterRun), after a completed run the window stays for previews
    // of its shapes until Close; otherwise the run ends the program.
    bool isReviewing() const { return reviewing_; }
    // The open warning window, if any.
    WarningWindow* warningWindow() const;
    AboutWindow* aboutWindow() const;

    // FrontEnd
    void setStatusText(int panel, const QString& text) override;
    void setProgressMax(Bar bar, float value) override;
    void setProgressMin(Bar bar, float value) override;
    void setProgressValue(Bar bar, float value) override;
    void inform(const QString& text, const QString& title) override;
    bool askYesNo(Question question, const QString& text, const QString& title) override;
    void showWarning(const QString& text) override;
    // Shown in the warning window, or told with the run's last message when that window is taken.
    void showLossWarning(const QString& text) override;
    void breathe() override;
    void endProgram() override;

  public slots:
    // "Create Shape File": the run.
    void createShapeFiles();
    void browseShapeFolder();
    void browseTemplatesFolder();
    void showAbout();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    // The run has ended the program.
    void endRequested();

  private:
    QProgressBar* progressBar(Bar bar) const;
    void setRunning(bool running);
    void setEntriesOpenable(bool openable);
    void openPreview(QListWidgetItem* item);
    void offerPreviews();
    void endWhenPreviewsClose();
    bool makeMissingFolders();

    Choices& choices_;
    Dialogs& dialogs_;
    Defaults defaults_;
    std::array<QLabel*, 5> panels_{};
    bool running_ = false;
    bool reviewing_ = false;
    bool endAsked_ = false;
    qint64 lastBreathMs_ = -1; // on coarseMilliseconds()' clock; -1 before the first breath
    QPointer<WarningWindow> warning_;
    QPointer<AboutWindow> about_;
    QStringList heldLosses_;
    QString runShapeFolder_; // the shape folder of the run started last; empty before one
};

} // namespace cartolin
