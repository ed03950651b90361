#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/basics/Error.h"
#include "core/database/AccessValues.h"
#include "core/database/Database.h"
#include "core/database/Schema.h"

#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

QString fixtureMdb()
{
    return test::testDataPath(QStringLiteral("brinestore-small.mdb"));
}

// Every row of a table, each as its values in column order, sorted so that two copies compare
// whatever order they were inserted in.
QList<QVariantList> rowsOf(Database& db, const QString& table, QStringList* columns)
{
    QSqlQuery query(db.handle());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM %1").arg(table)));
    const QSqlRecord record = query.record();
    columns->clear();
    for (int i = 0; i < record.count(); ++i)
        *columns << record.fieldName(i);
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i)
            row << query.value(i);
        rows << row;
    }
    auto text = [](const QVariantList& row) {
        QStringList parts;
        for (const QVariant& v : row)
            parts << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        return parts.join(QChar(0x1f));
    };
    std::sort(rows.begin(), rows.end(),
              [&](const QVariantList& a, const QVariantList& b) { return text(a) < text(b); });
    return rows;
}

// A copy of the fixture file in dir with one name in its table definitions changed (same length),
// for files that lack a table or a column.
QString fixtureWithRenamedName(const QTemporaryDir& dir, const QString& from, const QString& to)
{
    QFile source(fixtureMdb());
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    const auto utf16 = [](const QString& text) {
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    EXPECT_EQ(from.size(), to.size());
    EXPECT_EQ(bytes.count(utf16(from)), 1) << from.toStdString();
    bytes.replace(utf16(from), utf16(to));
    const QString path = dir.filePath(QStringLiteral("changed.mdb"));
    QFile target(path);
    EXPECT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(bytes);
    return path;
}

class AccessFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        db = new Database;
        db->open(fixtureMdb(), [](int done, int total) { progressCalls.append({done, total}); });
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }

    static Database* db;
    static QList<std::pair<int, int>> progressCalls;
};
Database* AccessFixture::db = nullptr;
QList<std::pair<int, int>> AccessFixture::progressCalls;

} // namespace

TEST_F(AccessFixture, OpensAsAReadOnlyWorkingCopyOfKindAccess)
{
    ASSERT_TRUE(db->isOpen());
    EXPECT_EQ(db->kind(), Database::Kind::Access);
    EXPECT_TRUE(db->isReadOnly());
    EXPECT_EQ(db->displayName(), fixtureMdb());
    EXPECT_TRUE(db->missingTables().isEmpty());
}

TEST_F(AccessFixture, EveryTableHoldsTheFixturesRowCount)
{
    const QList<std::pair<QString, int>> counts = {
        {QStringLiteral("Sistemas"), 2},
        {QStringLiteral("Promotores"), 7},
        {QStringLiteral("Sistemas_Promotores"), 9},
        {QStringLiteral("TiposCampanha"), 3},
        {QStringLiteral("Promotores_Campanhas"), 10},
        {QStringLiteral("Parametros"), 12},
        {QStringLiteral("Params_Promotores"), 42},
        {QStringLiteral("Metodos"), 9},
        {QStringLiteral("Laboratorios"), 5},
        {QStringLiteral("TiposShape"), 2},
        {QStringLiteral("Pontos"), 20},
        {QStringLiteral("Amostras"), 60},
        {QStringLiteral("Analises"), 384},
        {QStringLiteral("Shapes"), 3},
        {QStringLiteral("Params_Shapes"), 9},
        {QStringLiteral("ShapesCampanhas"), 1},
    };
    ASSERT_EQ(counts.size(), table::all().size());
    for (const auto& [name, rows] : counts)
        EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)).toInt(), rows)
            << name.toStdString();
}

TEST_F(AccessFixture, ProgressCountsEveryRowUpToTheTotal)
{
    ASSERT_FALSE(progressCalls.isEmpty());
    const int total = 2 + 7 + 9 + 3 + 10 + 12 + 42 + 9 + 5 + 2 + 20 + 60 + 384 + 3 + 9 + 1;
    EXPECT_EQ(progressCalls.first(), std::make_pair(0, total));
    EXPECT_EQ(progressCalls.last(), std::make_pair(total, total));
    for (qsizetype i = 1; i < progressCalls.size(); ++i)
        EXPECT_LE(progressCalls[i - 1].first, progressCalls[i].first);
}

