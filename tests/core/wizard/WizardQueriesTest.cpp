/*
 * Checks the database queries behind the wizard's lists: systems, the promoters linked to a
 * system, a promoter's campaign types and abbreviations, days with samples, and parameter entries
 * split back into name and units. Each test starts from a SQLite file built from the test script.
 * Some tests first rewrite rows with bend, so that names sort awkwardly, repeat or hold
 * apostrophes. Lists are expected in a reader's order, ignoring case and accents, and are compared
 * across Access, SQLite and PostgreSQL when those are available. A Null abbreviation raises an
 * Error instead of being returned.
 */
#include "TestDatabases.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"
#include "core/database/DatabaseCopy.h"
#include "core/database/PostgresAdmin.h"
#include "core/wizard/WizardQueries.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;
using namespace Qt::StringLiterals;

namespace {

class WizardQueries : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = test::makeSqliteFromScript(dir);
    }
    // Opens the file on first use and again after each bend, so queries see the rows as last
    // rewritten.
    Database& db()
    {
        if (!db_.isOpen())
            db_.open(path);
        return db_;
    }
    void bend(const QString& sql)
    {
        // The connection is closed first so the script runs against the file alone; the next db()
        // call reopens it.
        db_.close();
        test::runSql(path, sql);
    }

    QStringList entries(const QStringList& promoters)
    {
        QStringList texts;
        for (const ParameterEntry& entry : listParameters(db(), promoters))
            texts << entry.id + QLatin1Char('=') + entry.entryText();
        return texts;
    }

    QTemporaryDir dir;
    QString path;

  private:
    Database db_;
};

const QString kRiaSaoTome = QStringLiteral("Ria de São Tomé");

} // namespace

TEST_F(WizardQueries, SystemsPromotersAndCampaignTypesInTheirOrders)
{
    EXPECT_EQ(listSystems(db()), (QStringList{"Lagoa Funda", "Ria de São Tomé"}));
    // Only the promoters linked to the system, by Nome in the reader's order.
    EXPECT_EQ(listPromoters(db(), kRiaSaoTome),
              (QStringList{"Águas de Alvor", "GrisKamp", "PELVA", "TARVOSEL", "UMEK"}));
    EXPECT_EQ(listPromoters(db(), QStringLiteral("Lagoa Funda")), (QStringList{"CORVAN", "NorQuil", "PELVA", "UMEK"}));
    // A system name with no linked promoters gives an empty list.
    EXPECT_TRUE(listPromoters(db(), QStringLiteral("Lagoa Seca")).isEmpty());

    EXPECT_EQ(listCampaignTypes(db(), QStringLiteral("TARVOSEL")),
              (QStringList{"Campanha Sazonal", "Monitorização Mensal"}));
    EXPECT_EQ(listCampaignTypes(db(), QStringLiteral("Águas de Alvor")), QStringList{"Qualidade Balnear"});

    EXPECT_EQ(campaignTypeAbbreviation(db(), QStringLiteral("Campanha Sazonal")), QStringLiteral("CS"));
    // Only an exact name matches: Campanha, a prefix of Campanha Sazonal, gives nullopt.
    EXPECT_EQ(campaignTypeAbbreviation(db(), QStringLiteral("Campanha")), std::nullopt);
}

// Every list the wizard shows, as text, for comparing one database with another.
QStringList everyList(Database& db)
{
    QStringList lines;
    for (const QString& system : listSystems(db)) {
        lines << u"system "_s + system;
        for (const QString& promoter : listPromoters(db, system)) {
            lines << u"  promoter "_s + promoter;
            for (const QString& type : listCampaignTypes(db, promoter))
                lines << u"    campaign type "_s + type;
            // Each promoter's parameters are listed for that promoter alone, not as a union over
            // all promoters.
            for (const ParameterEntry& entry : listParameters(db, {promoter}))
                lines << u"    parameter "_s + entry.id + u" "_s + entry.entryText();
        }
    }
    return lines;
}

