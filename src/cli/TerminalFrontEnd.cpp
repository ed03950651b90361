/*
 * Implements FrontEnd for a terminal. Each status or bar setter stores its value and calls
 * drawProgress, which composes a line only when ProgressLine says a drawing is due. Every message,
 * warning and question first goes through progress_.clear(), so written text never shares a line
 * with the progress drawing. Questions are answered from the Options, or read from the input
 * stream when the option says ask.
 */
#include "cli/TerminalFrontEnd.h"
#include "cli/ConsoleText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace cartolin::cli {

namespace {

constexpr int kBarWidth = 10;

// "[####......]  40%": a bar in the progress line.
QString barText(float min, float max, float value)
{
    // A span that is zero or negative gives an empty bar, and the clamp keeps out-of-range values
    // inside it: with min 0, max 5 and value 7, the fraction 1.4 becomes 1, giving "[##########]
    // 100%".
    const float span = max - min;
    double fraction = span > 0 ? double(value - min) / double(span) : 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int filled = int(std::lround(fraction * kBarWidth));
    return QStringLiteral("[") + QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('.')) +
           QStringLiteral("] ") + QStringLiteral("%1%").arg(int(std::lround(fraction * 100)), 3);
}

} // namespace

TerminalFrontEnd::TerminalFrontEnd(const Options& options, std::FILE* out, std::FILE* err, std::FILE* in)
    : options_(options), out_(out), err_(err), in_(in), progress_(err, !options.quiet)
{
}

void TerminalFrontEnd::setStatusText(int panel, const QString& text)
{
    // Panels outside 1 to 5 are ignored; index 0 of status_ is never used, and panels 2 and 3 are
    // stored but drawProgress does not show them.
    if (panel < 1 || panel > 5)
        return;
    status_[panel] = text;
    drawProgress();
}

void TerminalFrontEnd::setProgressMax(Bar bar, float value)
{
    state(bar).max = value;
    drawProgress();
}

void TerminalFrontEnd::setProgressMin(Bar bar, float value)
{
    state(bar).min = value;
    drawProgress();
}

void TerminalFrontEnd::setProgressValue(Bar bar, float value)
{
    state(bar).value = value;
    drawProgress();
}

void TerminalFrontEnd::breathe()
{
    drawProgress();
}

void TerminalFrontEnd::drawProgress()
{
    // Checked before the parts are composed, so frequent calls cost little between drawings.
    if (!progress_.due())
        return;
    QStringList parts;
    // Panel 1, then the gathering bar, then the writing bar, joined by two spaces, followed by
    // whichever of panels 4 and 5 are not empty.
    parts << status_[1] << barText(gathering_.min, gathering_.max, gathering_.value)
          << barText(writing_.min, writing_.max, writing_.value);
    for (int panel = 4; panel <= 5; ++panel)
        if (!status_[panel].isEmpty())
            parts << status_[panel];
    progress_.show(parts.join(QStringLiteral("  ")));
}

void TerminalFrontEnd::writeLine(std::FILE* stream, const QString& text)
{
    progress_.clear();
    printText(stream, text + u'\n');
}

// A message is the program speaking (a refusal, the reason a run stopped), so it carries the
// program's name as a failure of the command line does; questions and warnings do not.
void TerminalFrontEnd::inform(const QString& text, const QString&)
{
    writeLine(err_, QStringLiteral("cartolin-cli: ") + text);
}

// The list of shapes made is the command's result, so it alone goes to stdout.
void TerminalFrontEnd::report(const QString& text, const QString&)
{
    writeLine(out_, text);
}

void TerminalFrontEnd::showWarning(const QString& text)
{
    if (!options_.quiet)
        writeLine(err_, text);
}

void TerminalFrontEnd::showLossWarning(const QString& text)
{
    writeLine(err_, text);
}

bool TerminalFrontEnd::askYesNo(Question question, const QString& text, const QString&)
{
    Answer answer = Answer::No;
    QString option;
    switch (question) {
    case Question::AddToCatalogue:
        answer = options_.registerShapes;
        option = QStringLiteral("--register");
        break;
    case Question::ReplaceInCatalogue:
        answer = options_.replace;
        option = QStringLiteral("--replace");
        break;
    }
    // When the option is not ask, the answer comes from the command line and is echoed unless
    // quiet, for example "Replace it? no (--replace)", so the log shows which option decided it.
    if (answer == Answer::Ask)
        return readYesNo(text);
    const bool yes = answer == Answer::Yes;
    if (!options_.quiet)
        writeLine(err_,
                  text + (yes ? QStringLiteral(" yes (") : QStringLiteral(" no (")) + option + QStringLiteral(")"));
    return yes;
}

bool TerminalFrontEnd::readYesNo(const QString& question)
{
    progress_.clear();
    // Asks again until the reply, trimmed and lowercased, is y, yes, n or no; when input runs out,
    // the answer is no.
    for (;;) {
        printText(err_, question + QStringLiteral(" [y/n] "));
        char buffer[256];
        if (!std::fgets(buffer, sizeof buffer, in_)) {
            // No one to answer: the safe answer, which changes nothing.
            std::fputs("no\n", err_);
            std::fflush(err_);
            return false;
        }
        const QString reply = QString::fromLocal8Bit(buffer).trimmed().toLower();
        if (reply == QLatin1String("y") || reply == QLatin1String("yes"))
            return true;
        if (reply == QLatin1String("n") || reply == QLatin1String("no"))
            return false;
    }
}

// Takes the line away and marks the end, which ended() reports afterwards.
void TerminalFrontEnd::endProgram()
{
    progress_.clear();
    ended_ = true;
}

} // namespace cartolin::cli