TEST_F(AccessFixture, NullsStayNull)
{
    const QString nullHoras = QStringLiteral("SELECT COUNT(*) FROM Amostras WHERE Hora IS NULL");
    EXPECT_EQ(test::scalar(*db, nullHoras).toInt(), 3);
    for (int id : {7, 22, 45})
        EXPECT_TRUE(
            test::scalar(*db, QStringLiteral("SELECT Hora IS NULL FROM Amostras WHERE Amostra_ID = ?"), {id}).toBool())
            << id;
    EXPECT_TRUE(test::scalar(*db, QStringLiteral("SELECT Unidades IS NULL FROM Parametros WHERE Parametro_ID = 'pH'"))
                    .toBool());
    for (int id : {19, 20}) {
        EXPECT_TRUE(test::scalar(*db,
                                 QStringLiteral("SELECT LatitudeMilitar IS NULL AND LongitudeMilitar IS NULL "
                                                "FROM Pontos WHERE Ponto_ID = ?"),
                                 {id})
                        .toBool())
            << id;
    }
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT COUNT(*) FROM Analises WHERE Metodo_ID IS NULL")).toInt(), 34);
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT COUNT(*) FROM Analises WHERE Laboratorio_ID IS NULL")).toInt(),
              26);
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT COUNT(*) FROM Pontos WHERE ProfundidadeMaxima IS NULL")).toInt(),
              3);
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT COUNT(*) FROM Amostras WHERE Profundidade IS NULL")).toInt(), 4);
    // No text became an empty text on the way.
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT COUNT(*) FROM Parametros WHERE Unidades = ''")).toInt(), 0);
}

TEST_F(AccessFixture, TextKeepsItsAccents)
{
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT Sistema_Nome FROM Sistemas WHERE Sistema_ID = 1")).toString(),
              QStringLiteral("Ria de São Tomé"));
    EXPECT_EQ(
        test::scalar(*db, QStringLiteral("SELECT Unidades FROM Parametros WHERE Parametro_ID = 'Cond'")).toString(),
        QStringLiteral("µS/cm"));
    EXPECT_EQ(
        test::scalar(*db, QStringLiteral("SELECT Unidades FROM Parametros WHERE Parametro_ID = 'Temp'")).toString(),
        QStringLiteral("ºC"));
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT Nome FROM Promotores WHERE Promotor_ID = 7")).toString(),
              QStringLiteral("Águas de Alvor"));
}

TEST_F(AccessFixture, DatesTimesAndDateTimesTakeTheirTextForms)
{
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT Hora FROM Amostras WHERE Amostra_ID = 3")).toString(),
              QStringLiteral("11:07:45"));
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT Data FROM Amostras WHERE Amostra_ID = 3")).toString(),
              QStringLiteral("2024-01-16"));
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT DataIntroducao FROM Shapes WHERE Shape_ID = 1")).toString(),
              QStringLiteral("2024-07-01 10:22:05"));
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT Data FROM ShapesCampanhas")).toString(),
              QStringLiteral("2024-01-16"));
    // The day a bound QDate names is found, as the gathering's queries look days up.
    EXPECT_EQ(
        test::scalar(*db, QStringLiteral("SELECT COUNT(*) FROM Amostras WHERE Data = ?"), {QDate(2024, 1, 16)}).toInt(),
        9);
}

TEST_F(AccessFixture, NumbersKeepTheirTypesAndEveryDigit)
{
    const QVariant latitude =
        test::scalar(*db, QStringLiteral("SELECT LatitudeMilitar FROM Pontos WHERE Ponto_ID = 1"));
    EXPECT_EQ(latitude.typeId(), QMetaType::Double);
    EXPECT_EQ(latitude.toDouble(), 401234.125);
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT Longitude FROM Pontos WHERE Ponto_ID = 2")).toDouble(), -8.375);
    EXPECT_EQ(
        test::scalar(*db, QStringLiteral("SELECT Valor FROM Analises WHERE Amostra_ID = 1 AND Parametro_ID = 'PO4'"))
            .toDouble(),
        0.1875);
    // Values that mdbtools' 16-digit text would spoil (8.800000000000001, -8.719390000000001).
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT ProfundidadeMaxima FROM Pontos WHERE Ponto_ID = 2")).toDouble(),
              8.8);
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT Longitude FROM Pontos WHERE Ponto_ID = 1")).toDouble(),
              -8.71939);
    const QVariant id = test::scalar(*db, QStringLiteral("SELECT Ponto_ID FROM Amostras WHERE Amostra_ID = 3"));
    EXPECT_EQ(id.typeId(), QMetaType::LongLong);
    EXPECT_EQ(test::scalar(*db, QStringLiteral("SELECT typeof(Valor) FROM Analises LIMIT 1")).toString(),
              QStringLiteral("real"));
}

