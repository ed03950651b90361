#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

namespace cartolin::cli {

// The one progress line of a command, on a terminal: redrawn in place at most ten times a second,
// cut to the terminal's width, and taken away before anything else is written to the terminal.
// It draws nothing when it is not wanted or when the stream is not a terminal (a file, a pipe).
class ProgressLine {
  public:
    ProgressLine(std::FILE* stream, bool wanted);
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Whether a new drawing is due: the line is drawn and its last drawing is not too recent. Ask
    // before composing the text, which costs more than the question.
    bool due() const;
    // Draws text in place of the line shown.
    void show(const QString& text);
    // Takes the line away; call it before writing anything else to the terminal.
    void clear();

  private:
    std::FILE* stream_;
    bool enabled_;
    bool shown_ = false;
    QElapsedTimer sinceDrawn_;
};

} // namespace cartolin::cli
