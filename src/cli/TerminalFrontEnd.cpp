#include "cli/TerminalFrontEnd.h"

#include <QStringList>

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace cartolin::cli {

namespace {

constexpr qint64 kRedrawMilliseconds = 100;
constexpr int kBarWidth = 10;

// "[####......]  40%": a bar in the progress line.
QString barText(float min, float max, float value)
{
    const float span = max - min;
    double fraction = span > 0 ? double(value - min) / double(span) : 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int filled = int(std::lround(fraction * kBarWidth));
    return QStringLiteral("[") + QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('.')) +
           QStringLiteral("] ") + QStringLiteral("%1%").arg(int(std::lround(fraction * 100)), 3);
}

int terminalColumns(std::FILE* stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// The final report of a run, the one message that is the command's result rather than a remark.
bool isRunReport(const QString& text)
{
    return text.startsWith(QLatin1String(" Shape File(s) ")) && text.endsWith(QLatin1String(" created with success"));
}

bool isRegistrationQuestion(const QString& title)
{
    return title == QLatin1String("Add to Database");
}

bool isReplaceQuestion(const QString& text)
{
    return text.endsWith(QLatin1String("already exists in Database. Replace existing record?"));
}

} // namespace

TerminalFrontEnd::TerminalFrontEnd(const Options& options, std::FILE* out, std::FILE* err, std::FILE* in)
    : options_(options), out_(out), err_(err), in_(in), showProgress_(!options.quiet && isatty(fileno(err)) == 1)
{
}

TerminalFrontEnd::~TerminalFrontEnd()
{
    clearProgress();
}

void TerminalFrontEnd::setStatusText(int panel, const QString& text)
{
    if (panel < 1 || panel > 5)
        return;
    status_[panel] = text;
    drawProgress(false);
}

void TerminalFrontEnd::setProgressMax(Bar bar, float value)
{
    state(bar).max = value;
    drawProgress(false);
}

void TerminalFrontEnd::setProgressMin(Bar bar, float value)
{
    state(bar).min = value;
    drawProgress(false);
}

void TerminalFrontEnd::setProgressValue(Bar bar, float value)
{
    state(bar).value = value;
    drawProgress(false);
}

void TerminalFrontEnd::breathe()
{
    drawProgress(false);
}

void TerminalFrontEnd::drawProgress(bool force)
{
    if (!showProgress_)
        return;
    if (!force && sinceDrawn_.isValid() && sinceDrawn_.elapsed() < kRedrawMilliseconds)
        return;
    sinceDrawn_.start();

    QStringList parts;
    parts << status_[1] << barText(gathering_.min, gathering_.max, gathering_.value)
          << barText(writing_.min, writing_.max, writing_.value);
    for (int panel = 4; panel <= 5; ++panel)
        if (!status_[panel].isEmpty())
            parts << status_[panel];
    QString line = parts.join(QStringLiteral("  "));
    const int columns = terminalColumns(err_) - 1;
    if (line.size() > columns)
        line.truncate(std::max(columns, 0));
    // Carriage return, the line, then erase what an earlier, longer line left.
    std::fputs(("\r" + line.toLocal8Bit() + "\033[K").constData(), err_);
    std::fflush(err_);
    lineShown_ = true;
}

void TerminalFrontEnd::clearProgress()
{
    if (!lineShown_)
        return;
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
    lineShown_ = false;
}

void TerminalFrontEnd::writeLine(std::FILE* stream, const QString& text)
{
    clearProgress();
    std::fputs((text.toLocal8Bit() + '\n').constData(), stream);
    std::fflush(stream);
}

void TerminalFrontEnd::inform(const QString& text, const QString&)
{
    writeLine(isRunReport(text) ? out_ : err_, text);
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

bool TerminalFrontEnd::askYesNo(const QString& text, const QString& title)
{
    Answer answer = Answer::No;
    QString option = QStringLiteral("no option answers it");
    if (isRegistrationQuestion(title)) {
        answer = options_.registerShapes;
        option = QStringLiteral("--register");
    } else if (isReplaceQuestion(text)) {
        answer = options_.replace;
        option = QStringLiteral("--replace");
    }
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
    clearProgress();
    for (;;) {
        std::fputs((question.toLocal8Bit() + " [y/n] ").constData(), err_);
        std::fflush(err_);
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

void TerminalFrontEnd::endProgram()
{
    clearProgress();
    ended_ = true;
}

} // namespace cartolin::cli
