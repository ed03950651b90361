#pragma once

#include <QString>

namespace cartolin {

// How the core reaches the user. The desktop program, the command line and the tests each
// implement it; no stage calls a widget or prints by itself.
class FrontEnd {
  public:
    // The two progress bars of a run: gathering (left) and writing (right).
    enum class Bar { Gathering, Writing };
    // The Yes/No questions of a run. A front end that answers without asking (the command line)
    // answers by the question, never by its wording; the text and title are only for showing.
    enum class Question {
        AddToCatalogue,     // record the shapes just written in the database's catalogue?
        ReplaceInCatalogue, // replace a catalogue entry of the same name?
    };

    virtual ~FrontEnd() = default;

    // Text of status panel 1 to 5: 1 the run's status, 4 and 5 the elapsed and remaining time.
    virtual void setStatusText(int panel, const QString& text) = 0;
    virtual void setProgressMax(Bar bar, float value) = 0;
    virtual void setProgressMin(Bar bar, float value) = 0;
    virtual void setProgressValue(Bar bar, float value) = 0;

    // A message with an OK button; waits until the user has read it.
    virtual void inform(const QString& text, const QString& title) = 0;
    // The report of a run that made its files: the run's result rather than a remark. A front end
    // with nothing better shows it as a message.
    virtual void report(const QString& text, const QString& title) { inform(text, title); }
    // A question with Yes and No buttons; true for Yes.
    virtual bool askYesNo(Question question, const QString& text, const QString& title) = 0;
    // The self-closing warning window. Showing it while it is still open changes nothing.
    virtual void showWarning(const QString& text) = 0;
    // A warning that the written files lost some of the data (characters written as '?', numbers
    // that did not fit their field). Unlike showWarning it must reach the user every time; a front
    // end with nothing better shows it as a warning.
    virtual void showLossWarning(const QString& text) { showWarning(text); }
    // Lets the user interface process pending events and repaint. Called once per row of long
    // loops; an implementation throttles the actual work.
    virtual void breathe() = 0;
    // The run has ended (done or stopped): the program closes.
    virtual void endProgram() = 0;
};

} // namespace cartolin
