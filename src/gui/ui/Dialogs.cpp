#include "gui/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTreeView>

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

// A plain box: no picture beside the text, none on the buttons; wide enough for its whole title.
int runPlain(QMessageBox& box)
{
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    // A message box sizes itself to its text alone; a spanning spacer is the width it keeps.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box.exec();
}

// A picker shows its list's columns (name, size, kind, date) without a scroll, where the screen
// has the room.
void sizeToShowColumns(QFileDialog& dialog, QWidget* owner)
{
    // The size, kind and date columns as wide as what they show; the name takes the rest.
    if (auto* view = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = view->header();
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    QSize wanted = pickerSize().expandedTo(dialog.sizeHint());
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableSize());
    dialog.resize(wanted);
}

} // namespace

int titleWidth(const QString& title)
{
    // The title bar's font is the window system's; the application's font stands in for it, and
    // the allowance is for the bar's icon and its buttons.
    const QFontMetrics metrics(QApplication::font());
    return metrics.horizontalAdvance(title) + metrics.height() * 8;
}

QSize pickerSize()
{
    const QFontMetrics metrics(QApplication::font());
    return {metrics.averageCharWidth() * 125, metrics.height() * 30};
}

QString fileFilter(const QString& extension)
{
    QString filter = QStringLiteral("Databases (*.mdb *.accdb *.sqlite *.db);;") + extension +
                     QStringLiteral(" Files (*.") + extension + QStringLiteral(")");
    // The other kinds, less the one the filter before them already names.
    struct Kind {
        QString caption;
        QStringList extensions;
    };
    const Kind others[] = {{QStringLiteral("Access Files"), {QStringLiteral("accdb")}},
                           {QStringLiteral("SQLite Files"), {QStringLiteral("sqlite"), QStringLiteral("db")}}};
    for (const Kind& other : others) {
        if (other.extensions.contains(extension))
            continue;
        QStringList patterns;
        for (const QString& each : other.extensions)
            patterns << QStringLiteral("*.") + each;
        filter += QStringLiteral(";;") + other.caption + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                  QLatin1Char(')');
    }
    return filter;
}

QString startFolderFor(const QString& shownPath)
{
    if (shownPath.trimmed().isEmpty())
        return QDir::currentPath();
    // A file's folder, or for a folder not made yet (or a file in one) the nearest folder that is there.
    QString candidate = QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(shownPath)).absoluteFilePath());
    for (;;) {
        const QFileInfo here(candidate);
        if (here.isDir())
            return here.absoluteFilePath();
        const QString parent = here.absolutePath();
        if (parent == candidate)
            return QDir::currentPath();
        candidate = parent;
    }
}

void QtDialogs::inform(QWidget* owner, const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title, displayText(text), QMessageBox::Ok, owner);
    runPlain(box);
}

bool QtDialogs::askYesNo(QWidget* owner, const QString& text, const QString& title, Preset preset)
{
    QMessageBox box(QMessageBox::NoIcon, title, displayText(text), QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(preset == Preset::Yes ? QMessageBox::Yes : QMessageBox::No);
    return runPlain(box) == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::pickFile(QWidget* owner, const QString& extension, const QString& startFolder)
{
    // Any typed name is taken, as the system's open dialog takes it without option flags; whether
    // a file stands there is the data source window's check.
    QFileDialog dialog(owner, QStringLiteral("Select File"), startFolder, fileFilter(extension));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    sizeToShowColumns(dialog, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QString QtDialogs::pickFolder(QWidget* owner, const QString& startFolder)
{
    QFileDialog dialog(owner, QStringLiteral("Select Directory"), startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    sizeToShowColumns(dialog, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString folder = dialog.selectedFiles().constFirst();
    return folder.isEmpty() ? QString() : QDir::toNativeSeparators(folder);
}

QString QtDialogs::inputText(QWidget* owner, const QString& prompt, const QString& title)
{
    bool ok = false;
    const QString text = QInputDialog::getText(owner, title, prompt, QLineEdit::Normal, QString(), &ok);
    return ok ? text : QString();
}

} // namespace cartolin
