#include "core/database/PostgresConnection.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <memory>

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
    const qsizetype equals = pair.indexOf(QLatin1Char('='));
    const QString key = decoded(equals < 0 ? pair : pair.left(equals)).trimmed();
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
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
// is cleaned of it all the same, should a server echo what it was sent, and of the parameters
// that may be part of it (libpq names an option it does not know).
QString cleanReason(QString reason, const PostgresUri& parts)
{
    if (!parts.password.isEmpty())
        reason.replace(parts.password, QStringLiteral("***"));
    for (const QString& text : parts.secretTexts)
        if (text.size() >= 2)
            reason.replace(text, QStringLiteral("***"));
    reason = reason.simplified();
    return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

// Dates in the form the driver reads, and doubles with every digit, whatever the server's or the
// role's defaults are. A session left idle inside a transaction for ten minutes is ended by the
// server, so that a client that stopped there does not hold its locks for ever. (No
// statement_timeout: a walk over many rows is one statement that lasts as long as the run reads
// it; a request that goes unanswered is the watch's to end.) Returns why the session could not be
// set, or nothing.
QString setSession(QSqlDatabase& db, ServerWatch& watch)
{
    for (const QString& statement :
         {QStringLiteral("SET DateStyle TO ISO, YMD"), QStringLiteral("SET extra_float_digits TO 3"),
          QStringLiteral("SET idle_in_transaction_session_timeout TO '10min'")}) {
        QSqlQuery query(db);
        if (!watch.await([&] { return query.exec(statement); }))
            return query.lastError().text();
    }
    return {};
}

struct TextSpan {
    qsizetype start; // first character
    qsizetype end;   // one past the last
};

bool isPostgresUriText(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// The stretches of a URI's text that may hold a password, found on the raw text so that a
// malformed URI is covered as well as a well-formed one.
QList<TextSpan> passwordSpans(const QString& uri)
{
    QList<TextSpan> spans;
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return spans;
    const qsizetype start = scheme + 3;
    // The user part: "user:password@". The user name ends at the first ':'; the password is
    // taken to run to the last '@' of the text, so that one holding an unescaped '@', '/' or '?'
    // is covered whole. (A well-formed URI has no '@' after its '?': the parser insists on it.)
    const qsizetype lastAt = uri.lastIndexOf(QLatin1Char('@'));
    const qsizetype firstAt = uri.indexOf(QLatin1Char('@'), start);
    const qsizetype colon = uri.indexOf(QLatin1Char(':'), start);
    if (firstAt >= start && colon >= start && colon < firstAt)
        spans.append({colon, lastAt});
    // From the first "password=" pair, wherever a '?' or '&' starts one, its key read as libpq
    // reads it (percent-escapes decoded, any case), to the end: a password written raw may hold
    // '?', '&' or '=' itself, so what follows may be part of it.
    qsizetype pairStart = -1;
    for (qsizetype i = start; i <= uri.size(); ++i) {
        const bool separator = i == uri.size() || uri.at(i) == QLatin1Char('?') || uri.at(i) == QLatin1Char('&');
        if (!separator)
            continue;
        if (pairStart >= 0 && isPasswordKey(uri.mid(pairStart + 1, i - pairStart - 1))) {
            spans.append({pairStart + 1, uri.size()});
            break;
        }
        pairStart = i < uri.size() ? i : -1;
    }
    return spans;
}

bool overlapsPassword(const QList<TextSpan>& spans, qsizetype from, qsizetype to)
{
    for (const TextSpan& span : spans)
        if (from < span.end && span.start < to)
            return true;
    return false;
}

// Why a URI cannot be read, before it is put in a message.
struct Refusal {
    QString why;
};

PostgresUri readParts(const QString& uri);

// A URI as messages show it, made from its parts: user, server, port and database, nothing else.
QString shownUri(const PostgresUri& parts)
{
    QString shown = QStringLiteral("postgresql://");
    if (!parts.user.isEmpty())
        shown += parts.user + QLatin1Char('@');
    shown += parts.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + parts.host + QLatin1Char(']') : parts.host;
    if (parts.port > 0)
        shown += QLatin1Char(':') + QString::number(parts.port);
    if (!parts.databaseName.isEmpty())
        shown += QLatin1Char('/') + parts.databaseName;
    return shown;
}

// A URI that cannot be read shows only its user, when the user name is plainly the text before
// the first ':' or '@': where the rest begins and ends cannot be told for sure.
QString shownUnreadableUri(const QString& uri)
{
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    QString shown = QStringLiteral("postgresql://");
    if (scheme < 0)
        return shown + QStringLiteral("...");
    const qsizetype start = scheme + 3;
    static const QRegularExpression userEnd(QStringLiteral("[:@/?&#]"));
    const qsizetype end = uri.indexOf(userEnd, start);
    if (end > start && (uri.at(end) == QLatin1Char(':') || uri.at(end) == QLatin1Char('@')) &&
        uri.indexOf(QLatin1Char('@'), end) >= 0)
        shown += decoded(uri.mid(start, end - start)) + QLatin1Char('@');
    return shown + QStringLiteral("...");
}

} // namespace

QString redactUri(const QString& uri)
{
    if (!isPostgresUriText(uri))
        return uri;
    try {
        return shownUri(readParts(uri));
    } catch (const Refusal&) {
        return shownUnreadableUri(uri);
    }
}

bool uriHoldsPassword(const QString& uri)
{
    return isPostgresUriText(uri) && !passwordSpans(uri).isEmpty();
}

namespace {

PostgresUri readParts(const QString& uri)
{
    const QList<TextSpan> secret = passwordSpans(uri);
    auto refuse = [](const QString& why) { return Refusal{why}; };
    // A piece of the URI quoted in a message, unless it may be part of the password.
    const auto quote = [&](qsizetype from, qsizetype size) {
        return overlapsPassword(secret, from, from + size)
                   ? QStringLiteral("(part of the password)")
                   : QLatin1Char('\'') + uri.mid(from, size) + QLatin1Char('\'');
    };
    if (!uri.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) &&
        !uri.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        throw refuse(QStringLiteral("the URI must begin with postgresql://"));

    const UriLayout layout = layoutOf(uri);
    // Where the user part ends must be plain: an '@' after the '?' could as well end a password
    // that holds an unescaped '?'.
    if (layout.query >= 0 && uri.indexOf(QLatin1Char('@'), layout.query) >= 0)
        throw refuse(QStringLiteral("an '@' or '?' in a password or a parameter must be written as %40 or %3F"));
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
    qsizetype portAt = -1;
    if (hostPort.startsWith(QLatin1Char('['))) { // [IPv6 address]
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            throw refuse(QStringLiteral("the server address lacks its closing ']'"));
        parts.host = hostPort.mid(1, close - 1);
        const QString rest = hostPort.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            throw refuse(QStringLiteral("unexpected text after the server address"));
        portText = rest.mid(1);
        portAt = hostStart + close + 2;
    } else {
        const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
        parts.host = decoded(colon < 0 ? hostPort : hostPort.left(colon));
        if (colon >= 0) {
            portText = hostPort.mid(colon + 1);
            portAt = hostStart + colon + 1;
        }
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        parts.port = portText.toInt(&ok);
        if (!ok || parts.port < 1 || parts.port > 65535)
            throw refuse(QStringLiteral("the port %1 is not a port number").arg(quote(portAt, portText.size())));
    }

    if (layout.query >= 0) {
        static const QRegularExpression keyPattern(QStringLiteral("^[A-Za-z_]+$"));
        qsizetype pairAt = layout.query + 1;
        for (const QString& pair : uri.mid(layout.query + 1).split(QLatin1Char('&'))) {
            const qsizetype at = pairAt;
            pairAt += pair.size() + 1;
            if (pair.isEmpty())
                continue;
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            const qsizetype keySize = equals < 0 ? pair.size() : equals;
            const QString key = decoded(equals < 0 ? pair : pair.left(equals));
            const QString value = equals < 0 ? QString() : decoded(pair.mid(equals + 1));
            if (key.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
                parts.password = value;
                continue;
            }
            if (overlapsPassword(secret, at, at + pair.size()))
                parts.secretTexts << key << value;
            if (!keyPattern.match(key).hasMatch())
                throw refuse(QStringLiteral("%1 is not a connection parameter").arg(quote(at, keySize)));
            // The driver turns every ";" of its options into a blank, quoted or not.
            if (value.contains(QLatin1Char(';')))
                throw refuse(QStringLiteral("the value of %1 may not contain ';'").arg(quote(at, keySize)));
            if (key == QLatin1String("answer_timeout")) {
                bool ok = false;
                parts.answerTimeoutSeconds = value.toInt(&ok);
                if (!ok || parts.answerTimeoutSeconds < 1 || parts.answerTimeoutSeconds > 86400)
                    throw refuse(QStringLiteral("answer_timeout must be a whole number of seconds from 1 to 86400"));
                continue;
            }
            parts.options.append({key, value});
        }
    }
    // A password meant as a parameter but written after a '/' or '&' instead of a '?'.
    if (parts.databaseName.contains(QLatin1String("password="), Qt::CaseInsensitive))
        throw refuse(QStringLiteral("the database name holds 'password=': parameters follow a '?'"));
    return parts;
}

} // namespace

PostgresUri parsePostgresUri(const QString& uri)
{
    try {
        return readParts(uri);
    } catch (const Refusal& refusal) {
        throw Error(
            QStringLiteral("Cannot open the PostgreSQL database '%1': %2").arg(shownUnreadableUri(uri), refusal.why));
    }
}

QStringList connectionOptions(const PostgresUri& parts)
{
    // A server that cannot be reached fails in seconds, not after the system's long connect
    // timeout; one that stops answering mid-run is found by TCP keepalives (about a minute
    // without an answer) and by the limit on unacknowledged data, so a statement fails instead of
    // waiting for ever. The URI's own values win.
    const std::pair<QLatin1String, QLatin1String> defaults[] = {
        {QLatin1String("connect_timeout"), QLatin1String("10")},
        {QLatin1String("keepalives"), QLatin1String("1")},
        {QLatin1String("keepalives_idle"), QLatin1String("30")},
        {QLatin1String("keepalives_interval"), QLatin1String("10")},
        {QLatin1String("keepalives_count"), QLatin1String("3")},
        {QLatin1String("tcp_user_timeout"), QLatin1String("60000")},
        {QLatin1String("application_name"), QLatin1String("cartolin")},
    };
    QStringList options;
    QStringList given;
    for (const auto& [key, value] : parts.options) {
        given << key.toLower();
        options << key + QLatin1Char('=') + conninfoValue(value);
    }
    for (const auto& [key, value] : defaults)
        if (!given.contains(key))
            options << key + QLatin1Char('=') + value;
    return options;
}

void connectPostgres(Database& database, const QString& uri)
{
    const QString shown = redactUri(uri);
    const PostgresUri parts = parsePostgresUri(uri);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw Error(QStringLiteral("Cannot open the PostgreSQL database '%1': PostgreSQL support (the Qt driver "
                                   "QPSQL) is not installed.")
                        .arg(shown));

    const QStringList options = connectionOptions(parts);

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
            failure = cleanReason(error.databaseText().isEmpty() ? error.text() : error.databaseText(), parts);
            if (failure.contains(QLatin1String("no password supplied")))
                failure += QStringLiteral(" (give it in PGPASSWORD, in the password file " CARTOLIN_PGPASS_FILE
                                          " or in the URI)");
        } else {
            // Qt's driver hands out libpq's connection; a driver that does not is left unwatched.
            const QVariant handle = db.driver()->handle();
            void* connection = qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0
                                   ? *static_cast<void* const*>(handle.constData())
                                   : nullptr;
            auto watch = std::make_unique<ServerWatch>(connection, parts.answerTimeoutSeconds, shown);
            QString sessionFailure;
            try {
                sessionFailure = setSession(db, *watch);
            } catch (const Error& e) {
                sessionFailure = e.message();
            }
            if (sessionFailure.isEmpty()) {
                database.adopt(db, Database::Kind::PostgreSQL, false, shown);
                if (connection)
                    database.watchServer(std::move(watch));
                return;
            }
            failure = cleanReason(sessionFailure, parts);
            watch.reset();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    throw Error(QStringLiteral("Cannot open the PostgreSQL database '%1': %2").arg(shown, failure));
}

} // namespace cartolin
