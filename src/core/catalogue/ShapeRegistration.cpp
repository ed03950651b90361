#include "core/catalogue/ShapeRegistration.h"

#include "core/basics/Error.h"
#include "core/basics/FrontEnd.h"
#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/job/ShapeJob.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <utility>

namespace cartolin {

namespace {

// The registration time as the catalogue holds it: 24-hour clock, to the second.
QString presentTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The named column of the first row; missing, when there is no row or the column is Null.
// The result is read and dropped at once, so no statement stays open across a commit.
QVariant firstRowValue(Database& db, const Statement& statement, const QString& column, const QString& missing)
{
    const Result result = db.execute(statement);
    if (result.eof())
        throw Error(missing);
    const QVariant value = result.field(column);
    if (value.isNull())
        throw Error(missing);
    return value;
}

qint64 countShapes(Database& db, const QString& name, const QVariant& systemId)
{
    return db
        .scalar(
            {QStringLiteral("SELECT COUNT(*) AS CountTotalRecords FROM Shapes WHERE NomeShape = ? AND Sistema_ID = ?"),
             {name, systemId},
             QStringLiteral("counting the shapes named '%1'").arg(name)})
        .value_or(0)
        .toLongLong();
}

// A transaction that cannot be interleaved with another registration of the same name. On SQLite
// the write lock is taken at BEGIN rather than at the first write, so two writers never deadlock.
void beginRegistration(Database& db)
{
    if (db.kind() == Database::Kind::SQLite)
        db.execute({QStringLiteral("BEGIN IMMEDIATE"), {}, QStringLiteral("starting to record a shape")});
    else
        db.beginTransaction();
}

// On PostgreSQL, other writers of the Shapes table wait until this transaction ends, so the count
// that decides between insert and replace stays true until commit. LOCK cannot be a prepared
// statement there, so it runs as plain text (it has no values).
void lockCatalogue(Database& db)
{
    if (db.kind() != Database::Kind::PostgreSQL)
        return;
    QSqlQuery lock(db.handle());
    if (!db.awaitServer([&] { return lock.exec(QStringLiteral("LOCK TABLE Shapes IN SHARE ROW EXCLUSIVE MODE")); }))
        throwStatementError(QStringLiteral("locking the shape catalogue"), lock);
}

void replaceParameterRows(Database& db, const QVariant& shapeId, const QString& name, const QStringList& parameterIDs)
{
    const QString purpose = QStringLiteral("recording the parameters of shape '%1'").arg(name);
    if (db.scalar({QStringLiteral("SELECT COUNT(*) AS CountTotalRecords2 FROM Params_Shapes WHERE (Shape_ID = ?)"),
                   {shapeId},
                   purpose})
            .value_or(0)
            .toLongLong() != 0)
        db.execute({QStringLiteral("DELETE FROM Params_Shapes WHERE (Shape_ID = ?)"), {shapeId}, purpose});
    for (const QString& parameterId : parameterIDs)
        db.execute({QStringLiteral("INSERT INTO Params_Shapes (Shape_ID, Parametro_ID) VALUES (?, ?)"),
                    {shapeId, parameterId},
                    purpose});
}

void replaceCampaignRow(Database& db, const QVariant& shapeId, const QString& name, const QVariant& campaignTypeId,
                        const QDate& day)
{
    const QString purpose = QStringLiteral("recording the campaign day of shape '%1'").arg(name);
    if (db.scalar({QStringLiteral("SELECT COUNT(*) AS CountTotalRecords3 FROM ShapesCampanhas WHERE (Shape_ID = ?)"),
                   {shapeId},
                   purpose})
            .value_or(0)
            .toLongLong() != 0)
        db.execute({QStringLiteral("DELETE FROM ShapesCampanhas WHERE (Shape_ID = ?)"), {shapeId}, purpose});
    // A bound date is stored as 'YYYY-MM-DD', the form the column's other rows hold, whatever the
    // locale of the machine that records it.
    db.execute({QStringLiteral("INSERT INTO ShapesCampanhas (Shape_ID, TipoCampanha_ID, Data) VALUES (?, ?, ?)"),
                {shapeId, campaignTypeId, day},
                purpose});
}

} // namespace

QString replaceQuestion(const QString& shapeName)
{
    return QStringLiteral(" Shape File(s) '") + shapeName +
           QStringLiteral(".shp' already exists in Database. Replace existing record?");
}

QString readOnlyCatalogueMessage(const Database& database)
{
    const QString source = database.displayName();
    return QStringLiteral("The database '%1' is an Access file read as a working copy, so shapes cannot be "
                          "recorded in it. To record shapes, convert it into a database that can be written, "
                          "for example with\n  cartolin-cli convert \"%1\" TARGET.sqlite\nand open the new file.%2")
        .arg(source, database.readOnlyNote().isEmpty() ? QString() : QStringLiteral("\n") + database.readOnlyNote());
}

namespace {

// SQLite opens a file it cannot write read-only, and says so only at the first write: the probe
// writes the value the file holds already, in a transaction that is rolled back.
QString sqliteWriteProblem(Database& db)
{
    QSqlQuery probe(db.handle());
    if (!probe.exec(QStringLiteral("PRAGMA user_version")) || !probe.next())
        return {}; // the registration reports what is wrong with its own statements
    const qint64 version = probe.value(0).toLongLong();
    probe.finish();
    if (!probe.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return {}; // busy: the registration waits for it itself
    // A pragma takes no bound value; this one is a number read from the file.
    const bool written = probe.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    const QSqlError error = probe.lastError();
    probe.exec(QStringLiteral("ROLLBACK"));
    // Only a file that cannot be written (or whose journal cannot be made beside it) is a problem
    // here; any other refusal is reported by the registration with its reason.
    constexpr int kReadOnly = 8;
    constexpr int kCannotOpen = 14;
    const int code = error.nativeErrorCode().toInt() & 0xff;
    if (written || (code != kReadOnly && code != kCannotOpen))
        return {};
    return error.databaseText().trimmed();
}

// The rights a registration uses on each catalogue table (LOCK TABLE needs UPDATE on Shapes).
QString postgresWriteProblem(Database& db)
{
    const auto value = [&db](const QString& text, const QVariantList& values) {
        return db.scalar({text, values, QStringLiteral("checking the rights to record shapes")}).value_or(QVariant());
    };
    if (value(QStringLiteral("SELECT current_setting('transaction_read_only')"), {}).toString() == QLatin1String("on"))
        return QStringLiteral("the session is read-only");
    QStringList missing;
    for (const auto& [table, rights] :
         {std::pair{QStringLiteral("Shapes"), QStringList{QStringLiteral("INSERT"), QStringLiteral("UPDATE")}},
          std::pair{QStringLiteral("Params_Shapes"), QStringList{QStringLiteral("INSERT"), QStringLiteral("DELETE")}},
          std::pair{QStringLiteral("ShapesCampanhas"),
                    QStringList{QStringLiteral("INSERT"), QStringLiteral("DELETE")}}})
        for (const QString& right : rights)
            if (!value(QStringLiteral("SELECT has_table_privilege(CAST(? AS text), CAST(? AS text))"), {table, right})
                     .toBool())
                missing << QStringLiteral("%1 on %2").arg(right, table);
    if (missing.isEmpty())
        return {};
    const QString role = value(QStringLiteral("SELECT current_user"), {}).toString();
    return QStringLiteral("the role '%1' lacks %2").arg(role, missing.join(QStringLiteral(", ")));
}

} // namespace

QString catalogueWriteProblem(Database& database)
{
    if (database.isReadOnly())
        return readOnlyCatalogueMessage(database);
    QString reason;
    try {
        if (database.kind() == Database::Kind::SQLite)
            reason = sqliteWriteProblem(database);
        else if (database.kind() == Database::Kind::PostgreSQL)
            reason = postgresWriteProblem(database);
    } catch (const Error& error) {
        reason = error.message();
    }
    if (reason.isEmpty())
        return {};
    return QStringLiteral("The database '%1' cannot be written (%2), so shapes cannot be recorded in it.")
        .arg(database.displayName(), reason);
}

namespace {

// "'A.shp'", "'A.shp' and 'B.shp'", "'A.shp', 'B.shp' and 'C.shp'".
QString inWords(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << QStringLiteral("'%1.shp'").arg(name);
    if (quoted.size() < 2)
        return quoted.value(0);
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// What a registration that failed part-way kept and what it did not, then the database's reason.
QString registrationFailure(const QStringList& recorded, const QStringList& notRecorded, const QString& reason)
{
    const auto verb = [](const QStringList& names) {
        return names.size() == 1 ? QStringLiteral("was") : QStringLiteral("were");
    };
    if (recorded.isEmpty())
        return QStringLiteral("%1 %2 not added to the database: %3")
            .arg(inWords(notRecorded), verb(notRecorded), reason);
    return QStringLiteral("%1 %2 added to the database; %3 %4 not: %5")
        .arg(inWords(recorded), verb(recorded), inWords(notRecorded), verb(notRecorded), reason);
}

// One shape of a registration and what the user said about it.
struct Entry {
    QString name;
    QStringList parameterIDs;
    QDate day;
    bool replacing = false;
    bool wanted = true;
};

void recordRows(Database& db, const Entry& entry, const QVariant& systemId, const QVariant& shapeTypeId,
                const QVariant& campaignTypeId, bool exists, bool campaign)
{
    const QString purpose = QStringLiteral("recording shape '%1'").arg(entry.name);
    if (!exists)
        db.execute({QStringLiteral("INSERT INTO Shapes (NomeShape, TipoShape_ID, Sistema_ID, DataIntroducao) "
                                   "VALUES (?, ?, ?, ?)"),
                    {entry.name, shapeTypeId, systemId, presentTimeStamp()},
                    purpose});
    db.execute({QStringLiteral("UPDATE Shapes SET DataIntroducao = ? WHERE NomeShape = ? AND Sistema_ID = ?"),
                {presentTimeStamp(), entry.name, systemId},
                purpose});
    const QVariant shapeId = firstRowValue(
        db,
        {QStringLiteral("SELECT * FROM Shapes WHERE (NomeShape = ? AND Sistema_ID = ?)"),
         {entry.name, systemId},
         purpose},
        QStringLiteral("Shape_ID"),
        QStringLiteral("Shape '%1' was written to the catalogue but cannot be read back.").arg(entry.name));

    replaceParameterRows(db, shapeId, entry.name, entry.parameterIDs);
    if (campaign)
        replaceCampaignRow(db, shapeId, entry.name, campaignTypeId, entry.day);
}

bool askReplace(FrontEnd& ui, const QString& shapeName)
{
    return ui.askYesNo(FrontEnd::Question::ReplaceInCatalogue, replaceQuestion(shapeName), applicationTitle());
}

// Records the given shapes in order, each in its own transaction: a shape is recorded whole or not
// at all, and one the database refuses keeps those recorded before it. recorded gets the name of
// each shape as its transaction commits.
void recordEachInItsTransaction(QList<Entry>& entries, Database& db, const ShapeJob& job, FrontEnd& ui,
                                QStringList& recorded)
{
    if (entries.isEmpty())
        return;
    if (!db.isOpen())
        throw Error(QStringLiteral("The database is not open: the shapes cannot be recorded."));
    if (db.isReadOnly())
        throw Error(readOnlyCatalogueMessage(db));

    const QString name = entries.first().name;
    const bool campaign = job.kind == ShapeKind::Campaign;
    const QString shapeType = catalogueName(job.kind);

    // Every look-up comes first, so a missing reference row stops before anything is written.
    const QVariant systemId =
        firstRowValue(db,
                      {QStringLiteral("SELECT Sistema_ID FROM Sistemas WHERE Sistema_Nome = ?"),
                       {job.systemName},
                       QStringLiteral("looking up the system '%1'").arg(job.systemName)},
                      QStringLiteral("Sistema_ID"),
                      QStringLiteral("Shape '%1' cannot be recorded: the system '%2' has no row in Sistemas.")
                          .arg(name, job.systemName));
    const QVariant shapeTypeId =
        firstRowValue(db,
                      {QStringLiteral("SELECT * FROM TiposShape WHERE (TipoShape = ?)"),
                       {shapeType},
                       QStringLiteral("looking up the shape type '%1'").arg(shapeType)},
                      QStringLiteral("TipoShape_ID"),
                      QStringLiteral("Shape '%1' cannot be recorded: the shape type '%2' has no row in TiposShape.")
                          .arg(name, shapeType));
    QVariant campaignTypeId;
    if (campaign)
        campaignTypeId = firstRowValue(
            db,
            {QStringLiteral("SELECT * FROM TiposCampanha WHERE (Nome = ?)"),
             {job.campaignTypeName},
             QStringLiteral("looking up the campaign type '%1'").arg(job.campaignTypeName)},
            QStringLiteral("TipoCampanha_ID"),
            QStringLiteral("Shape '%1' cannot be recorded: the campaign type '%2' has no row in TiposCampanha.")
                .arg(name, job.campaignTypeName));

    // The questions are asked outside the transactions, so no lock is held while the user decides.
    for (Entry& entry : entries) {
        entry.replacing = countShapes(db, entry.name, systemId) != 0;
        if (entry.replacing && !askReplace(ui, entry.name))
            entry.wanted = false;
    }

    for (Entry& entry : entries) {
        while (entry.wanted) {
            beginRegistration(db);
            try {
                lockCatalogue(db);
                const bool exists = countShapes(db, entry.name, systemId) != 0;
                if (exists && !entry.replacing) {
                    // Another user recorded this name since it was counted: ask as for any existing
                    // shape, then record it again from the start.
                    db.rollback();
                    entry.replacing = true;
                    entry.wanted = askReplace(ui, entry.name);
                    continue;
                }
                recordRows(db, entry, systemId, shapeTypeId, campaignTypeId, exists, campaign);
                db.commit();
                recorded << entry.name;
                break;
            } catch (...) {
                db.rollback();
                throw;
            }
        }
    }
}

Entry entryOf(const ShapeJob& job, const QStringList& parameterIDs)
{
    Entry entry{job.name, parameterIDs, {}};
    if (job.kind == ShapeKind::Campaign)
        entry.day = job.day;
    return entry;
}

} // namespace

void RecordShapes(Database& db, const QList<ShapeJob>& jobs, const QList<QStringList>& parametersOfShape, FrontEnd& ui)
{
    QList<Entry> entries;
    for (qsizetype i = 0; i < jobs.size() && i < parametersOfShape.size(); ++i)
        entries << entryOf(jobs.at(i), parametersOfShape.at(i));
    QStringList recorded;
    try {
        if (!jobs.isEmpty())
            recordEachInItsTransaction(entries, db, jobs.first(), ui, recorded);
    } catch (const Error& error) {
        // A shape the user chose to keep as it was is neither.
        QStringList notRecorded;
        for (const Entry& entry : entries)
            if (entry.wanted && !recorded.contains(entry.name))
                notRecorded << entry.name;
        if (notRecorded.isEmpty())
            throw;
        throw Error(registrationFailure(recorded, notRecorded, error.message()));
    }
}

} // namespace cartolin
