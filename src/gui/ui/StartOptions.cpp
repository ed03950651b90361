/*
 * Turns the command line and the stored keep-open setting into StartOptions. It returns at the
 * first refusal with error set.
 */
#include "gui/ui/StartOptions.h"

#include <QSettings>

namespace cartolin {

QString keepOpenSettingKey()
{
    return QStringLiteral("MainWindow/KeepOpenAfterRun");
}

StartOptions parseStartOptions(const QStringList& arguments, const QSettings& settings)
{
    StartOptions options;
    // The setting is the default, and --keep-open can only turn it on, never off.
    options.keepOpenAfterRun = settings.value(keepOpenSettingKey(), false).toBool();
    QStringList files;
    // Starts at 1 to skip the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--keep-open")) {
            options.keepOpenAfterRun = true;
        } else if (argument == QLatin1String("--sf-test")) {
            options.stringFunctionsSelfTest = true;
        } else if (argument == QLatin1String("--preview")) {
            // For example, with "cartolin --preview", i is 1 and the size is 2, so no file
            // follows.
            if (i + 1 == arguments.size()) {
                options.error = QStringLiteral("--preview needs the shapefile to show.");
                return options;
            }
            files << arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--preview="))) {
            files << argument.mid(QStringLiteral("--preview=").size());
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            options.error = QStringLiteral("Unknown option '%1'. Cartolin takes --preview FILE.shp, --keep-open "
                                           "and --sf-test.")
                                .arg(argument);
            return options;
        } else {
            files << argument;
        }
    }
    // For example, "--preview a.shp b.shp" collects two files and is refused.
    if (files.size() > 1) {
        options.error = QStringLiteral("One shapefile at a time can be previewed.");
        return options;
    }
    if (files.size() == 1) {
        options.previewFile = files.constFirst();
        // "--preview=" gives an empty file and gets the same error as a missing one.
        if (options.previewFile.isEmpty())
            options.error = QStringLiteral("--preview needs the shapefile to show.");
    }
    return options;
}

} // namespace cartolin
