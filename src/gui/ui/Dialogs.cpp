#include "ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace cartolin {

namespace {

// Texts built for message boxes may separate their lines by a lone carriage return; a label
// only breaks lines at line feeds.
QString displayText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QWidget* activeOwner()
{
    return QApplication::activeWindow();
}

// A plain box: no picture beside the text, none on the buttons.
int runPlain(QMessageBox& box)
{
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    return box.exec();
}

} // namespace

QString fileFilter(const QString& extension)
{
    QString filter = extension + QStringLiteral(" Files (*.") + extension + QStringLiteral(")");
    const QString others[] = {QStringLiteral("Access Files (*.accdb)"), QStringLiteral("SQLite Files (*.sqlite *.db)")};
    for (const QString& other : others)
        if (!other.contains(QStringLiteral("*.") + extension + QLatin1Char(')')))
            filter += QStringLiteral(";;") + other;
    return filter;
}

void QtDialogs::inform(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title, displayText(text), QMessageBox::Ok, activeOwner());
    runPlain(box);
}

bool QtDialogs::askYesNo(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title, displayText(text), QMessageBox::Yes | QMessageBox::No, activeOwner());
    box.setDefaultButton(QMessageBox::Yes);
    return runPlain(box) == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::pickFile(QWidget* owner, const QString& extension)
{
    // Any typed name is taken, as the system's open dialog takes it without option flags; whether
    // a file stands there is the data source window's check.
    QFileDialog dialog(owner, QStringLiteral("Select File"), QDir::currentPath(), fileFilter(extension));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QString QtDialogs::pickFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Select Directory"), QDir::currentPath());
    return folder.isEmpty() ? QString() : QDir::toNativeSeparators(folder);
}

QString QtDialogs::inputText(const QString& prompt, const QString& title)
{
    bool ok = false;
    const QString text = QInputDialog::getText(activeOwner(), title, prompt, QLineEdit::Normal, QString(), &ok);
    return ok ? text : QString();
}

} // namespace cartolin
