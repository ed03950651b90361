#pragma once

// The largest "Parâmetro" shape of a database, the shape the bench programs measure.

#include "core/database/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace cartolin::bench {

struct ParameterShape {
    QString system;
    QStringList promoters; // all of the system's, by Nome
    QString parameter;     // Parametro_ID
    qint64 analyses = 0;   // of the parameter over those promoters
};

// The parameter with the most analyses over all promoters of one system. Throws the database's
// Error; an empty system when the database holds no analyses.
inline ParameterShape largestParameterShape(Database& db)
{
    const QString purpose = QStringLiteral("choosing the benchmark's shape");
    const Result best =
        db.execute({QStringLiteral("SELECT sp.Sistema_ID, a.Parametro_ID, COUNT(*) AS n FROM Analises a "
                                   "JOIN Amostras m ON m.Amostra_ID = a.Amostra_ID "
                                   "JOIN Sistemas_Promotores sp ON sp.Promotor_ID = m.Promotor_ID "
                                   "GROUP BY sp.Sistema_ID, a.Parametro_ID ORDER BY n DESC LIMIT 1"),
                    {},
                    purpose});
    ParameterShape shape;
    if (best.eof())
        return shape;
    const QVariant systemId = best.column(0);
    shape.parameter = best.column(1).toString();
    shape.analyses = best.column(2).toLongLong();
    shape.system =
        db.execute({QStringLiteral("SELECT Sistema_Nome FROM Sistemas WHERE Sistema_ID = ?"), {systemId}, purpose})
            .column(0)
            .toString();
    for (Result row =
             db.execute({QStringLiteral("SELECT p.Nome FROM Promotores p JOIN Sistemas_Promotores sp ON "
                                        "sp.Promotor_ID = p.Promotor_ID WHERE sp.Sistema_ID = ? ORDER BY p.Nome"),
                         {systemId},
                         purpose});
         !row.eof(); row.moveNext())
        shape.promoters << row.column(0).toString();
    return shape;
}

} // namespace cartolin::bench
