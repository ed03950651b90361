#pragma once

#include "core/basics/FrontEnd.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cartolin::test {

// A front end for tests: records everything the core tells the user and answers questions from
// a queue (No when the queue is empty).
class RecordingFrontEnd : public FrontEnd {
  public:
    struct Message {
        QString text;
        QString title;
    };
    struct Asked {
        Question question;
        QString text;
        QString title;
    };
    struct ProgressEvent {
        Bar bar;
        char what; // 'M' max, 'm' min, 'v' value
        float value;
    };

    void setStatusText(int panel, const QString& text) override;
    void setProgressMax(Bar bar, float value) override;
    void setProgressMin(Bar bar, float value) override;
    void setProgressValue(Bar bar, float value) override;
    void inform(const QString& text, const QString& title) override;
    // Recorded among the messages, in their order, and among the reports.
    void report(const QString& text, const QString& title) override;
    bool askYesNo(Question question, const QString& text, const QString& title) override;
    void showWarning(const QString& text) override;
    void breathe() override { ++breaths; }
    void endProgram() override { ended = true; }

    // Status texts in the order they were set, per panel (index 1..5; 0 unused).
    QStringList status[6];
    QList<ProgressEvent> progress;
    QList<Message> messages;
    QStringList reports;
    QList<Asked> questions;
    QStringList warnings;
    QList<bool> answers; // answers to the next questions, first first
    int breaths = 0;
    bool ended = false;

    // The values a bar was given, in order.
    QList<float> values(Bar bar, char what) const;
};

} // namespace cartolin::test
