#include "cli/Commands.h"
#include "cli/ConsoleText.h"
#include "cli/OptionParsing.h"

#include "core/basics/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>

namespace {

const char* const kUsage = R"(Usage: cartolin-cli COMMAND [OPTIONS]

Makes point shapefiles and HTML query templates from a Brinestore monitoring database.

Commands:
  run          make the shapes of one campaign's days or of some parameters
  list         list systems, promoters, campaign types, days or parameters
  make-sample  write a sample Brinestore database (SQLite)
  convert      copy a whole Brinestore database into a new SQLite file or PostgreSQL database
  sf-test      show what the string functions make of four inputs
  preview      draw the points of a written shapefile into a PNG file

Options:
  -h, --help     show this help (COMMAND --help for a command's options)
  -v, --version  show the version

A database is an SQLite file, an Access file (.mdb, .accdb) or a postgresql:// URI.
Exit status: 0 done, 1 the work failed or stopped with a message, 2 wrong usage.
)";

} // namespace

void cartolin::cli::printError(const QString& message)
{
    printText(stderr, QStringLiteral("cartolin-cli: ") + message + u'\n');
}

QString cartolin::cli::shownPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

namespace {

int runCommand(QStringList args)
{
    if (args.isEmpty() || args.first() == QLatin1String("-h") || args.first() == QLatin1String("--help")) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("-v") || args.first() == QLatin1String("--version")) {
        std::printf("cartolin-cli %s\n", CARTOLIN_VERSION);
        return 0;
    }

    const std::map<QString, int (*)(const QStringList&)> commands = {
        {QStringLiteral("run"), cartolin::cli::run},
        {QStringLiteral("list"), cartolin::cli::list},
        {QStringLiteral("make-sample"), cartolin::cli::makeSample},
        {QStringLiteral("convert"), cartolin::cli::convert},
        {QStringLiteral("sf-test"), cartolin::cli::sfTest},
        {QStringLiteral("preview"), cartolin::cli::preview},
    };
    const QString name = args.takeFirst();
    const auto command = commands.find(name);
    if (command == commands.end())
        throw cartolin::cli::UsageError{QStringLiteral("unknown command '%1' (see --help)").arg(name)};
    return command->second(args);
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing text needs Qt's GUI side; without a display it draws offscreen.
    const bool drawing = argc > 1 && std::strcmp(argv[1], "preview") == 0;
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes on its own set-up ("XDG_RUNTIME_DIR not set") are no part of a drawing's outcome:
    // the command says in its own words what went wrong.
    if (drawing)
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtFatalMsg)
                cartolin::cli::printError(message);
        });
    const std::unique_ptr<QCoreApplication> app =
        drawing ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cartolin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CARTOLIN_VERSION));

    // Every command's failure ends here, once the command has cleaned up after itself (its
    // progress line taken away, its database closed): one line on stderr and the exit status.
    try {
        return runCommand(QCoreApplication::arguments().mid(1));
    } catch (const cartolin::cli::UsageError& error) {
        cartolin::cli::printError(error.message);
        return 2;
    } catch (const cartolin::Error& error) {
        cartolin::cli::printError(error.message());
        return 1;
    } catch (const std::exception& error) {
        // The preview's errors, and failures of the libraries below (memory): what() holds the
        // message in UTF-8.
        cartolin::cli::printError(QString::fromUtf8(error.what()));
        return 1;
    }
}
