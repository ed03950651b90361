/*
 * Records a run's calls to its front end in public lists for tests to inspect. Yes-or-no questions
 * are answered from queued answers, and values() filters the recorded progress events by bar and
 * kind.
 */
#include "RecordingFrontEnd.h"

namespace cartolin::test {

void RecordingFrontEnd::setStatusText(int panel, const QString& text)
{
    // Only panels 1 to 5 are kept; any other panel number is dropped.
    if (panel >= 1 && panel <= 5)
        status[panel] << text;
}

void RecordingFrontEnd::setProgressMax(Bar bar, float value)
{
    // Each progress event is tagged 'M' for maximum, 'm' for minimum or 'v' for value, which is
    // what values() filters on.
    progress.append({bar, 'M', value});
}
void RecordingFrontEnd::setProgressMin(Bar bar, float value)
{
    progress.append({bar, 'm', value});
}
void RecordingFrontEnd::setProgressValue(Bar bar, float value)
{
    progress.append({bar, 'v', value});
}

void RecordingFrontEnd::inform(const QString& text, const QString& title)
{
    messages.append({text, title});
}

void RecordingFrontEnd::report(const QString& text, const QString& title)
{
    messages.append({text, title});
    reports << text;
}

bool RecordingFrontEnd::askYesNo(Question question, const QString& text, const QString& title)
{
    questions.append({question, text, title});
    // Answers are taken in order; with none left, the answer is no.
    return answers.isEmpty() ? false : answers.takeFirst();
}

void RecordingFrontEnd::showWarning(const QString& text)
{
    warnings << text;
}

QList<float> RecordingFrontEnd::values(Bar bar, char what) const
{
    QList<float> result;
    for (const ProgressEvent& event : progress)
        if (event.bar == bar && event.what == what)
            result << event.value;
    return result;
}

} // namespace cartolin::test