// Names that SQLite's code point order puts in the wrong places: accented and lower-case initials,
// a digit, one parameter name with two units and one name with the same units twice.
const QString kNamesOutOfCodePointOrder =
    QStringLiteral("INSERT INTO Sistemas VALUES (3, 'Águeda', 'AGD');"
                   "INSERT INTO Sistemas VALUES (4, 'cávado', 'CAV');"
                   "INSERT INTO Sistemas VALUES (5, '2 Rios', 'DRS');"
                   "UPDATE Promotores SET Nome = 'grisKamp' WHERE Promotor_ID = 3;"
                   "UPDATE Promotores SET Nome = 'Équipa Sul' WHERE Promotor_ID = 2;"
                   "UPDATE TiposCampanha SET Nome = 'Análise mensal' WHERE TipoCampanha_ID = 1;"
                   "UPDATE Parametros SET Nome = 'Índice de turvação' WHERE Parametro_ID = 'Turb';"
                   "INSERT INTO Parametros VALUES ('Cd', 'Cádmio', 'µg/l');"
                   "INSERT INTO Parametros VALUES ('Cd2', 'Cádmio', 'mg/l');"
                   "INSERT INTO Params_Promotores VALUES ('Cd2', 6);"
                   "INSERT INTO Params_Promotores VALUES ('Cd', 6);"
                   "INSERT INTO Parametros VALUES ('cd', 'Cádmio', 'µg/l');"
                   "INSERT INTO Params_Promotores VALUES ('cd', 6);");

TEST_F(WizardQueries, ListsInTheReadersOrder)
{
    bend(kNamesOutOfCodePointOrder);
    // In code point order, the lower-case and accented initials would come after Ria de São Tomé;
    // here they fall among the capitals by their base letters.
    EXPECT_EQ(listSystems(db()), (QStringList{"2 Rios", "Águeda", "cávado", "Lagoa Funda", "Ria de São Tomé"}));
    EXPECT_EQ(listPromoters(db(), kRiaSaoTome),
              (QStringList{"Águas de Alvor", "Équipa Sul", "grisKamp", "PELVA", "TARVOSEL"}));
    EXPECT_EQ(listCampaignTypes(db(), QStringLiteral("TARVOSEL")), (QStringList{"Análise mensal", "Campanha Sazonal"}));
    // One name, two units: by the units, where µ, a Greek letter, follows the Latin ones; one name
    // and units twice: by the identifier, in the same order.
    EXPECT_EQ(entries({"CORVAN"}),
              (QStringList{"Cd2=Cádmio   [mg/l]", "cd=Cádmio   [µg/l]", "Cd=Cádmio   [µg/l]",
                           "Cond=Condutividade elétrica   [µS/cm]", "Turb=Índice de turvação   [NTU]",
                           "OD=Oxigénio dissolvido   [mg/l]", "pH=pH   []", "Temp=Temperatura da água   [ºC]"}));
}

TEST_F(WizardQueries, EveryBackendListsInTheSameOrder)
{
    CARTOLIN_SKIP_WITHOUT_ACCESS_READER();
    // The Access file and its SQL twin hold the same rows.
    Database access;
    access.open(test::testDataPath(QStringLiteral("brinestore-small.mdb")));
    // This comparison comes before bend, since the Access file holds only the original rows.
    EXPECT_EQ(everyList(access), everyList(db()));

    const QString server = qEnvironmentVariable("CARTOLIN_TEST_PG_URI");
    if (server.isEmpty())
        GTEST_SKIP() << "CARTOLIN_TEST_PG_URI is not set: no PostgreSQL server to test against";
    bend(kNamesOutOfCodePointOrder);
    const QStringList onSqlite = everyList(db());
    ScratchPostgresDatabase scratch(server);
    // The SQLite file, now bent, is copied into a scratch PostgreSQL database, whose lists must
    // then match SQLite's line for line.
    convertDatabase(path, scratch.uri());
    Database postgres;
    postgres.open(scratch.uri());
    EXPECT_EQ(everyList(postgres), onSqlite);
}

