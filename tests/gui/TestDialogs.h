#pragma once

// Dialogs for the window tests: every message and question is recorded, and the answers come
// from queues the test fills beforehand, so nothing waits for a person or races a timer.

#include "gui/ui/Dialogs.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace cartolin::test {

class TestDialogs : public Dialogs {
  public:
    struct Shown {
        QString text;
        QString title;
        bool operator==(const Shown&) const = default;
        friend void PrintTo(const Shown& shown, std::ostream* os)
        {
            *os << "{\"" << shown.text.toStdString() << "\", \"" << shown.title.toStdString() << "\"}";
        }
    };

    void inform(QWidget* owner, const QString& text, const QString& title) override
    {
        messages << Shown{text, title};
        messageOwners << owner;
        if (onInform)
            onInform(text);
    }
    bool askYesNo(QWidget* owner, const QString& text, const QString& title, Preset preset) override
    {
        questions << Shown{text, title};
        questionOwners << owner;
        presets << preset;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    std::optional<QString> pickFile(QWidget* owner, const QString& extension, const QString& startFolder) override
    {
        fileExtensions << extension;
        fileStartFolders << startFolder;
        pickerOwners << owner;
        return files.isEmpty() ? std::nullopt : files.takeFirst();
    }
    QString pickFolder(QWidget* owner, const QString& startFolder) override
    {
        ++folderPicks;
        folderStartFolders << startFolder;
        pickerOwners << owner;
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
    QString inputText(QWidget*, const QString& prompt, const QString& title) override
    {
        inputs << Shown{prompt, title};
        return texts.isEmpty() ? QString() : texts.takeFirst();
    }

    QStringList messageTexts() const
    {
        QStringList result;
        for (const Shown& shown : messages)
            result << shown.text;
        return result;
    }

    // What was shown and asked.
    QList<Shown> messages;
    QList<Shown> questions;
    QList<Shown> inputs;
    QStringList fileExtensions;
    int folderPicks = 0;
    // The window each box, question and picker was shown over, and where the pickers opened.
    QList<QWidget*> messageOwners;
    QList<QWidget*> questionOwners;
    QList<QWidget*> pickerOwners;
    QList<Preset> presets;
    QStringList fileStartFolders;
    QStringList folderStartFolders;
    // Called with every message as it is shown (the run is still going on then).
    std::function<void(const QString&)> onInform;

    // Answers, first first; an empty queue answers No, Cancel, or an empty text.
    QList<bool> answers;
    QList<std::optional<QString>> files;
    QStringList folders;
    QStringList texts;
};

} // namespace cartolin::test
