/*
 * Helpers shared by the tests. They recognise the system's wording of an error, catch a
 * cartolin::Error's message, read databases into text that compares across backends, and start the
 * built command-line program as a child process. systemReasons gathers the wordings that
 * quotesSystemReason searches a message for. comparableText formats each value that dumpTables
 * reads, and withLineFeeds normalises what runCli captures.
 */
#include "TestHelpers.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"

#include <QDate>
#include <QDateTime>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <algorithm>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <locale.h>

#ifdef _WIN32
#include <map>
#include <vector>
#include <windows.h>
#endif

namespace cartolin::test {

#ifdef _WIN32
namespace {
// Windows words its own file errors (FormatMessage); these are the ones the C library's numbers
// stand for, as its own mapping has them.
QStringList windowsWordings(int errorNumber)
{
    // Only these four C error numbers have Windows wordings. Any other number yields an empty
    // list, leaving strerror's text alone.
    static const std::map<int, std::vector<DWORD>> codes = {
        {ENOENT, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}},
        {ENOSPC, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}},
        {EACCES, {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}},
        {EFBIG, {ERROR_FILE_TOO_LARGE}}};
    QStringList wordings;
    const auto found = codes.find(errorNumber);
    if (found == codes.end())
        return wordings;
    for (const DWORD code : found->second) {
        wchar_t* text = nullptr;
        // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate text, which LocalFree releases
        // once it is copied into a QString.
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        QString wording = QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed();
        LocalFree(text);
        // The final full stop is dropped, so a message that quotes the wording inside a longer
        // sentence still contains it.
        if (wording.endsWith(QLatin1Char('.')))
            wording.chop(1);
        if (!wording.isEmpty())
            wordings << wording;
    }
    return wordings;
}
} // namespace
#endif

QStringList systemReasons(int errorNumber)
{
    // strerror words the error in the process's current locale, so this first entry may be in a
    // language other than English.
    QStringList reasons{QString::fromLocal8Bit(std::strerror(errorNumber))};
#ifdef _WIN32
    reasons << windowsWordings(errorNumber);
#endif
#ifndef _WIN32 // Windows' C library words its errors in English only
    // A separate "C" locale object gives the English wording without changing the process's
    // locale. When newlocale fails, only the local wording is returned.
    if (const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr))) {
        reasons << QString::fromLocal8Bit(strerror_l(errorNumber, c));
        freelocale(c);
    }
#endif
    return reasons;
}

bool quotesSystemReason(const QString& text, int errorNumber)
{
    const QStringList reasons = systemReasons(errorNumber);
    // A match on any one wording is enough, so a message in either language passes.
    return std::any_of(reasons.cbegin(), reasons.cend(), [&](const QString& reason) { return text.contains(reason); });
}

QStringList parameterRunArguments(const QString& database, const QString& parameter, const QString& shapes,
                                  const QString& templates)
{
    // The system and promoter are fixed to the fixture's. Only the database, parameter and folders
    // vary per call.
    return {QStringLiteral("run"),
            QStringLiteral("--database"),
            database,
            QStringLiteral("--kind"),
            QStringLiteral("parameter"),
            QStringLiteral("--system"),
            QStringLiteral("Ria de São Tomé"),
            QStringLiteral("--promoter"),
            QStringLiteral("TARVOSEL"),
            QStringLiteral("--parameter"),
            parameter,
            QStringLiteral("--shape-folder"),
            shapes,
            QStringLiteral("--templates-folder"),
            templates};
}

QString errorOf(const std::function<void()>& f)
{
    // Only cartolin::Error is caught; any other exception leaves this function and fails the test
    // through gtest.
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    // ADD_FAILURE does not stop the test, so the caller gets an empty string and goes on.
    ADD_FAILURE() << "no Error was thrown";
    return {};
}

QVariant scalar(Database& db, const QString& sql, const QVariantList& values)
{
    // When the query gives no row, the empty optional becomes a null QVariant.
    return db.scalar({sql, values, QStringLiteral("checking the database")}).value_or(QVariant());
}

QString comparableText(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    switch (v.typeId()) {
    case QMetaType::QDate:
        // Dates and times get fixed formats, because backends may hand them over as different
        // types or with locale formatting.
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double:
        // 17 significant digits round-trip a double, so 0.1 reads as "0.10000000000000001" on
        // every backend rather than a shortened form.
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return v.toString();
    }
}

QStringList dumpTables(const QString& source, const QStringList& tables, const QStringList& skipColumns)
{
    Database db;
    db.open(source);
    QStringList lines;
    for (const QString& table : tables) {
        QSqlQuery query(db.handle());
        // A failing SELECT is recorded but does not stop the dump; that table then contributes no
        // rows.
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM %1").arg(table)));
        QStringList rows;
        while (query.next()) {
            QStringList row;
            // Column names are compared without case, since backends may report them in different
            // case.
            for (int i = 0; i < query.record().count(); ++i)
                if (!skipColumns.contains(query.record().fieldName(i), Qt::CaseInsensitive))
                    row << comparableText(query.value(i));
            rows << table + QStringLiteral(": ") + row.join(QStringLiteral(" | "));
        }
        // Rows are sorted within each table only, so tables keep the order they were asked in
        // while row order from the backend does not matter.
        rows.sort();
        lines << rows;
    }
    return lines;
}

QByteArray withLineFeeds(const QByteArray& written)
{
#ifdef _WIN32
    QByteArray text = written;
    // Only CR LF pairs are replaced; a lone CR stays.
    return text.replace("\r\n", "\n");
#else
    return written;
#endif
}

CliOutcome runCli(const QStringList& args, const QByteArray& input, const QProcessEnvironment& environment,
                  const std::function<void()>& childSetup)
{
    QProcess process;
    process.setProcessEnvironment(environment);
#ifdef Q_OS_UNIX
    // The child modifier runs between fork and exec, so it exists only on Unix; elsewhere the
    // argument is ignored.
    if (childSetup)
        process.setChildProcessModifier(childSetup);
#else
    Q_UNUSED(childSetup);
#endif
    process.start(QStringLiteral(CARTOLIN_CLI_PATH), args);
    CliOutcome outcome;
    // When the program cannot start, the outcome keeps exit code -1 and empty output.
    if (!process.waitForStarted())
        return outcome;
    process.write(input);
    // Closing stdin after writing the input lets a program that reads to the end of input go on.
    process.closeWriteChannel();
    // After two minutes the child is killed. Its exit status is then not NormalExit, so exitCode
    // stays -1.
    if (!process.waitForFinished(120000))
        process.kill();
    if (process.exitStatus() == QProcess::NormalExit)
        outcome.exitCode = process.exitCode();
    outcome.rawOut = process.readAllStandardOutput();
    outcome.rawErr = process.readAllStandardError();
    // The text forms are decoded from the local 8-bit code page after the line ends are
    // normalised; the raw bytes are kept untouched.
    outcome.out = QString::fromLocal8Bit(withLineFeeds(outcome.rawOut));
    outcome.err = QString::fromLocal8Bit(withLineFeeds(outcome.rawErr));
    return outcome;
}

} // namespace cartolin::test
