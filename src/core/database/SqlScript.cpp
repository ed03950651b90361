/*
 * Turns a schema script into statements and runs them. splitSqlScript cuts the text at unquoted
 * semicolons and drops "--" comments; runSqlScript then removes the script's own BEGIN and COMMIT
 * lines and runs the rest inside one transaction of its own.
 */
#include "core/database/SqlScript.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"

#include <QSqlQuery>

namespace cartolin {

QStringList splitSqlScript(const QString& script)
{
    QStringList statements;
    QString current;
    bool inQuote = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        // A "--" outside quotes skips to the end of its line. A newline takes its place, so the
        // lines before and after the comment stay apart.
        if (!inQuote && c == u'-' && i + 1 < script.size() && script.at(i + 1) == u'-') {
            while (i < script.size() && script.at(i) != u'\n')
                ++i;
            current += u'\n';
            continue;
        }
        if (c == u'\'')
            inQuote = !inQuote; // a doubled quote toggles twice and stays inside
        if (c == u';' && !inQuote) {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

void runSqlScript(Database& database, const QString& script, const QString& purpose)
{
    QStringList statements = splitSqlScript(script);
    // The script's own transaction lines are replaced by ours.
    statements.removeIf([](const QString& s) {
        const QString upper = s.toUpper();
        return upper == QLatin1String("BEGIN TRANSACTION") || upper == QLatin1String("BEGIN") ||
               upper == QLatin1String("COMMIT");
    });
    // Any failing statement throws, and the rollback then undoes every statement run before it.
    database.beginTransaction();
    try {
        for (const QString& text : statements) {
            QSqlQuery query(database.handle());
            if (!query.exec(text))
                throwStatementError(purpose, query);
        }
        database.commit();
    } catch (...) {
        database.rollback();
        throw;
    }
}

} // namespace cartolin
