/*
 * Creates and drops whole PostgreSQL databases and builds a URI naming another database on the
 * same server. Each name is first matched against a plain-identifier pattern, because CREATE and
 * DROP DATABASE take no parameters and the name is spliced into the statement, which then runs on
 * its own connection to the server URI. ScratchPostgresDatabase creates a database under a fresh
 * name in its constructor and drops it in its destructor, ignoring any failure there.
 */
#include "core/database/PostgresAdmin.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"
#include "core/database/PostgresConnection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

namespace cartolin {

namespace {

void checkName(const QString& databaseName)
{
    // At most 63 characters, beginning with a lower-case letter or '_'; "Cartolin" and "1db" are
    // refused.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!plain.match(databaseName).hasMatch())
        throw Error(QStringLiteral("'%1' is not a plain database name.").arg(databaseName));
}

// Statements that cannot take parameters (CREATE/DROP DATABASE) and cannot run in a transaction;
// the name they splice has been checked to be a plain identifier.
void runOnServer(const QString& serverUri, const QString& statement, const QString& purpose)
{
    Database server;
    connectPostgres(server, serverUri);
    QSqlQuery query(server.handle());
    if (!query.exec(statement))
        throwStatementError(purpose, query);
}

} // namespace

QString uriWithDatabase(const QString& uri, const QString& databaseName)
{
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    if (scheme < 0)
        throw Error(QStringLiteral("'%1' is not a postgresql:// URI.").arg(redactUri(uri)));
    const qsizetype query = uri.indexOf(QLatin1Char('?'), scheme + 3);
    const qsizetype end = query < 0 ? uri.size() : query;
    // The path begins at the first '/' after the user part (which may hold a '/' in its password).
    const qsizetype at = uri.lastIndexOf(QLatin1Char('@'), end - 1);
    const qsizetype hostStart = at > scheme ? at + 1 : scheme + 3;
    qsizetype slash = uri.indexOf(QLatin1Char('/'), hostStart);
    if (slash < 0 || slash > end)
        slash = end;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(databaseName));
    return uri.left(slash) + QLatin1Char('/') + encoded + uri.mid(end);
}

void createPostgresDatabase(const QString& serverUri, const QString& databaseName)
{
    checkName(databaseName);
    runOnServer(serverUri, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(databaseName),
                QStringLiteral("creating the database %1").arg(databaseName));
}

void dropPostgresDatabase(const QString& serverUri, const QString& databaseName)
{
    checkName(databaseName);
    runOnServer(serverUri, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName),
                QStringLiteral("dropping the database %1").arg(databaseName));
}

ScratchPostgresDatabase::ScratchPostgresDatabase(const QString& serverUri) : serverUri_(serverUri)
{
    static QAtomicInt counter;
    // The pid sets apart processes, the counter sets apart objects within one process, and the
    // random part sets apart hosts sharing a server.
    name_ = QStringLiteral("cartolin_scratch_%1_%2_%3")
                .arg(QCoreApplication::applicationPid())
                .arg(counter.fetchAndAddRelaxed(1))
                .arg(QRandomGenerator::global()->bounded(1000000));
    // When creation throws, the constructor fails and the destructor never runs, so nothing is
    // dropped.
    createPostgresDatabase(serverUri_, name_);
    uri_ = uriWithDatabase(serverUri_, name_);
}

ScratchPostgresDatabase::~ScratchPostgresDatabase()
{
    try {
        // WITH (FORCE) ends other sessions still on the database; failures are swallowed because a
        // destructor must not throw.
        dropPostgresDatabase(serverUri_, name_);
    } catch (...) {
        // A database left behind goes with the server's data folder.
    }
}

} // namespace cartolin
