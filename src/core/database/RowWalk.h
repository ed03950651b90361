#pragma once

#include <QByteArrayView>
#include <QLatin1String>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace cartolin {

class Database;
class ServerWatch;

// A walk over the rows of one statement, forward only: nothing of a row is kept once the next is
// read, on any backend. On SQLite the rows are read through SQLite's own interface, on the
// connection and inside whatever transaction it holds: for a walk over a million rows, Qt's
// per-value interface costs more than the reading itself. Values come as Qt's drivers give them
// (whole numbers as qlonglong, reals as double, texts as QString, Null as a null QVariant), so the
// code reading them is the same for every backend.
class RowWalk {
  public:
    // Runs text with values bound in order. Throws Error naming the purpose when it cannot.
    RowWalk(Database& db, const QString& text, const QVariantList& values, const QString& purpose);
    ~RowWalk();
    RowWalk(const RowWalk&) = delete;
    RowWalk& operator=(const RowWalk&) = delete;

    // Moves to the next row; false after the last. Throws Error when a row cannot be read.
    bool next();
    // Position of a named column (any letter case); -1 when there is none.
    int indexOf(QLatin1String name) const;
    QVariant value(int column) const;
    // A text value as it stands in the row, valid until the next row; nothing when the value is
    // not a text or the walk goes through Qt (then value() gives it).
    std::optional<QStringView> text(int column) const;
    // A text value of ASCII characters only, as the file holds it, valid until the next row or
    // the next read of the column; nothing for any other value, or when the walk goes through Qt.
    std::optional<QByteArrayView> asciiText(int column) const;
    // A value held as a whole number; nothing for any other value, or when the walk goes through Qt.
    std::optional<qint64> wholeNumber(int column) const;
    // A value held as a real number; nothing for any other value, or when the walk goes through Qt.
    std::optional<double> realNumber(int column) const;
    bool isNull(int column) const;

  private:
    bool nextThroughQt();
    bool prepareOnSqlite(Database& db, const QString& text, const QVariantList& values);
    [[noreturn]] void fail(const char* driverText) const;

    QString purpose_;
    Database* db_;
    std::weak_ptr<ServerWatch> watch_;
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    std::optional<QSqlQuery> query_;
};

} // namespace cartolin
