/*
 * Copies an Access file, read through the mdbtools library, into an in-memory SQLite database that
 * then stands as the file's read-only working copy. readAccessWorkingCopy checks the file, opens
 * it and its catalogue, makes the SQLite connection and hands it to the Database before creating
 * the schema. fillWorkingCopy then plans every table that table::all() names, matching Access
 * columns to schema columns without regard to case and adding unknown ones. copyTable streams each
 * table's rows through TableReader into a prepared INSERT, all in one transaction. A
 * LibraryWarnings object gathers what the reader prints, and a warning at any check refuses the
 * file; the Database is closed on any failure.
 */
#include "core/database/AccessCopy.h"

#include "core/basics/Error.h"
#include "core/database/AccessValues.h"
#include "core/database/Database.h"
#include "core/database/LibraryWarnings.h"
#include "core/database/Schema.h"
#include "core/database/SchemaSetup.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>
#include <memory>
#include <vector>

// mdbtools.h includes glib inside extern "C", which glib's C++ parts do not survive: glib first.
#include <glib.h>
#include <mdbtools.h>

namespace cartolin {

namespace {

// ---- libmdb handles ----

struct HandleCloser {
    // Lets AccessHandle close the libmdb handle on every way out of readAccessWorkingCopy, thrown
    // errors included.
    void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
using AccessHandle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableCloser {
    // Frees a table definition when its TablePlan goes, so the definitions live until every table
    // has been copied.
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using AccessTable = std::unique_ptr<MdbTableDef, TableCloser>;

struct GFreer {
    void operator()(char* text) const { g_free(text); }
};
// Takes ownership of a string allocated by glib and frees it with g_free; a null pointer, as from
// a failed conversion, gives an empty QString.
QString takeGString(char* text)
{
    const std::unique_ptr<char, GFreer> owned(text);
    return owned ? QString::fromUtf8(owned.get()) : QString();
}

QString nextConnectionName()
{
    // The counter is atomic, so each working copy gets its own Qt connection name even when copies
    // are opened one after another or from several threads.
    static QAtomicInt counter;
    return QStringLiteral("cartolin-access-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString quoted(const QString& identifier)
{
    // Doubles every double quote inside the name, so a"b becomes "a""b" and a table or column name
    // from the file cannot end the identifier early.
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool hasAccessHeader(const QString& path)
{
    // Reads at most 32 bytes; a file that cannot be opened counts as not an Access file, and so
    // does a file too short to hold a signature.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(32);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

// ---- reading values ----

// What a damaged file gives instead of a row: the copy stops rather than guess.
[[noreturn]] void throwDamaged(const QString& path, const QString& table)
{
    throw Error(
        QStringLiteral("Cannot read the Access database '%1': a row of the table %2 is damaged.").arg(path, table));
}

// What the Access reader printed about the damage it met, in a form that fits in a message.
QString reportOf(const QString& said)
{
    // Keeps only the first line and cuts a leading "warning:" of 8 characters. For example,
    // "WARNING: bad page\nmore" gives " (the Access reader reports: bad page)". Empty input gives
    // an empty string, so callers can append the result unconditionally.
    QString first = said.section(QLatin1Char('\n'), 0, 0);
    if (first.startsWith(QLatin1String("warning:"), Qt::CaseInsensitive))
        first = first.mid(8).trimmed();
    return first.isEmpty() ? QString() : QStringLiteral(" (the Access reader reports: %1)").arg(first);
}

// One column of an Access table and how its values are kept.
struct ColumnPlan {
    MdbColumn* column = nullptr;
    QString name; // as the working copy names it
    access::DateForm dateForm = access::DateForm::Any;
};

// Reads rows out of the handle's page buffer rather than out of bound texts, so nulls and binary
// values survive. value() reads the current row, so it only has meaning after next() has returned
// true.
class TableReader {
  public:
    TableReader(MdbHandle* mdb, MdbTableDef* table, const QString& path, const QString& tableName)
        : mdb_(mdb), table_(table), path_(path), tableName_(tableName), jet3_(IS_JET3(mdb)),
          fields_(table->num_cols > 0 ? table->num_cols : 1)
    {
        // Jet 3 text is decoded as windows-1252. If that decoder is not valid, text() falls back
        // to Latin-1.
        if (jet3_)
            legacyText_ = QStringDecoder("windows-1252");
    }

    // Moves to the next row; false at the end of the table.
    bool next()
    {
        if (!mdb_fetch_row(table_))
            return false;
        // mdb_fetch_row leaves the row's page in pg_buf and counts past the row: crack it again
        // to learn its null flags, which the bound texts do not tell from an empty text.
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(mdb_, static_cast<int>(table_->cur_row) - 1, &start, &size) != 0)
            throwDamaged(path_, tableName_);
        // Keeps the low 13 bits as the row's offset within the page and drops any higher bits that
        // mdb_find_row returns.
        start &= 0x1fff;
        // count_ is the number of fields cracked for this row; a negative count means that the row
        // could not be split into fields.
        count_ = mdb_crack_row(table_, start, size, fields_.data());
        if (count_ < 0)
            throwDamaged(path_, tableName_);
        return true;
    }

    // The value of column position (as in table->columns) of the current row.
    QVariant value(const ColumnPlan& plan, unsigned position) const
    {
        // field is null when no cracked field has this column's number, which value() treats as
        // Null for every type but Yes/No.
        const MdbField* field = fieldOf(position);
        const int type = plan.column->col_type;
        if (type == MDB_BOOL) // a Yes/No value is its null flag
            return QVariant(field && !field->is_null ? 1 : 0);
        if (!field || field->is_null)
            return QVariant();
        const int start = field->start;
        const int size = field->siz;
        // Bounds the field against one page, so a damaged offset cannot make the reads below run
        // past pg_buf. For example, with a 4096-byte page, a start of 4090 and a size of 8 are
        // refused.
        if (start < 0 || size < 0 || start + size > static_cast<int>(mdb_->fmt->pg_size))
            throwDamaged(path_, tableName_);
        const uchar* data = mdb_->pg_buf + start;
        // Refuses a field shorter than the fixed width its type reads, such as an Integer with
        // only one byte.
        auto need = [&](int bytes) {
            if (size < bytes)
                throwDamaged(path_, tableName_);
        };

        switch (type) {
        case MDB_BYTE:
            need(1);
            return QVariant(static_cast<int>(data[0]));
        case MDB_INT:
            need(2);
            // A 16-bit little-endian value, sign-extended to int, so 0xFFFF reads as -1.
            return QVariant(static_cast<int>(qFromLittleEndian<qint16>(data)));
        case MDB_LONGINT:
        case MDB_COMPLEX:
            need(4);
            return QVariant(static_cast<int>(qFromLittleEndian<qint32>(data)));
        case MDB_FLOAT: {
            need(4);
            // The 4 bytes are taken as an IEEE single and then widened through
            // access::singleAsDouble.
            const quint32 bits = qFromLittleEndian<quint32>(data);
            float single = 0;
            std::memcpy(&single, &bits, sizeof single);
            return QVariant(access::singleAsDouble(single));
        }
        case MDB_DOUBLE:
            need(8);
            return QVariant(doubleAt(data));
        case MDB_DATETIME: {
            need(8);
            const double stored = doubleAt(data);
            const std::optional<QString> text = access::dateTimeText(stored, plan.dateForm);
            // A value beyond what Access holds is kept as its number rather than lost.
            return text ? QVariant(*text) : QVariant(stored);
        }
        case MDB_MONEY:
            need(8);
            // Currency is a little-endian 64-bit count of ten-thousandths, so a stored 123450
            // gives 12.345.
            return QVariant(static_cast<double>(qFromLittleEndian<qint64>(data)) / 10000.0);
        case MDB_NUMERIC: {
            // libmdb writes the decimal as text using the column's scale and precision; text that
            // does not parse as a double is kept as text.
            const QString text =
                takeGString(mdb_numeric_to_string(mdb_, start, plan.column->col_scale, plan.column->col_prec));
            bool ok = false;
            const double number = text.toDouble(&ok);
            return ok ? QVariant(number) : QVariant(text);
        }
        case MDB_TEXT:
            return QVariant(text(QByteArray(reinterpret_cast<const char*>(data), size)));
        case MDB_MEMO:
            return QVariant(text(longValue(start, size)));
        case MDB_OLE:
            // OLE values stay as raw bytes, and Memo values are decoded like Text once their
            // pieces are joined.
            return QVariant(longValue(start, size));
        case MDB_REPID:
            need(16);
            // The 16-byte replication ID is turned into libmdb's text form of a UUID.
            return QVariant(takeGString(mdb_uuid_to_string(mdb_->pg_buf, start)));
        default:
            // Any type not named above, MDB_BINARY among them, keeps its raw bytes.
            return QVariant(QByteArray(reinterpret_cast<const char*>(data), size));
        }
    }

  private:
    const MdbField* fieldOf(unsigned position) const
    {
        // A linear search of the cracked fields by column number, bounded both by count_ and by
        // the size of the buffer.
        for (int i = 0; i < count_ && i < static_cast<int>(fields_.size()); ++i)
            if (fields_[static_cast<size_t>(i)].colnum == static_cast<int>(position))
                return &fields_[static_cast<size_t>(i)];
        return nullptr; // a column added after the row was written: Null
    }

    static double doubleAt(const uchar* data)
    {
        const quint64 bits = qFromLittleEndian<quint64>(data);
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return number;
    }

    QString text(const QByteArray& bytes) const
    {
        // Jet 4 text goes through access::jet4Text, and older files through the decoder or
        // Latin-1.
        if (!jet3_)
            return access::jet4Text(bytes);
        if (legacyText_.isValid())
            return legacyText_.decode(bytes);
        return QString::fromLatin1(bytes);
    }

    // A Memo or OLE value: inline in the row, or on one or more pages of its own.
    QByteArray longValue(int start, int size) const
    {
        // A value too short to hold its header gives an empty value rather than an error.
        if (size < MDB_MEMO_OVERHEAD)
            return {};
        const uchar* head = mdb_->pg_buf + start;
        // The low 30 bits of the header's first word hold the value's length, and the top two bits
        // say where the bytes are kept.
        const quint32 flags = qFromLittleEndian<quint32>(head);
        const qsizetype length = static_cast<qsizetype>(flags & 0x3fffffffU);
        // Top bit set: the value follows the header inside the row itself and takes the rest of
        // the field.
        if (flags & 0x80000000U)
            return QByteArray(reinterpret_cast<const char*>(head + MDB_MEMO_OVERHEAD), size - MDB_MEMO_OVERHEAD);

        quint32 pageRow = qFromLittleEndian<quint32>(head + 4);
        // Bit 30 set: the whole value sits in one page row, whose address follows the flags, and
        // is cut to the length.
        if (flags & 0x40000000U) {
            const QByteArray chunk = pageRowBytes(pageRow);
            return chunk.left(length);
        }
        if ((flags & 0xc0000000U) != 0)
            throwDamaged(path_, tableName_);
        QByteArray value;
        // Each page holds the next page's address, then a piece of the value.
        for (int pages = 0; pageRow != 0 && value.size() < length; ++pages) {
            // The loop ends at a zero next address or once length bytes are gathered; more than a
            // million pages counts as damage, which stops a chain that points back into itself.
            if (pages > 1000000)
                throwDamaged(path_, tableName_);
            const QByteArray chunk = pageRowBytes(pageRow);
            if (chunk.size() < 4)
                throwDamaged(path_, tableName_);
            pageRow = qFromLittleEndian<quint32>(chunk.constData());
            value.append(chunk.constData() + 4, chunk.size() - 4);
        }
        // The last page may carry bytes past the length, so the result is cut to it.
        return value.left(length);
    }

    QByteArray pageRowBytes(quint32 pageRow) const
    {
        void* buffer = nullptr;
        int offset = 0;
        size_t length = 0;
        // Refuses a row that libmdb cannot find, or one whose offset plus length runs past a
        // single page.
        if (mdb_find_pg_row(mdb_, static_cast<int>(pageRow), &buffer, &offset, &length) != 0 || !buffer || offset < 0 ||
            static_cast<size_t>(offset) + length > static_cast<size_t>(mdb_->fmt->pg_size))
            throwDamaged(path_, tableName_);
        return QByteArray(static_cast<const char*>(buffer) + offset, static_cast<qsizetype>(length));
    }

    MdbHandle* mdb_;
    MdbTableDef* table_;
    QString path_;
    QString tableName_;
    bool jet3_;
    // mutable because decode() changes the decoder's state while text() and value() are const.
    mutable QStringDecoder legacyText_;
    // One slot per column, with at least one slot, filled by mdb_crack_row for the current row;
    // only the first count_ are valid.
    std::vector<MdbField> fields_;
    int count_ = 0;
};

// ---- the working copy's layout ----

// The SQLite type of a column the schema does not name.
QString sqliteTypeOf(int accessType)
{
    // Bool is INTEGER because value() gives 0 or 1 for it. Money and Numeric are REAL because
    // value() gives them as doubles when it can.
    switch (accessType) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return QStringLiteral("INTEGER");
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_MONEY:
    case MDB_NUMERIC:
        return QStringLiteral("REAL");
    case MDB_DATETIME:
        return QStringLiteral("DATETIME");
    case MDB_OLE:
    case MDB_BINARY:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

access::DateForm dateFormOf(const QString& declaredType)
{
    // Case and surrounding blanks do not matter: " timestamp" gives DateTime, while "TEXT" or an
    // empty type gives Any.
    const QString type = declaredType.trimmed().toUpper();
    if (type == QLatin1String("DATE"))
        return access::DateForm::Date;
    if (type == QLatin1String("TIME"))
        return access::DateForm::Time;
    if (type == QLatin1String("DATETIME") || type == QLatin1String("TIMESTAMP"))
        return access::DateForm::DateTime;
    return access::DateForm::Any;
}

struct SchemaColumn {
    QString name;
    QString type;
};

QList<SchemaColumn> schemaColumns(Database& copy, const QString& table)
{
    QSqlQuery query(copy.handle());
    // Each row of table_info describes one column, with its name in field 1 and its declared type
    // in field 2.
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        throwStatementError(QStringLiteral("reading the layout of the working copy"), query);
    QList<SchemaColumn> columns;
    while (query.next())
        columns.append({query.value(1).toString(), query.value(2).toString()});
    return columns;
}

struct TablePlan {
    QString name; // as Schema.h names it
    // Owns the table definition, so the column pointers in columns stay valid from planning until
    // copying.
    AccessTable table;
    std::vector<ColumnPlan> columns;
};

// The catalogue entry of a table, found as Access finds names: without regard to case.
MdbCatalogEntry* findEntry(MdbHandle* mdb, const QString& name, bool* linked)
{
    *linked = false;
    // Scans every catalogue entry. A matching table is returned at once. A matching linked table
    // only sets *linked, and the scan goes on, so a real table of the same name found later still
    // wins.
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (entry->object_type == MDB_TABLE)
            return entry;
        if (entry->object_type == MDB_LINKED_TABLE)
            *linked = true;
    }
    return nullptr;
}

// Copies every row of a table. The reader skips what it cannot read with no more than a warning
// on the error stream, so the rows read are held against the count the table definition keeps,
// and any warning met on the way refuses the file.
void copyTable(Database& copy, MdbHandle* mdb, TablePlan& plan, const QString& path, int& done, int total,
               const std::function<void(int, int)>& progress, LibraryWarnings& warnings)
{
    // One placeholder per planned column: columns A and B of table T give INSERT INTO "T" ("A",
    // "B") VALUES (?, ?).
    QStringList names;
    QStringList marks;
    for (const ColumnPlan& column : plan.columns) {
        names << quoted(column.name);
        marks << QStringLiteral("?");
    }
    const QString purpose = QStringLiteral("copying the table %1 of '%2'").arg(plan.name, path);
    QSqlQuery insert(copy.handle());
    if (!insert.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoted(plan.name), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throwStatementError(purpose, insert);

    // Columns are found by their position in the table definition, which the cracked fields name.
    std::vector<unsigned> positions;
    // Matched by pointer, and each planned column came from this same array, so positions[i] is
    // the index of plan.columns[i] with exactly one entry per column.
    for (const ColumnPlan& column : plan.columns)
        for (unsigned i = 0; i < plan.table->num_cols; ++i)
            if (g_ptr_array_index(plan.table->columns, i) == column.column)
                positions.push_back(i);

    TableReader reader(mdb, plan.table.get(), path, plan.name);
    // Starts the read at the table's first row.
    mdb_rewind_table(plan.table.get());
    qint64 rows = 0;
    while (reader.next()) {
        for (size_t i = 0; i < plan.columns.size(); ++i)
            insert.bindValue(static_cast<int>(i), reader.value(plan.columns[i], positions[i]));
        if (!insert.exec())
            throwStatementError(purpose, insert);
        ++rows;
        ++done;
        // Reports every 256 rows and caps done at total, since rows can exceed the counts summed
        // in fillWorkingCopy. Warnings are paused while the callback runs, so anything it prints
        // does not count against the file.
        if (progress && done % 256 == 0) {
            const LibraryWarnings::Pause paused(warnings);
            progress(done < total ? done : total, total);
        }
    }

    // The warnings met while reading this table's rows are taken once all of them are read.
    const QString said = warnings.take();
    const qint64 counted = plan.table->num_rows;
    // For example, a definition that counts 100 rows with 97 read reports that 3 of the 100 rows
    // could not be read.
    if (rows < counted)
        throw Error(QStringLiteral("Cannot read the Access database '%1': %2 of the %3 rows of the table %4 could not "
                                   "be read%5.")
                        .arg(path)
                        .arg(counted - rows)
                        .arg(counted)
                        .arg(plan.name, reportOf(said)));
    if (rows > counted)
        throw Error(QStringLiteral("Cannot read the Access database '%1': the table %2 gave %3 rows where its "
                                   "definition counts %4%5.")
                        .arg(path, plan.name)
                        .arg(rows)
                        .arg(counted)
                        .arg(reportOf(said)));
    // Even when the counts agree, any warning refuses the table.
    if (!said.isEmpty())
        throw Error(QStringLiteral("Cannot read the Access database '%1': the table %2 is damaged%3.")
                        .arg(path, plan.name, reportOf(said)));
}

void fillWorkingCopy(Database& copy, MdbHandle* mdb, const QString& path, const std::function<void(int, int)>& progress,
                     LibraryWarnings& warnings)
{
    // Every table is planned and checked before any row is copied, so a missing table or column is
    // reported before the transaction starts.
    std::vector<TablePlan> plans;
    qint64 rows = 0;
    for (const QString& name : table::all()) {
        bool linked = false;
        MdbCatalogEntry* entry = findEntry(mdb, name, &linked);
        // Only a linked entry carries the name, so the rows live in another file.
        if (!entry && linked)
            throw Error(QStringLiteral("'%1' only links the table %2 from another Access file: open the file that "
                                       "holds the data.")
                            .arg(path, name));
        if (!entry)
            throw Error(QStringLiteral("'%1' is not a Brinestore database: it has no table %2.").arg(path, name));
        AccessTable table(mdb_read_table(entry));
        if (!table || !mdb_read_columns(table.get()))
            throw Error(QStringLiteral("Cannot read the table %1 of the Access database '%2'%3.")
                            .arg(name, path, reportOf(warnings.take())));
        // Warnings printed while the definition was read refuse the file even when the read itself
        // succeeded.
        if (const QString said = warnings.take(); !said.isEmpty())
            throw Error(QStringLiteral("Cannot read the Access database '%1': the definition of the table %2 is "
                                       "damaged%3.")
                            .arg(path, name, reportOf(said)));

        TablePlan plan{name, std::move(table), {}};
        const QList<SchemaColumn> schema = schemaColumns(copy, name);
        for (unsigned i = 0; i < plan.table->num_cols; ++i) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(plan.table->columns, i));
            ColumnPlan columnPlan{column, QString::fromUtf8(column->name), access::DateForm::Any};
            const auto known = std::find_if(schema.begin(), schema.end(), [&](const SchemaColumn& c) {
                return c.name.compare(columnPlan.name, Qt::CaseInsensitive) == 0;
            });
            // A match takes the schema's spelling, so the INSERT names the column as the copy
            // does, and its declared type decides how dates become text.
            if (known != schema.end()) {
                columnPlan.name = known->name;
                columnPlan.dateForm = dateFormOf(known->type);
            } else {
                // A column the program does not name: kept, since queries fetch every column.
                QSqlQuery add(copy.handle());
                if (!add.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                  .arg(quoted(name), quoted(columnPlan.name), sqliteTypeOf(column->col_type))))
                    throwStatementError(QStringLiteral("copying the table %1 of '%2'").arg(name, path), add);
            }
            plan.columns.push_back(columnPlan);
        }
        // Every schema column needs a counterpart in the Access table, compared without regard to
        // case.
        for (const SchemaColumn& needed : schema) {
            const bool present = std::any_of(plan.columns.begin(), plan.columns.end(), [&](const ColumnPlan& c) {
                return c.name.compare(needed.name, Qt::CaseInsensitive) == 0;
            });
            if (!present)
                throw Error(QStringLiteral("'%1' is not a Brinestore database: its table %2 has no column %3.")
                                .arg(path, name, needed.name));
        }
        // Summed from the definitions' counts as the progress total, which copyTable checks each
        // table against.
        rows += plan.table->num_rows;
        plans.push_back(std::move(plan));
    }

    // Capped so that the progress callback's int cannot overflow on a very large file.
    const int total = static_cast<int>(std::min<qint64>(rows, std::numeric_limits<int>::max()));
    int done = 0;
    if (progress) {
        const LibraryWarnings::Pause paused(warnings);
        progress(0, total);
    }
    // One transaction for all tables: a failure anywhere rolls back every table copied so far and
    // rethrows, and readAccessWorkingCopy then closes the copy.
    copy.beginTransaction();
    try {
        for (TablePlan& plan : plans)
            copyTable(copy, mdb, plan, path, done, total, progress, warnings);
        copy.commit();
    } catch (...) {
        copy.rollback();
        throw;
    }
    if (progress) {
        const LibraryWarnings::Pause paused(warnings);
        progress(total, total);
    }
}

} // namespace

void readAccessWorkingCopy(Database& database, const QString& path, const std::function<void(int, int)>& progress)
{
    const QFileInfo info(path);
    // An empty path, a missing file and a directory all count as no such file.
    if (path.isEmpty() || !info.isFile())
        throw Error(QStringLiteral("Cannot open the database '%1': no such file.").arg(path));
    if (!hasAccessHeader(path))
        throw Error(QStringLiteral("Cannot open the database '%1': it is not an Access database.").arg(path));

    LibraryWarnings warnings; // before the handle, so that it outlives it
    // QFile::encodeName gives the path in the file system's 8-bit encoding for the C library.
    AccessHandle mdb(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb)
        throw Error(QStringLiteral("Cannot open the Access database '%1': the file cannot be read%2.")
                        .arg(path, reportOf(warnings.take())));
    // Reads catalogue entries of any type, which lets findEntry see linked tables as well as local
    // ones.
    if (!mdb_read_catalog(mdb.get(), MDB_ANY))
        throw Error(QStringLiteral("Cannot open the Access database '%1': its list of tables cannot be read%2.")
                        .arg(path, reportOf(warnings.take())));
    if (const QString said = warnings.take(); !said.isEmpty())
        throw Error(QStringLiteral("Cannot open the Access database '%1': its list of tables is damaged%2.")
                        .arg(path, reportOf(said)));

    // Whatever the Database held before is closed first, so any failure from here on leaves it
    // closed.
    database.close();
    QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nextConnectionName());
    // An in-memory SQLite database: the copy lasts only as long as its connection.
    handle.setDatabaseName(QStringLiteral(":memory:"));
    if (!handle.open()) {
        const QString reason = handle.lastError().text();
        const QString name = handle.connectionName();
        // The last handle to the connection is dropped before removeDatabase, so that the
        // connection is no longer in use when it is removed.
        handle = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw Error(QStringLiteral("Cannot open the Access database '%1': no working copy can be made (%2).")
                        .arg(path, reason));
    }
    // Built as an SQLite database, then handed over as the Access file's read-only copy.
    database.adopt(handle, Database::Kind::SQLite, false, path);
    handle = QSqlDatabase(); // database alone holds the connection, so that closing it removes it
    try {
        createSchema(database);
        fillWorkingCopy(database, mdb.get(), path, progress, warnings);
        // The same handle is adopted again with kind Access only after every table is filled, so
        // an incomplete copy does not stand as an Access database.
        database.adopt(database.handle(), Database::Kind::Access, true, path);
    } catch (...) {
        // Closing drops the in-memory copy along with its connection.
        database.close();
        throw;
    }
}

} // namespace cartolin
