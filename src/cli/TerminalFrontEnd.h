#pragma once

#include "cli/ProgressLine.h"
#include "core/basics/FrontEnd.h"

#include <QString>
#include <cstdio>

namespace cartolin::cli {

// The run's user, seen from a terminal. Status and both progress bars become one progress line on
// stderr (only when stderr is a terminal); messages ("cartolin-cli: ...") and warnings go to
// stderr, the final report of the shapes made to stdout; each question is answered by its kind
// from the command line's options.
class TerminalFrontEnd : public FrontEnd {
  public:
    enum class Answer { Yes, No, Ask };

    struct Options {
        Answer registerShapes = Answer::No; // Question::AddToCatalogue
        Answer replace = Answer::No;        // Question::ReplaceInCatalogue
        bool quiet = false;                 // no progress line, no warnings
    };

    explicit TerminalFrontEnd(const Options& options, std::FILE* out = stdout, std::FILE* err = stderr,
                              std::FILE* in = stdin);

    void setStatusText(int panel, const QString& text) override;
    void setProgressMax(Bar bar, float value) override;
    void setProgressMin(Bar bar, float value) override;
    void setProgressValue(Bar bar, float value) override;
    void inform(const QString& text, const QString& title) override;
    void report(const QString& text, const QString& title) override;
    bool askYesNo(Question question, const QString& text, const QString& title) override;
    void showWarning(const QString& text) override;
    // Data changed on its way into the files is told even with --quiet.
    void showLossWarning(const QString& text) override;
    void breathe() override;
    void endProgram() override;

    bool ended() const { return ended_; }

  private:
    struct BarState {
        float min = 0;
        float max = 1;
        float value = 0;
    };

    BarState& state(Bar bar) { return bar == Bar::Gathering ? gathering_ : writing_; }
    // Redraws the progress line when it is due.
    void drawProgress();
    void writeLine(std::FILE* stream, const QString& text);
    bool readYesNo(const QString& question);

    Options options_;
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* in_;
    bool ended_ = false;
    QString status_[6];
    BarState gathering_;
    BarState writing_;
    ProgressLine progress_;
};

} // namespace cartolin::cli
