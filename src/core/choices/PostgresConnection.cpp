#include "choices/PostgresConnection.h"

#include "choices/Database.h"
#include "choices/Error.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace cartolin {

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("cartolin-pg-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Where the URI's parts begin and end, found on the raw text so that redaction needs no parsing
// that could fail. The user part ends at the last "@" before the parameters, so a password with
// an unescaped "/" or "@" is still found.
struct UriLayout {
    qsizetype authorityStart = -1; // just after "://"
    qsizetype at = -1;             // the "@" ending the user part, or -1
    qsizetype query = -1;          // the "?", or -1
};

UriLayout layoutOf(const QString& uri)
{
    UriLayout layout;
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return layout;
    layout.authorityStart = scheme + 3;
    layout.query = uri.indexOf(QLatin1Char('?'), layout.authorityStart);
    const qsizetype end = layout.query < 0 ? uri.size() : layout.query;
    const qsizetype at = uri.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at >= layout.authorityStart)
        layout.at = at;
    return layout;
}

QString decoded(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

bool isPasswordKey(const QString& pair)
{
    return pair.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
}

// A value as libpq's connection string takes it, between single quotes.
QString conninfoValue(const QString& value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// libpq's own text names the server and what failed; a password is never in it, but a reason
// is cleaned of it all the same, should a server echo what it was sent.
QString cleanReason(QString reason, const QString& password)
{
    if (!password.isEmpty())
        reason.replace(password, QStringLiteral("***"));
    reason = reason.simplified();
    return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

// Dates in the form the driver reads, and doubles with every digit, whatever the server's or the
// role's defaults are. Returns why the session could not be set, or nothing.
QString setSession(QSqlDatabase& db)
{
    for (const QString& statement :
         {QStringLiteral("SET DateStyle TO ISO, YMD"), QStringLiteral("SET extra_float_digits TO 3")}) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            return query.lastError().text();
    }
    return {};
}

} // namespace

QString redactUri(const QString& uri)
{
    const UriLayout layout = layoutOf(uri);
    if (layout.authorityStart < 0)
        return uri;
    QString shown = uri.left(layout.authorityStart);
    if (layout.at >= 0) {
        const QString user = uri.mid(layout.authorityStart, layout.at - layout.authorityStart);
        shown += user.section(QLatin1Char(':'), 0, 0) + QLatin1Char('@');
        shown += uri.mid(layout.at + 1, (layout.query < 0 ? uri.size() : layout.query) - layout.at - 1);
    } else {
        shown += uri.mid(layout.authorityStart, (layout.query < 0 ? uri.size() : layout.query) - layout.authorityStart);
    }
    if (layout.query >= 0) {
        QStringList kept;
        for (const QString& pair : uri.mid(layout.query + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts))
            if (!isPasswordKey(pair))
                kept << pair;
        if (!kept.isEmpty())
            shown += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    }
    return shown;
}

PostgresUri parsePostgresUri(const QString& uri)
{
    const QString shown = redactUri(uri);
    auto refuse = [&](const QString& why) {
        return Error(QStringLiteral("Cannot open the PostgreSQL database '%1': %2").arg(shown, why));
    };
    if (!uri.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) &&
        !uri.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        throw refuse(QStringLiteral("the URI must begin with postgresql://"));

    const UriLayout layout = layoutOf(uri);
    PostgresUri parts;
    qsizetype hostStart = layout.authorityStart;
    if (layout.at >= 0) {
        const QString userInfo = uri.mid(layout.authorityStart, layout.at - layout.authorityStart);
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        parts.user = decoded(colon < 0 ? userInfo : userInfo.left(colon));
        if (colon >= 0)
            parts.password = decoded(userInfo.mid(colon + 1));
        hostStart = layout.at + 1;
    }
    const qsizetype hostEnd = layout.query < 0 ? uri.size() : layout.query;
    const QString hostPath = uri.mid(hostStart, hostEnd - hostStart);
    const qsizetype slash = hostPath.indexOf(QLatin1Char('/'));
    QString hostPort = slash < 0 ? hostPath : hostPath.left(slash);
    if (slash >= 0)
        parts.databaseName = decoded(hostPath.mid(slash + 1));

    if (hostPort.contains(QLatin1Char(',')))
        throw refuse(QStringLiteral("a URI naming several servers is not supported; name one"));
    QString portText;
    if (hostPort.startsWith(QLatin1Char('['))) { // [IPv6 address]
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            throw refuse(QStringLiteral("the server address lacks its closing ']'"));
        parts.host = hostPort.mid(1, close - 1);
        const QString rest = hostPort.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            throw refuse(QStringLiteral("unexpected text after the server address"));
        portText = rest.mid(1);
    } else {
        const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
        parts.host = decoded(colon < 0 ? hostPort : hostPort.left(colon));
        if (colon >= 0)
            portText = hostPort.mid(colon + 1);
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        parts.port = portText.toInt(&ok);
        if (!ok || parts.port < 1 || parts.port > 65535)
            throw refuse(QStringLiteral("the port '%1' is not a port number").arg(portText));
    }

    if (layout.query >= 0) {
        static const QRegularExpression keyPattern(QStringLiteral("^[A-Za-z_]+$"));
        for (const QString& pair : uri.mid(layout.query + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            const QString key = decoded(equals < 0 ? pair : pair.left(equals));
            const QString value = equals < 0 ? QString() : decoded(pair.mid(equals + 1));
            if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
                parts.password = value;
                continue;
            }
            if (!keyPattern.match(key).hasMatch())
                throw refuse(QStringLiteral("'%1' is not a connection parameter").arg(key));
            // The driver turns every ";" of its options into a blank, quoted or not.
            if (value.contains(QLatin1Char(';')))
                throw refuse(QStringLiteral("the value of '%1' may not contain ';'").arg(key));
            parts.options.append({key, value});
        }
    }
    return parts;
}

void connectPostgres(Database& database, const QString& uri)
{
    const QString shown = redactUri(uri);
    const PostgresUri parts = parsePostgresUri(uri);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw Error(QStringLiteral("Cannot open the PostgreSQL database '%1': PostgreSQL support (the Qt driver "
                                   "QPSQL) is not installed.")
                        .arg(shown));

    // An unreachable server should fail in seconds, not after the system's long connect timeout.
    QStringList options;
    bool hasTimeout = false;
    bool hasName = false;
    for (const auto& [key, value] : parts.options) {
        hasTimeout = hasTimeout || key == QLatin1String("connect_timeout");
        hasName = hasName || key == QLatin1String("application_name");
        options << key + QLatin1Char('=') + conninfoValue(value);
    }
    if (!hasTimeout)
        options << QStringLiteral("connect_timeout=10");
    if (!hasName)
        options << QStringLiteral("application_name=cartolin");

    database.close();
    const QString name = nextConnectionName();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(parts.host);
        if (parts.port > 0)
            db.setPort(parts.port);
        db.setDatabaseName(parts.databaseName);
        db.setUserName(parts.user);
        // Left empty when the URI has none, so that libpq looks in PGPASSWORD and the password file.
        db.setPassword(parts.password);
        db.setConnectOptions(options.join(QLatin1Char(';')));
        const bool opened = db.open();
        db.setPassword(QString());
        if (!opened) {
            // libpq's own words; the driver's "Unable to connect" adds nothing.
            const QSqlError error = db.lastError();
            failure = cleanReason(error.databaseText().isEmpty() ? error.text() : error.databaseText(), parts.password);
            if (failure.contains(QLatin1String("no password supplied")))
                failure += QStringLiteral(" (give it in PGPASSWORD, in the password file ~/.pgpass or in the URI)");
        } else {
            const QString sessionFailure = setSession(db);
            if (sessionFailure.isEmpty()) {
                database.adopt(db, Database::Kind::PostgreSQL, false, shown);
                return;
            }
            failure = cleanReason(sessionFailure, parts.password);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    throw Error(QStringLiteral("Cannot open the PostgreSQL database '%1': %2").arg(shown, failure));
}

} // namespace cartolin
