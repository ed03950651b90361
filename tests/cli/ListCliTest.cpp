// cartolin-cli list: the entries the wizard's windows would offer, one a line.
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/database/Database.h"
#include "core/database/PostgresConnection.h"
#include "core/wizard/WizardQueries.h"

#include <gtest/gtest.h>

using namespace cartolin;

namespace {

using Listing = test::CliOutcome;

class ListCli : public ::testing::Test {
  protected:
    void SetUp() override { database = test::makeSqliteFromScript(dir); }

    Listing list(const QStringList& args) const
    {
        return test::runCli(QStringList{QStringLiteral("list"), QStringLiteral("--database"), database} + args);
    }

    static QString lines(const QStringList& entries)
    {
        QString out;
        for (const QString& entry : entries)
            out += entry + QLatin1Char('\n');
        return out;
    }

    QTemporaryDir dir;
    QString database;
};

TEST_F(ListCli, ListsWhatTheWizardOffersInItsOrder)
{
    Database db;
    db.open(database);
    const QString ria = QStringLiteral("Ria de São Tomé");

    EXPECT_EQ(list({QStringLiteral("systems")}).out, QStringLiteral("Lagoa Funda\nRia de São Tomé\n"));
    EXPECT_EQ(list({QStringLiteral("promoters"), QStringLiteral("--system"), ria}).out, lines(listPromoters(db, ria)));
    EXPECT_EQ(list({QStringLiteral("campaign-types"), QStringLiteral("--promoter"), QStringLiteral("TARVOSEL")}).out,
              lines(listCampaignTypes(db, QStringLiteral("TARVOSEL"))));
    EXPECT_EQ(list({QStringLiteral("days"), QStringLiteral("--promoter"), QStringLiteral("TARVOSEL"),
                    QStringLiteral("--campaign-type"), QStringLiteral("Monitorização Mensal")})
                  .out,
              QStringLiteral("2024-01-16\n2024-02-13\n2024-04-09\n"));

    // Repeated promoters widen the parameters; each line is the identifier, a tab and the entry.
    const Listing parameters = list({QStringLiteral("parameters"), QStringLiteral("--promoter"),
                                     QStringLiteral("CORVAN"), QStringLiteral("--promoter"), QStringLiteral("PELVA")});
    ASSERT_EQ(parameters.exitCode, 0) << parameters.err.toStdString();
    QStringList expected;
    for (const ParameterEntry& entry : listParameters(db, {QStringLiteral("CORVAN"), QStringLiteral("PELVA")}))
        expected << entry.id + QLatin1Char('\t') + entry.entryText();
    EXPECT_EQ(parameters.out, lines(expected));
    EXPECT_TRUE(parameters.out.contains(QStringLiteral("\npH\tpH   []\n")) ||
                parameters.out.startsWith(QStringLiteral("pH\tpH   []\n")))
        << "Null units show as empty brackets";
    EXPECT_TRUE(parameters.out.contains(QStringLiteral("Cond\tCondutividade elétrica   [µS/cm]\n")));
    EXPECT_TRUE(parameters.out.contains(QStringLiteral("CF\tColiformes fecais   [UFC/100ml]\n")));
}

TEST_F(ListCli, WrongRequestsAreRefused)
{
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
    };
    for (const Case& c : {
             Case{"nothing to list", {}, 2},
             Case{"unknown list", {QStringLiteral("rivers")}, 2},
             Case{"promoters without a system", {QStringLiteral("promoters")}, 2},
             Case{"days without a campaign type",
                  {QStringLiteral("days"), QStringLiteral("--promoter"), QStringLiteral("TARVOSEL")},
                  2},
             Case{"campaign types of two promoters",
                  {QStringLiteral("campaign-types"), QStringLiteral("--promoter"), QStringLiteral("TARVOSEL"),
                   QStringLiteral("--promoter"), QStringLiteral("UMEK")},
                  2},
             Case{
                 "unknown system", {QStringLiteral("promoters"), QStringLiteral("--system"), QStringLiteral("Nil")}, 1},
             Case{"promoter outside the system",
                  {QStringLiteral("parameters"), QStringLiteral("--system"), QStringLiteral("Lagoa Funda"),
                   QStringLiteral("--promoter"), QStringLiteral("TARVOSEL")},
                  1},
         }) {
        SCOPED_TRACE(c.what);
        const Listing result = list(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_EQ(result.err.count(QLatin1Char('\n')), 1) << result.err.toStdString();
    }
}

// An unknown name is an error that names it; a known name with nothing to list is an empty list.
TEST_F(ListCli, UnknownNamesAreNamedAndKnownOnesMayListNothing)
{
    const QString promoter = QStringLiteral("--promoter");
    const QString type = QStringLiteral("--campaign-type");
    struct Case {
        QStringList args;
        int exitCode;
        QString said; // on stderr, or nothing
    };
    for (const Case& c : {
             Case{{QStringLiteral("days"), promoter, QStringLiteral("TARVOSEL"), type, QStringLiteral("nope")},
                  1,
                  QStringLiteral("cartolin-cli: there is no campaign type 'nope' in the database\n")},
             Case{{QStringLiteral("days"), promoter, QStringLiteral("nope"), type, QStringLiteral("Qualidade Balnear")},
                  1,
                  QStringLiteral("cartolin-cli: there is no promoter 'nope' in the database\n")},
             Case{{QStringLiteral("campaign-types"), promoter, QStringLiteral("nope")},
                  1,
                  QStringLiteral("cartolin-cli: there is no promoter 'nope' in the database\n")},
             Case{
                 {QStringLiteral("parameters"), promoter, QStringLiteral("TARVOSEL"), promoter, QStringLiteral("nope")},
                 1,
                 QStringLiteral("cartolin-cli: there is no promoter 'nope' in the database\n")},
             // TARVOSEL runs no bathing-water campaigns: a known name, nothing to list.
             Case{{QStringLiteral("days"), promoter, QStringLiteral("TARVOSEL"), type,
                   QStringLiteral("Qualidade Balnear")},
                  0,
                  {}},
         }) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Listing result = list(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err.toStdString(), c.said.toStdString());
        EXPECT_TRUE(result.out.isEmpty());
    }
}

