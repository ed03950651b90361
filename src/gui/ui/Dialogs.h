#pragma once

#include <QSize>
#include <QString>
#include <optional>

class QWidget;

namespace cartolin {

// Every question the windows put to the user, in one place, so that tests can answer them
// without real message boxes or dialogs.
//
// The owner of a box is the window that asks. It must outlive the box: a modal box runs its own
// event loop, and a short-lived window deleted in that loop (the self-closing warning window)
// would take a box it owns with it. The box is placed over its owner; without one it stands alone.
class Dialogs {
  public:
    // The button a question presses when the user only hits Return.
    enum class Preset { Yes, No };

    virtual ~Dialogs() = default;

    // A message with an OK button and no icon.
    virtual void inform(QWidget* owner, const QString& text, const QString& title) = 0;
    // A question with Yes and No buttons and no icon; true for Yes.
    virtual bool askYesNo(QWidget* owner, const QString& text, const QString& title, Preset preset) = 0;
    // The open-file dialog for the databases Cartolin reads, opened in startFolder; nothing when
    // cancelled.
    virtual std::optional<QString> pickFile(QWidget* owner, const QString& extension, const QString& startFolder) = 0;
    // The folder dialog, opened at startFolder; an empty text when cancelled.
    virtual QString pickFolder(QWidget* owner, const QString& startFolder) = 0;
    // An input box with OK and Cancel and an empty default; an empty text when cancelled.
    virtual QString inputText(QWidget* owner, const QString& prompt, const QString& title) = 0;
};

// The least width of a message box whose title is title: the whole title and the title bar's
// icon and buttons.
int titleWidth(const QString& title);

// The size the file and folder pickers open at (less where the screen is smaller): room for the
// list's name, size, kind and date columns.
QSize pickerSize();

// The file dialog's filter: every database Cartolin reads first, then each kind on its own, the
// asked extension first among them.
QString fileFilter(const QString& extension);

// Where a picker opens for the path shown in a box: the folder the path names (a file's folder
// for a file), or its nearest folder that exists; the current folder when the box names none.
QString startFolderFor(const QString& shownPath);

// The real dialogs: QMessageBox, QFileDialog and QInputDialog.
class QtDialogs : public Dialogs {
  public:
    void inform(QWidget* owner, const QString& text, const QString& title) override;
    bool askYesNo(QWidget* owner, const QString& text, const QString& title, Preset preset) override;
    std::optional<QString> pickFile(QWidget* owner, const QString& extension, const QString& startFolder) override;
    QString pickFolder(QWidget* owner, const QString& startFolder) override;
    QString inputText(QWidget* owner, const QString& prompt, const QString& title) override;
};

} // namespace cartolin