TEST_F(AccessFixture, MatchesTheSqlTwinRowForRow)
{
    QTemporaryDir dir;
    Database twin;
    twin.open(test::makeSqliteFromScript(dir));
    for (const QString& name : table::all()) {
        QStringList copyColumns;
        QStringList twinColumns;
        const QList<QVariantList> copyRows = rowsOf(*db, name, &copyColumns);
        const QList<QVariantList> twinRows = rowsOf(twin, name, &twinColumns);
        ASSERT_EQ(copyColumns.size(), twinColumns.size()) << name.toStdString();
        for (int c = 0; c < copyColumns.size(); ++c)
            EXPECT_EQ(copyColumns[c].toLower(), twinColumns[c].toLower()) << name.toStdString();
        ASSERT_EQ(copyRows.size(), twinRows.size()) << name.toStdString();
        for (qsizetype r = 0; r < copyRows.size(); ++r)
            for (qsizetype c = 0; c < copyRows[r].size(); ++c) {
                const QVariant& a = copyRows[r][c];
                const QVariant& b = twinRows[r][c];
                EXPECT_EQ(a.isNull(), b.isNull()) << name.toStdString() << " row " << r << " column " << c;
                if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
                    EXPECT_EQ(a.toDouble(), b.toDouble()) << name.toStdString() << " row " << r << " column " << c;
                else
                    EXPECT_EQ(a.toString(), b.toString()) << name.toStdString() << " row " << r << " column " << c;
            }
    }
}

TEST(AccessRefusals, AFileThatIsNotAnAccessDatabaseIsRefusedByName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.mdb"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("This is a text file, not an Access database.\n").repeated(200));
    file.close();

    Database db;
    const QString message = test::errorOf([&] { db.open(path); });
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("not an Access database"))) << message.toStdString();
    EXPECT_FALSE(db.isOpen());
}

TEST(AccessRefusals, AFileWithoutABrinestoreTableIsRefusedNamingFileAndTable)
{
    QTemporaryDir dir;
    const QString path =
        fixtureWithRenamedName(dir, QStringLiteral("ShapesCampanhas"), QStringLiteral("ShapesCampanhaX"));
    Database db;
    const QString message = test::errorOf([&] { db.open(path); });
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("no table ShapesCampanhas"))) << message.toStdString();
    EXPECT_FALSE(db.isOpen());
}

TEST(AccessRefusals, ATableWithoutANamedColumnIsRefusedNamingTableAndColumn)
{
    QTemporaryDir dir;
    const QString path =
        fixtureWithRenamedName(dir, QStringLiteral("ProfundidadeMaxima"), QStringLiteral("ProfundidadeMaximo"));
    Database db;
    const QString message = test::errorOf([&] { db.open(path); });
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Pontos"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("ProfundidadeMaxima"))) << message.toStdString();
    EXPECT_FALSE(db.isOpen());
}

// The data pages of the table with the most rows (Analises in the fixture), as (page, rows on it).
QList<std::pair<int, int>> dataPagesOfLargestTable(const QByteArray& file)
{
    constexpr int kPage = 4096;
    QMap<quint32, QList<std::pair<int, int>>> byOwner;
    for (int page = 1; page < file.size() / kPage; ++page) {
        const auto* head = reinterpret_cast<const uchar*>(file.constData()) + qsizetype(page) * kPage;
        const quint32 owner = qFromLittleEndian<quint32>(head + 4);
        if (head[0] == 0x01 && owner > 0 && owner < quint32(file.size() / kPage))
            byOwner[owner].append({page, qFromLittleEndian<quint16>(head + 12)});
    }
    QList<std::pair<int, int>> largest;
    int most = 0;
    for (const auto& pages : byOwner) {
        int rows = 0;
        for (const auto& [page, count] : pages)
            rows += count;
        if (rows > most) {
            most = rows;
            largest = pages;
        }
    }
    return largest;
}

