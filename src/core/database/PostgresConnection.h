#pragma once

#include "core/database/ServerWatch.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The password file libpq reads when PGPASSFILE names none, written as its users know it.
#ifdef _WIN32
#define CARTOLIN_PGPASS_FILE "%APPDATA%\\postgresql\\pgpass.conf"
#else
#define CARTOLIN_PGPASS_FILE "~/.pgpass"
#endif

namespace cartolin {

class Database;

// The parts of a postgresql:// (or postgres://) URI:
//   postgresql://[user[:password]@][host][:port][/dbname][?key=value&...]
// with percent-escapes decoded. The keys are libpq's connection parameters (sslmode,
// connect_timeout, ...); a "password" key is taken as the password, and "answer_timeout" sets how
// many seconds a request may wait for the server's answer (see ServerWatch).
struct PostgresUri {
    QString user;
    QString password; // empty: libpq finds it (PGPASSWORD, the password file) or asks for none
    QString host;     // empty: libpq's default (the local socket)
    int port = -1;    // -1: libpq's default
    QString databaseName;
    QList<std::pair<QString, QString>> options;
    int answerTimeoutSeconds = defaultAnswerTimeoutSeconds;
    // Keys and values that follow a password written raw, and so may be part of it: never shown.
    QStringList secretTexts;
};

// Fails with an Error that shows the URI as redactUri() does.
PostgresUri parsePostgresUri(const QString& uri);

// The URI as it may be shown: postgresql://user@host:port/dbname, made from its parts, so that no
// part of a password shows however it is written. A URI that cannot be read shows its user at
// most. Any text that is not a postgresql:// URI comes back as it is.
QString redactUri(const QString& uri);

// True when a postgresql:// URI carries a password (in its user part or a password= parameter),
// well-formed or not.
bool uriHoldsPassword(const QString& uri);

// The libpq connection parameters a connection is opened with: the URI's own, then a connect
// timeout, TCP keepalives and a limit on unacknowledged data for those it does not set.
QStringList connectionOptions(const PostgresUri& parts);

// Opens the PostgreSQL database that uri names and hands the connection to database (kind
// PostgreSQL, writable, shown by its redacted URI), its requests under a deadline. The password
// is never kept once the connection is open. Fails with an Error that names the redacted URI and
// the reason.
void connectPostgres(Database& database, const QString& uri);

} // namespace cartolin
