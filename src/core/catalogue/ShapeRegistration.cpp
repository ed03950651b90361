#include "catalogue/ShapeRegistration.h"

#include "choices/Choices.h"
#include "choices/Database.h"
#include "choices/Error.h"
#include "choices/ShapeKinds.h"
#include "run/FrontEnd.h"

#include <QDateTime>
#include <QSqlQuery>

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

qint64 countOf(Database& db, const Statement& statement)
{
    const Result result = db.execute(statement);
    return result.eof() ? 0 : result.column(0).toLongLong();
}

qint64 countShapes(Database& db, const QString& name, const QVariant& systemId)
{
    return countOf(
        db, {QStringLiteral("SELECT COUNT(*) AS CountTotalRecords FROM Shapes WHERE NomeShape = ? AND Sistema_ID = ?"),
             {name, systemId},
             QStringLiteral("counting the shapes named '%1'").arg(name)});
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
    if (!lock.exec(QStringLiteral("LOCK TABLE Shapes IN SHARE ROW EXCLUSIVE MODE")))
        throwStatementError(QStringLiteral("locking the shape catalogue"), lock);
}

void replaceParameterRows(Database& db, const QVariant& shapeId, const QString& name, const QStringList& parameterIDs)
{
    const QString purpose = QStringLiteral("recording the parameters of shape '%1'").arg(name);
    if (countOf(db, {QStringLiteral("SELECT COUNT(*) AS CountTotalRecords2 FROM Params_Shapes WHERE (Shape_ID = ?)"),
                     {shapeId},
                     purpose}) != 0)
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
    if (countOf(db, {QStringLiteral("SELECT COUNT(*) AS CountTotalRecords3 FROM ShapesCampanhas WHERE (Shape_ID = ?)"),
                     {shapeId},
                     purpose}) != 0)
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
                          "for example with\n  cartolin-cli convert \"%1\" TARGET.sqlite\nand open the new file.")
        .arg(source);
}

void RecordShape(int n, Choices& choices, const QStringList& parameterIDs, FrontEnd& ui)
{
    if (!choices.Connection || !choices.Connection->isOpen())
        throw Error(QStringLiteral("The database is not open: the shapes cannot be recorded."));
    Database& db = *choices.Connection;
    if (db.isReadOnly())
        throw Error(readOnlyCatalogueMessage(db));

    const QString name = choices.ShapeNames(n);
    const bool campaign = choices.ShapeKind == kindCampaign();

    // Every look-up comes first, so a missing reference row stops before anything is written.
    const QVariant systemId =
        firstRowValue(db,
                      {QStringLiteral("SELECT Sistema_ID FROM Sistemas WHERE Sistema_Nome = ?"),
                       {choices.SystemName},
                       QStringLiteral("looking up the system '%1'").arg(choices.SystemName)},
                      QStringLiteral("Sistema_ID"),
                      QStringLiteral("Shape '%1' cannot be recorded: the system '%2' has no row in Sistemas.")
                          .arg(name, choices.SystemName));
    const QVariant shapeTypeId =
        firstRowValue(db,
                      {QStringLiteral("SELECT * FROM TiposShape WHERE (TipoShape = ?)"),
                       {choices.ShapeKind},
                       QStringLiteral("looking up the shape type '%1'").arg(choices.ShapeKind)},
                      QStringLiteral("TipoShape_ID"),
                      QStringLiteral("Shape '%1' cannot be recorded: the shape type '%2' has no row in TiposShape.")
                          .arg(name, choices.ShapeKind));
    QVariant campaignTypeId;
    QDate day;
    if (campaign) {
        campaignTypeId = firstRowValue(
            db,
            {QStringLiteral("SELECT * FROM TiposCampanha WHERE (Nome = ?)"),
             {choices.CampaignTypeName},
             QStringLiteral("looking up the campaign type '%1'").arg(choices.CampaignTypeName)},
            QStringLiteral("TipoCampanha_ID"),
            QStringLiteral("Shape '%1' cannot be recorded: the campaign type '%2' has no row in TiposCampanha.")
                .arg(name, choices.CampaignTypeName));
        day = choices.Days(n);
    }

    // The question is asked outside the transaction, so no lock is held while the user decides.
    bool replacing = countShapes(db, name, systemId) != 0;
    if (replacing && !ui.askYesNo(replaceQuestion(name), applicationTitle()))
        return;

    for (;;) {
        beginRegistration(db);
        try {
            lockCatalogue(db);
            const bool exists = countShapes(db, name, systemId) != 0;
            if (exists && !replacing) {
                // Another user recorded this name since it was counted: ask as for any existing shape.
                db.rollback();
                if (!ui.askYesNo(replaceQuestion(name), applicationTitle()))
                    return;
                replacing = true;
                continue;
            }
            const QString purpose = QStringLiteral("recording shape '%1'").arg(name);
            if (!exists)
                db.execute({QStringLiteral("INSERT INTO Shapes (NomeShape, TipoShape_ID, Sistema_ID, DataIntroducao) "
                                           "VALUES (?, ?, ?, ?)"),
                            {name, shapeTypeId, systemId, presentTimeStamp()},
                            purpose});
            db.execute({QStringLiteral("UPDATE Shapes SET DataIntroducao = ? WHERE NomeShape = ? AND Sistema_ID = ?"),
                        {presentTimeStamp(), name, systemId},
                        purpose});
            const QVariant shapeId = firstRowValue(
                db,
                {QStringLiteral("SELECT * FROM Shapes WHERE (NomeShape = ? AND Sistema_ID = ?)"),
                 {name, systemId},
                 purpose},
                QStringLiteral("Shape_ID"),
                QStringLiteral("Shape '%1' was written to the catalogue but cannot be read back.").arg(name));

            replaceParameterRows(db, shapeId, name, parameterIDs);
            if (campaign)
                replaceCampaignRow(db, shapeId, name, campaignTypeId, day);
            db.commit();
            return;
        } catch (...) {
            db.rollback();
            throw;
        }
    }
}

} // namespace cartolin