// Rows the Access reader skips with no more than a warning on the error stream: the file is
// refused, naming the table and how many of its rows were lost, not copied with rows missing.
TEST(AccessRefusals, ADamagedDataPageIsRefusedNotTrimmed)
{
    QFile source(fixtureMdb());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray clean = source.readAll();
    const QList<std::pair<int, int>> pages = dataPagesOfLargestTable(clean);
    ASSERT_GE(pages.size(), 2);
    const auto [page, rowsOnPage] = pages.at(1);

    QTemporaryDir dir;
    const auto damaged = [&](const char* name, const std::function<void(QByteArray&)>& damage) {
        QByteArray bytes = clean;
        damage(bytes);
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    struct Case {
        QString path;
        QString expected;
    };
    const Case cases[] = {
        {damaged("zeroed-page.mdb", [&](QByteArray& bytes) { bytes.replace(page * 4096, 4096, QByteArray(4096, 0)); }),
         QStringLiteral("%1 of the 384 rows of the table Analises could not be read (the Access reader reports: page "
                        "%2 from map doesn't match")
             .arg(rowsOnPage)
             .arg(page)},
        // A row marked deleted in its page's row table: skipped without a word from the reader.
        {damaged("row-marked-deleted.mdb",
                 [&](QByteArray& bytes) {
                     bytes[page * 4096 + 14 + 2 * 5 + 1] = char(bytes[page * 4096 + 14 + 2 * 5 + 1] | 0x40);
                 }),
         QStringLiteral("1 of the 384 rows of the table Analises could not be read.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Database db;
        const QString message = test::errorOf([&] { db.open(c.path); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot read the Access database '%1': ").arg(c.path)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
        EXPECT_FALSE(db.isOpen());
    }
}

TEST(AccessRefusals, AMissingFileIsRefusedByName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.accdb"));
    Database db;
    const QString message = test::errorOf([&] { db.open(path); });
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_FALSE(db.isOpen());
}

// ---- the value conversions, on values the fixture does not hold ----

TEST(AccessValues, StoredDatesBecomeTheDayAndTimeTheyStandFor)
{
    struct Case {
        double stored;
        access::DateForm form;
        const char* text;
    };
    const Case cases[] = {
        {45307.0, access::DateForm::Date, "2024-01-16"},
        {45307.5, access::DateForm::Date, "2024-01-16 12:00:00"}, // a time in a date column is kept
        {0.463715277777778, access::DateForm::Time, "11:07:45"},
        {0.0, access::DateForm::Time, "00:00:00"},                 // midnight is a time, not a day
        {45307.25, access::DateForm::Time, "2024-01-16 06:00:00"}, // a day in a time column is kept
        {45474.432002314815, access::DateForm::DateTime, "2024-07-01 10:22:05"},
        {45474.0, access::DateForm::DateTime, "2024-07-01 00:00:00"},
        {0.25, access::DateForm::Any, "06:00:00"},
        {45474.0, access::DateForm::Any, "2024-07-01"},
        {-1.25, access::DateForm::DateTime, "1899-12-29 06:00:00"}, // before the base date, the time counts forward
        {45307.999999999, access::DateForm::DateTime, "2024-01-17 00:00:00"}, // rounding carries into the next day
        {2958465.0, access::DateForm::Date, "9999-12-31"},
        {-657434.0, access::DateForm::Date, "0100-01-01"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> text = access::dateTimeText(c.stored, c.form);
        ASSERT_TRUE(text.has_value()) << c.stored;
        EXPECT_EQ(*text, QString::fromLatin1(c.text)) << c.stored;
    }
    EXPECT_FALSE(access::dateTimeText(3.0e6, access::DateForm::Date).has_value());
    EXPECT_FALSE(access::dateTimeText(std::nan(""), access::DateForm::Date).has_value());
}

TEST(AccessValues, TextIsReadFromUtf16AndFromUnicodeCompression)
{
    // "São" compressed: one byte per character after FF FE.
    EXPECT_EQ(access::jet4Text(QByteArray("\xff\xfeS\xe3o", 5)), QStringLiteral("São"));
    // "µS/cm" as UTF-16LE (uncompressed).
    EXPECT_EQ(access::jet4Text(QByteArray("\xb5\x00S\x00/\x00"
                                          "c\x00m\x00",
                                          10)),
              QStringLiteral("µS/cm"));
    // Compressed "a", then a 00 switching to UTF-16 for "€" (U+20AC), then 00 back for "b".
    EXPECT_EQ(access::jet4Text(QByteArray("\xff\xfe"
                                          "a\x00\xac\x20\x00"
                                          "b",
                                          8)),
              QStringLiteral("a€b"));
    EXPECT_EQ(access::jet4Text(QByteArray()), QString());
    EXPECT_EQ(access::jet4Text(QByteArray("\xff\xfe", 2)), QString());
}

TEST(AccessValues, SinglesKeepTheirShortestDecimal)
{
    EXPECT_EQ(access::singleAsDouble(8.8f), 8.8);
    EXPECT_EQ(access::singleAsDouble(0.1875f), 0.1875);
    EXPECT_EQ(access::singleAsDouble(-0.1f), -0.1);
    EXPECT_EQ(access::singleAsDouble(3.4e-8f), 3.4e-8);
}
