#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace cartolin {

// Every question the windows put to the user, in one place, so that tests can answer them
// without real message boxes or dialogs.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A message with an OK button and no icon.
    virtual void inform(const QString& text, const QString& title) = 0;
    // A question with Yes and No buttons and no icon; true for Yes.
    virtual bool askYesNo(const QString& text, const QString& title) = 0;
    // The open-file dialog for files with the given extension (no dot); nothing when cancelled.
    virtual std::optional<QString> pickFile(QWidget* owner, const QString& extension) = 0;
    // The folder dialog; an empty text when cancelled.
    virtual QString pickFolder() = 0;
    // An input box with OK and Cancel and an empty default; an empty text when cancelled.
    virtual QString inputText(const QString& prompt, const QString& title) = 0;
};

// The file dialog's filter: the asked extension first, then the other kinds of database Cartolin opens.
QString fileFilter(const QString& extension);

// The real dialogs: QMessageBox, QFileDialog and QInputDialog.
class QtDialogs : public Dialogs {
  public:
    void inform(const QString& text, const QString& title) override;
    bool askYesNo(const QString& text, const QString& title) override;
    std::optional<QString> pickFile(QWidget* owner, const QString& extension) override;
    QString pickFolder() override;
    QString inputText(const QString& prompt, const QString& title) override;
};

} // namespace cartolin