TEST_F(WizardQueries, DaysOldestFirstWithoutNullOrRepeats)
{
    // A sample with a Null date and one on 1 December 2023 are added; the Null one never shows,
    // and the new day becomes the oldest.
    bend(QStringLiteral("INSERT INTO Amostras VALUES (900, NULL, '08:00:00', 1, 1, 1, 0.5);"
                        "INSERT INTO Amostras VALUES (901, '2023-12-01', '08:00:00', 1, 1, 1, 0.5);"));
    // Days come oldest first and each only once, however many samples share it.
    EXPECT_EQ(listDays(db(), QStringLiteral("Monitorização Mensal"), QStringLiteral("TARVOSEL")),
              (QList<QDate>{QDate(2023, 12, 1), QDate(2024, 1, 16), QDate(2024, 2, 13), QDate(2024, 4, 9)}));
    EXPECT_EQ(listDays(db(), QStringLiteral("Qualidade Balnear"), QStringLiteral("Águas de Alvor")),
              (QList<QDate>{QDate(2024, 5, 14), QDate(2024, 6, 18)}));
    EXPECT_TRUE(listDays(db(), QStringLiteral("Nenhuma"), QStringLiteral("TARVOSEL")).isEmpty());
}

TEST_F(WizardQueries, ParametersOfAnyPromoterOnceEachByName)
{
    EXPECT_EQ(entries({"CORVAN"}),
              (QStringList{"Cond=Condutividade elétrica   [µS/cm]", "OD=Oxigénio dissolvido   [mg/l]", "pH=pH   []",
                           "Temp=Temperatura da água   [ºC]", "Turb=Turvação   [NTU]"}));
    // Parameters that either promoter has appear once, ordered by name: Azoto amoniacal comes
    // before Coliformes fecais, although NH4 and CF sort the other way.
    EXPECT_EQ(entries({"PELVA", "UMEK"}),
              (QStringList{"NH4=Azoto amoniacal   [mg/l]", "CF=Coliformes fecais   [UFC/100ml]",
                           "Cond=Condutividade elétrica   [µS/cm]", "OD=Oxigénio dissolvido   [mg/l]",
                           "SST=Sólidos suspensos totais   [mg/l]", "Temp=Temperatura da água   [ºC]",
                           "Turb=Turvação   [NTU]"}));
    EXPECT_EQ(entries({"PELVA", "UMEK", "Águas de Alvor"}).size(), 8); // Sal is Águas de Alvor's own
    // An empty list of promoters gives no parameters.
    EXPECT_TRUE(entries({}).isEmpty());
}

