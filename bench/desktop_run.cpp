// Runs "Parâmetro" shapes in the desktop program's main window, without the wizard, so that
// stream_bench can measure the desktop program's run as a process. The Choices are those the
// wizard leaves after its windows; "Create Shape File" is pressed as a user presses it, and the
// real message boxes are answered as a user answers them: OK, and No to the question of adding the
// shapes to the database.
//
// Usage: desktop_run --database PATH --system NAME --promoter NAME [--promoter NAME ...]
//                    --parameter PARAMETRO_ID [--parameter ...] --shape-folder DIR --templates-folder DIR
// Exit status: 0 the run completed, 1 it did not (every box's text is on stderr), 2 wrong usage.

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/wizard/Choices.h"
#include "core/wizard/WizardQueries.h"
#include "gui/run/MainWindow.h"
#include "gui/ui/Defaults.h"
#include "gui/ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void say(const QString& text)
{
    std::fprintf(stderr, "desktop_run: %s\n", text.toUtf8().constData());
}

// The wizard's choices for a parameter shape: the windows list and look up exactly this.
bool fillChoices(cartolin::Choices& choices, const QCommandLineParser& options)
{
    using namespace cartolin;
    choices.DataSourceFile = options.value(QStringLiteral("database"));
    choices.Connection = std::make_unique<Database>();
    choices.Connection->open(choices.DataSourceFile);
    choices.ShapeKind = ShapeKind::Parameter;
    choices.SystemName = options.value(QStringLiteral("system"));
    const QStringList promoters = options.values(QStringLiteral("promoter"));
    choices.Promoters.assign(promoters);

    const QList<ParameterEntry> listed = listParameters(*choices.Connection, promoters);
    QStringList ids;
    QStringList names;
    for (const QString& id : options.values(QStringLiteral("parameter"))) {
        const auto entry = std::find_if(listed.begin(), listed.end(),
                                        [&](const ParameterEntry& candidate) { return candidate.id == id; });
        if (entry == listed.end()) {
            say(QStringLiteral("no chosen promoter measures the parameter '%1'").arg(id));
            return false;
        }
        ids << entry->id;
        names << entry->name;
    }
    choices.ParameterIDs.assign(ids);
    choices.ParameterNames.assign(names);
    choices.ShapeNames = OneBasedList<QString>(ids.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cartolin"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser options;
    const QStringList names{QStringLiteral("database"),     QStringLiteral("system"),
                            QStringLiteral("promoter"),     QStringLiteral("parameter"),
                            QStringLiteral("shape-folder"), QStringLiteral("templates-folder")};
    for (const QString& name : names)
        options.addOption(QCommandLineOption(name, name, QStringLiteral("value")));
    const bool complete = options.parse(QApplication::arguments()) && options.positionalArguments().isEmpty() &&
                          std::all_of(names.begin(), names.end(), [&](const QString& n) { return options.isSet(n); });
    if (!complete) {
        say(QStringLiteral("usage: desktop_run --database PATH --system NAME --promoter NAME ... --parameter ID ... "
                           "--shape-folder DIR --templates-folder DIR"));
        return 2;
    }

    cartolin::Choices choices;
    try {
        if (!fillChoices(choices, options))
            return 1;
    } catch (const cartolin::Error& error) {
        say(error.message());
        return 1;
    }

    cartolin::QtDialogs dialogs;
    // Kept open after the run, the window tells a completed run from one that stopped.
    const cartolin::Defaults defaults{choices.DataSourceFile, options.value(QStringLiteral("shape-folder")),
                                      options.value(QStringLiteral("templates-folder")), true};
    cartolin::MainWindow main(choices, dialogs, defaults);
    main.load();
    main.show();

    // Every box that opens is answered from inside its own event loop: No where it asks, else OK.
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        say(QStringLiteral("box: ") + box->text());
        QAbstractButton* answer =
            box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok);
        if (answer)
            answer->click();
        else
            box->reject();
    });
    answerer.start();

    // The press comes from the event loop, as a user's does; the run returns when it has ended.
    QTimer::singleShot(0, &main, [&main] {
        main.Command1->click();
        QCoreApplication::exit(main.isReviewing() ? 0 : 1);
    });
    return QApplication::exec();
}
