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

namespace cartolin::test {

QStringList systemReasons(int errorNumber)
{
    QStringList reasons{QString::fromLocal8Bit(std::strerror(errorNumber))};
#ifndef _WIN32 // Windows' C library words its errors in English only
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
    return std::any_of(reasons.cbegin(), reasons.cend(), [&](const QString& reason) { return text.contains(reason); });
}

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    ADD_FAILURE() << "no Error was thrown";
    return {};
}

QVariant scalar(Database& db, const QString& sql, const QVariantList& values)
{
    return db.scalar({sql, values, QStringLiteral("checking the database")}).value_or(QVariant());
}

QString comparableText(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double:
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
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM %1").arg(table)));
        QStringList rows;
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i)
                if (!skipColumns.contains(query.record().fieldName(i), Qt::CaseInsensitive))
                    row << comparableText(query.value(i));
            rows << table + QStringLiteral(": ") + row.join(QStringLiteral(" | "));
        }
        rows.sort();
        lines << rows;
    }
    return lines;
}

QByteArray withLineFeeds(const QByteArray& written)
{
#ifdef _WIN32
    QByteArray text = written;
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
    if (childSetup)
        process.setChildProcessModifier(childSetup);
#else
    Q_UNUSED(childSetup);
#endif
    process.start(QStringLiteral(CARTOLIN_CLI_PATH), args);
    CliOutcome outcome;
    if (!process.waitForStarted())
        return outcome;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        process.kill();
    if (process.exitStatus() == QProcess::NormalExit)
        outcome.exitCode = process.exitCode();
    outcome.rawOut = process.readAllStandardOutput();
    outcome.rawErr = process.readAllStandardError();
    outcome.out = QString::fromLocal8Bit(withLineFeeds(outcome.rawOut));
    outcome.err = QString::fromLocal8Bit(withLineFeeds(outcome.rawErr));
    return outcome;
}

} // namespace cartolin::test