TEST_F(WizardQueries, EntriesSplitBackIntoNameAndUnits)
{
    using Split = std::optional<std::pair<QString, QString>>;
    // An entry splits only at three spaces before a final bracketed part. Brackets inside the name
    // or nested in the units stay, while one space or a missing closing bracket gives nullopt.
    const struct {
        QString entry;
        Split expected;
    } cases[] = {
        {"Nitratos   [mg/l]", std::pair{QString("Nitratos"), QString("mg/l")}},
        {"pH   []", std::pair{QString("pH"), QString()}},
        {"Coliformes fecais   [UFC/100ml]", std::pair{QString("Coliformes fecais"), QString("UFC/100ml")}},
        {"Fósforo [total]   [mg/l]", std::pair{QString("Fósforo [total]"), QString("mg/l")}},
        {"Cor   [mg/l [Pt]]", std::pair{QString("Cor"), QString("mg/l [Pt]")}},
        {"Nitratos [mg/l]", std::nullopt},
        {"Nitratos   [mg/l", std::nullopt},
        {"Nitratos", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitParameterEntry(c.entry), c.expected) << c.entry.toStdString();

    // For every listed entry, splitting gives back its own name and units, and looking those up
    // returns its identifier.
    for (const ParameterEntry& entry : listParameters(db(), {"CORVAN", "TARVOSEL", "GrisKamp"})) {
        const Split split = splitParameterEntry(entry.entryText());
        ASSERT_TRUE(split) << entry.entryText().toStdString();
        EXPECT_EQ(split->first, entry.name);
        EXPECT_EQ(split->second, entry.units);
        EXPECT_EQ(lookupParameterId(db(), split->first, split->second), entry.id);
    }
}

TEST_F(WizardQueries, ParameterLookupMatchesNullUnitsWithEmptyOnes)
{
    // Empty units find the parameter whose units are Null. Nitratos has mg/l, so looking it up
    // with empty units gives nullopt.
    EXPECT_EQ(lookupParameterId(db(), QStringLiteral("pH"), QString()), QStringLiteral("pH"));
    EXPECT_EQ(lookupParameterId(db(), QStringLiteral("Nitratos"), QStringLiteral("mg/l")), QStringLiteral("NO3"));
    EXPECT_EQ(lookupParameterId(db(), QStringLiteral("Nitratos"), QStringLiteral("psu")), std::nullopt);
    EXPECT_EQ(lookupParameterId(db(), QStringLiteral("Nitratos"), QString()), std::nullopt);
}

TEST_F(WizardQueries, NamesWithApostrophesWorkEverywhere)
{
    // Each doubled quote in the script stores one apostrophe, in a system, a promoter, a campaign
    // type and a parameter name.
    bend(QStringLiteral("UPDATE Sistemas SET Sistema_Nome = 'Ria d''Ouro' WHERE Sistema_ID = 1;"
                        "UPDATE Promotores SET Nome = 'D''Ávila' WHERE Promotor_ID = 1;"
                        "UPDATE TiposCampanha SET Nome = 'Mensal d''Inverno' WHERE TipoCampanha_ID = 1;"
                        "UPDATE Parametros SET Nome = 'Oxigénio (O''2)' WHERE Parametro_ID = 'OD';"));
    EXPECT_TRUE(listSystems(db()).contains(QStringLiteral("Ria d'Ouro")));
    EXPECT_TRUE(listPromoters(db(), QStringLiteral("Ria d'Ouro")).contains(QStringLiteral("D'Ávila")));
    EXPECT_EQ(listCampaignTypes(db(), QStringLiteral("D'Ávila")),
              (QStringList{"Campanha Sazonal", "Mensal d'Inverno"}));
    // The renamed type keeps its abbreviation MM, so a name holding an apostrophe still finds its
    // row.
    EXPECT_EQ(campaignTypeAbbreviation(db(), QStringLiteral("Mensal d'Inverno")), QStringLiteral("MM"));
    EXPECT_EQ(listDays(db(), QStringLiteral("Mensal d'Inverno"), QStringLiteral("D'Ávila")).size(), 3);
    EXPECT_EQ(listParameters(db(), {"D'Ávila"}).size(), 7);
    EXPECT_EQ(lookupParameterId(db(), QStringLiteral("Oxigénio (O'2)"), QStringLiteral("mg/l")), QStringLiteral("OD"));
}

TEST_F(WizardQueries, NullAbbreviationIsReportedNotShownAsAName)
{
    bend(QStringLiteral("UPDATE TiposCampanha SET Abreviatura = NULL WHERE TipoCampanha_ID = 2;"));
    try {
        // An unknown type gives nullopt, but a known type whose abbreviation is Null throws; FAIL
        // runs only if nothing was thrown.
        campaignTypeAbbreviation(db(), QStringLiteral("Campanha Sazonal"));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(
            error.message(),
            QStringLiteral("The campaign type 'Campanha Sazonal' has no abbreviation (its Abreviatura is Null)."));
    }
}
