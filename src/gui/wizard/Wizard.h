#pragma once

#include "core/wizard/Choices.h"
#include "gui/ui/Defaults.h"
#include "gui/ui/FormWindow.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <vector>

class QWidget;

namespace cartolin {

class Dialogs;
class TypeForm;
class SystemForm;
class PromoterForm;
class CampaignForm;
class DayForm;
class ParameterForm;
class MainWindow;

// The wizard: owns the Choices and every window from TypeForm to the main window, knows which
// of them are loaded, and is the one place that says what Next, Back and Close do.
//
// Next hides its window and shows the next one; Back unloads its window (SystemForm is only
// hidden) and shows the previous one. A hidden window comes back exactly as it was left; a window
// loaded anew queries the database anew. TypeForm and SystemForm are never unloaded.
class Wizard : public QObject {
    Q_OBJECT
  public:
    enum class Step { Type, System, Promoter, Campaign, Day, Parameter, Main };
    enum class State { NotLoaded, Visible, Hidden };

    // quit ends the application's event loop once every window is closed.
    Wizard(Dialogs& dialogs, Defaults defaults, std::function<void()> quit = {});
    ~Wizard() override;

    // Shows the first window.
    void start();

    void next(Step step);
    void back(Step step);
    // The Close button, and the title-bar close box: asks, then ends the program on Yes.
    void close(Step step);
    // Closes every window and ends the program; later calls do nothing.
    void endProgram();
    bool hasEnded() const { return ended_; }

    State state(Step step) const;
    QWidget* window(Step step) const;
    TypeForm* typeForm() const;
    SystemForm* systemForm() const;
    PromoterForm* promoterForm() const;
    CampaignForm* campaignForm() const;
    DayForm* dayForm() const;
    ParameterForm* parameterForm() const;
    MainWindow* mainWindow() const;

    Choices& choices() { return choices_; }

  signals:
    void programEnded();

  private:
    // Runs a handler; a failure it does not handle itself is shown, and ends the program.
    template <class Handler> void guarded(Step asking, Handler&& handler);
    // The window that owns a message about a failure of the step asking.
    QWidget* owner(Step asking) const;
    void show(Step step);
    void hide(Step step);
    void unload(Step step);
    FormWindow* load(Step step);
    FormWindow* create(Step step);
    void nextFromTypeForm();
    bool openDataSource(const QString& source);
    void releaseConnection();

    Dialogs& dialogs_;
    Defaults defaults_;
    std::function<void()> quit_;
    Choices choices_;
    std::array<QPointer<FormWindow>, 7> windows_;
    // Unloaded windows wait for the event loop to delete them; whatever is left goes with us.
    std::vector<QPointer<FormWindow>> unloaded_;
    QString openedSource_;
    bool ended_ = false;
};

} // namespace cartolin