// A password in --database is visible to every user of the machine: the command says so once,
// and shows the password nowhere.
TEST(DatabaseArgument, APasswordOnTheCommandLineIsWarnedOfOnce)
{
    const QString warning = QStringLiteral(
        "cartolin-cli: warning: the password written in --database can be read by other users of this machine (in "
        "the list of processes); give it in PGPASSWORD or in the password file " CARTOLIN_PGPASS_FILE " instead\n");
    struct Case {
        QStringList args;
        bool warned;
    };
    // Port 1 on loopback refuses at once: each command fails after its warning.
    const QString withPassword = QStringLiteral("postgresql://ana:Zq7K@127.0.0.1:1/db?connect_timeout=2");
    const QString inParameter = QStringLiteral("postgresql://ana@127.0.0.1:1/db?pass%77ord=Zq7K");
    const QString without = QStringLiteral("postgresql://ana@127.0.0.1:1/db");
    for (const Case& c : {
             Case{{QStringLiteral("list"), QStringLiteral("systems"), QStringLiteral("--database"), withPassword},
                  true},
             Case{{QStringLiteral("list"), QStringLiteral("systems"), QStringLiteral("--database"), inParameter}, true},
             Case{{QStringLiteral("list"), QStringLiteral("systems"), QStringLiteral("--database"), without}, false},
             Case{{QStringLiteral("run"), QStringLiteral("--database"), withPassword, QStringLiteral("--kind"),
                   QStringLiteral("parameter"), QStringLiteral("--system"), QStringLiteral("S"),
                   QStringLiteral("--promoter"), QStringLiteral("P"), QStringLiteral("--parameter"),
                   QStringLiteral("Temp"), QStringLiteral("--shape-folder"), QStringLiteral("/tmp"),
                   QStringLiteral("--templates-folder"), QStringLiteral("/tmp")},
                  true},
         }) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const test::CliOutcome outcome = test::runCli(c.args);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err.startsWith(warning), c.warned) << outcome.err.toStdString();
        EXPECT_EQ(outcome.err.count(QStringLiteral("warning:")), c.warned ? 1 : 0);
        EXPECT_FALSE(outcome.err.contains(QStringLiteral("Zq7K")) || outcome.out.contains(QStringLiteral("Zq7K")));
    }
}

} // namespace
