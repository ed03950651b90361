#pragma once

#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace cartolin {

class Dialogs;
class Registry;

// The about window: the application's title, its version and what it is for. Not modal; it
// unloads itself when closed.
class AboutWindow : public QDialog {
    Q_OBJECT
  public:
    AboutWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QFrame* Line1;
    QPushButton* cmdOK;

    // Starts the system's information tool (no control of this window invokes it).
    void StartSysInfo();
    // Replaces the registry and the way programs are started, for tests.
    void setSystem(const Registry* registry, std::function<bool(const QString&)> startProgram);

  private:
    Dialogs& dialogs_;
    const Registry* registry_ = nullptr;
    std::function<bool(const QString&)> startProgram_;
};

// "Version 1.0.0": major, minor and revision of this build.
QString versionText();

} // namespace cartolin
