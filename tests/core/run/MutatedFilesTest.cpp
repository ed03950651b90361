// Damaged databases: copies of the Access fixture and of its SQLite twin, cut short, with bits
// flipped, pages zeroed and random bytes written into their table definitions, each opened and
// run. Every one must end in the complete, correct shapes or in a clear error: no crash, no hang,
// no shape with records missing. The damage is drawn from a fixed seed, so a failure repeats;
// CARTOLIN_MUTATION_SEED draws another set.
#include "RecordingFrontEnd.h"
#include "TestDatabases.h"

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/database/Schema.h"
#include "core/run/RunDriver.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

using namespace cartolin;

namespace {

constexpr int kPage = 4096; // both files use pages of 4 KiB
// The limit for one damaged file, which covers both of its jobs, since the watchdog is armed once
// per file and not once per run.
constexpr auto kLongestCase = std::chrono::seconds(60);

// Aborts the whole test program when one case runs longer than it may: a hang is a failure that
// names its case, not a test run that never ends.
class Watchdog {
  public:
    // The thread sleeps untimed while disarmed. Once armed, it waits until the deadline, but wakes
    // early on disarm, on stop or on a new arm. It aborts only when wait_until returns false, that
    // is, when the deadline passed with none of those.
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!stopping_) {
                  if (!armed_) {
                      wake_.wait(lock, [this] { return armed_ || stopping_; });
                      continue;
                  }
                  // The copy lets the predicate see a re-arm. If arm() sets a new deadline,
                  // deadline_ differs from the copy, so the wait ends and the loop starts over
                  // with the new time instead of aborting on the old one.
                  const auto deadline = deadline_;
                  // Wakes when the case ends, another begins or the watch stops; else it hangs.
                  if (!wake_.wait_until(lock, deadline,
                                        [&] { return !armed_ || stopping_ || deadline_ != deadline; })) {
                      // name_ is read while the mutex is still held, so it is the name arm() set
                      // for the case that hangs.
                      std::fprintf(stderr, "The damaged-file case '%s' hangs.\n", name_.c_str());
                      std::abort();
                  }
              }
          })
    {
    }
    // This stops the thread whether or not a case is still armed, so a test that returns early
    // through a failed ASSERT still joins cleanly. The join must come before the members are
    // destroyed.
    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Each case gets a fresh kLongestCase counted from now, replacing any deadline left from the
    // previous case.
    void arm(const std::string& name)
    {
        {
            const std::lock_guard lock(mutex_);
            name_ = name;
            deadline_ = std::chrono::steady_clock::now() + kLongestCase;
            armed_ = true;
        }
        wake_.notify_all();
    }
    // This sends the thread back to its untimed wait until the next arm().
    void disarm()
    {
        {
            const std::lock_guard lock(mutex_);
            armed_ = false;
        }
        wake_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string name_;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false;
    bool stopping_ = false;
    // This is declared last, so the mutex, condition variable and flags it uses are constructed
    // before the thread starts in the initializer list.
    std::thread thread_;
};

// One run: a campaign day of one promoter, or one parameter over three promoters.
struct Job {
    ShapeKind kind;
    QStringList promoters;
    QList<QDate> days;
    QStringList parameterIds;
    QStringList parameterNames;
    CoordinateKind coordinates;
};

// The order here is the order of the reference outcomes: expected[j] is compared against runs of
// kJobs[j].
const Job kJobs[] = {
    {ShapeKind::Campaign, {QStringLiteral("TARVOSEL")}, {QDate(2024, 1, 16)}, {}, {}, CoordinateKind::Military},
    {ShapeKind::Parameter,
     {QStringLiteral("TARVOSEL"), QStringLiteral("Águas de Alvor"), QStringLiteral("GrisKamp")},
     {},
     {QStringLiteral("Temp")},
     {QStringLiteral("Temperatura da água")},
     CoordinateKind::Normal},
};

using Files = QMap<QString, QByteArray>;

// completed is false both when opening the source throws and when the run stops. message then
// holds the Error text or the last message shown.
struct Outcome {
    bool completed = false;
    QString message; // why it stopped
    Files files;
};

// Each call writes into its own temporary folders, so runs never see one another's files. An Error
// thrown while opening ends the job before any choices are made.
Outcome runJob(const QString& source, const Job& job)
{
    Outcome outcome;
    QTemporaryDir dir;
    const QString shapes = dir.filePath(QStringLiteral("shapes"));
    const QString templates = dir.filePath(QStringLiteral("templates"));
    QDir().mkpath(shapes);
    QDir().mkpath(templates);

    Choices choices;
    choices.Connection = std::make_unique<Database>();
    try {
        choices.Connection->open(source);
    } catch (const Error& error) {
        outcome.message = error.message();
        return outcome;
    }
    choices.ShapeKind = job.kind;
    choices.SystemName = QStringLiteral("Ria de São Tomé");
    choices.Promoters.assign(job.promoters);
    choices.CampaignTypeName = QStringLiteral("Monitorização Mensal");
    choices.CampaignTypeAbbrev = QStringLiteral("MM");
    choices.Days.assign(job.days);
    choices.ParameterIDs.assign(job.parameterIds);
    choices.ParameterNames.assign(job.parameterNames);
    fillShapeNames(choices);

    test::RecordingFrontEnd ui;
    const CoordinateKind coordinates = job.coordinates;
    // The coordinate kind is captured by value, so the callback does not refer to the Job.
    outcome.completed =
        runShapes(choices, {shapes, templates, [coordinates] { return coordinates; }}, ui) == RunOutcome::Completed;
    if (!outcome.completed && !ui.messages.isEmpty())
        outcome.message = ui.messages.last().text;
    for (const QString& folder : {shapes, templates})
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile file(QDir(folder).filePath(name));
            // The folder's page and serving files name the folder, which is each run's own.
            if (file.open(QIODevice::ReadOnly))
                outcome.files.insert(QFileInfo(folder).fileName() + QLatin1Char('/') + name,
                                     file.readAll().replace(QFileInfo(shapes).absoluteFilePath().toUtf8(), "SHAPES"));
        }
    return outcome;
}

// Every row of every table as sorted text, or nothing when the database cannot be read whole.
std::optional<QMap<QString, QStringList>> contentsOf(const QString& source)
{
    // Rows become '|'-joined value strings and are sorted, so two databases match when they hold
    // the same rows in any order. Any failure, from open or from a query, gives nullopt.
    try {
        Database db;
        db.open(source);
        QMap<QString, QStringList> tables;
        for (const QString& table : table::all()) {
            QSqlQuery query(db.handle());
            if (!query.exec(QStringLiteral("SELECT * FROM %1").arg(table)))
                return std::nullopt;
            QStringList rows;
            while (query.next()) {
                QStringList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i).toString();
                rows << row.join(QLatin1Char('|'));
            }
            // next() returning false can mean either the end or a read error. Checking lastError
            // after the loop tells the two apart, so a table cut short does not pass as a smaller
            // table.
            if (query.lastError().isValid())
                return std::nullopt;
            rows.sort();
            tables.insert(table, rows);
        }
        return tables;
    } catch (const Error&) {
        return std::nullopt;
    }
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, because the function returns a value. On failure it returns
    // whatever readAll gives an unopened file.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

struct Damage {
    std::string name;
    QByteArray bytes;
};

// The ways a file is damaged, drawn from rng. definitionPages: the pages holding the file's
// table definitions, where random bytes are written.
QList<Damage> damagesOf(const QByteArray& clean, const QList<int>& definitionPages, std::mt19937& rng)
{
    QList<Damage> damages;
    // Gives a uniform value from 0 to below-1, so below must be at least 1.
    const auto pick = [&](qsizetype below) {
        return static_cast<qsizetype>(std::uniform_int_distribution<qint64>(0, below - 1)(rng));
    };
    const qsizetype pages = clean.size() / kPage;
    for (int i = 0; i < 5; ++i) {
        // The first cut drops exactly the last page; a 40960-byte file becomes 36864 bytes. The
        // others take a random length from 0 to size-1, which can leave an empty file.
        const qsizetype size = i == 0 ? clean.size() - kPage : pick(clean.size());
        damages.append({QStringLiteral("cut to %1 bytes").arg(size).toStdString(), clean.left(size)});
    }
    for (int i = 0; i < 12; ++i) {
        QByteArray bytes = clean;
        const qsizetype at = pick(bytes.size());
        const int bit = int(pick(8));
        bytes[at] = char(bytes[at] ^ (1 << bit));
        damages.append({QStringLiteral("bit %1 of byte %2 flipped").arg(bit).arg(at).toStdString(), bytes});
    }
    // The 16 positions are drawn independently. Two flips of the same bit cancel, so fewer than 16
    // bits may end up changed.
    for (int i = 0; i < 4; ++i) {
        QByteArray bytes = clean;
        QStringList where;
        for (int k = 0; k < 16; ++k) {
            const qsizetype at = pick(bytes.size());
            bytes[at] = char(bytes[at] ^ (1 << pick(8)));
            where << QString::number(at);
        }
        damages.append(
            {QStringLiteral("16 bits flipped at %1").arg(where.join(QLatin1Char(' '))).toStdString(), bytes});
    }
    // Half of the zeroed pages hold rows, where damage is most likely to go unnoticed.
    QList<qsizetype> dataPages;
    // Page 0 is never considered here. The first byte of each page is compared with a value chosen
    // by format, and the SQLite case is recognised by definitionPages being exactly {0}.
    for (qsizetype page = 1; page < pages; ++page)
        if (clean.at(page * kPage) == (definitionPages == QList<int>{0} ? 0x0d : 0x01))
            dataPages << page;
    for (int i = 0; i < 8; ++i) {
        QByteArray bytes = clean;
        // Even i takes a data page when any were found. Odd i, or an empty list, takes any page
        // from 1 to pages-1.
        const qsizetype page =
            i % 2 == 0 && !dataPages.isEmpty() ? dataPages.at(pick(dataPages.size())) : 1 + pick(pages - 1);
        // The page is zeroed in place, so the file keeps its size.
        bytes.replace(page * kPage, kPage, QByteArray(kPage, 0));
        damages.append({QStringLiteral("page %1 zeroed").arg(page).toStdString(), bytes});
    }
    for (int i = 0; i < 10; ++i) {
        QByteArray bytes = clean;
        // For SQLite the list is {0}, so every rewrite lands on the first page.
        const qsizetype page = definitionPages.at(pick(definitionPages.size()));
        const qsizetype count = 1 + pick(16);
        QStringList where;
        for (qsizetype k = 0; k < count; ++k) {
            // On page 0 the first 100 bytes are skipped. The range is [page*kPage+100,
            // page*kPage+kPage); other pages use the whole page.
            const qsizetype at = page * kPage + (page == 0 ? 100 : 0) + pick(kPage - (page == 0 ? 100 : 0));
            // The random byte can equal the old one, leaving that position unchanged.
            bytes[at] = char(pick(256));
            where << QString::number(at);
        }
        damages.append({QStringLiteral("random bytes in the table definitions at %1")
                            .arg(where.join(QLatin1Char(' ')))
                            .toStdString(),
                        bytes});
    }
    return damages;
}

// Access pages of type 2 hold the table definitions; in SQLite the first page holds them.
QList<int> accessDefinitionPages(const QByteArray& file)
{
    QList<int> pages;
    for (int page = 1; page < file.size() / kPage; ++page)
        if (file.at(qsizetype(page) * kPage) == 0x02)
            pages << page;
    return pages;
}

// The parameter is true for the Access fixture and false for the SQLite twin built from the
// script.
class MutatedFiles : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(MutatedFiles, EndInCompleteShapesOrAClearError)
{
    const bool access = GetParam();
    if (access)
        CARTOLIN_SKIP_WITHOUT_ACCESS_READER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cleanPath = access ? test::testDataPath(QStringLiteral("brinestore-small.mdb"))
                                     : test::makeSqliteFromScript(dir, QStringLiteral("brinestore-small.sql"),
                                                                  QStringLiteral("clean.sqlite"));
    const QByteArray clean = readAll(cleanPath);
    // damagesOf counts and zeroes whole pages, so the clean file must be a whole number of pages.
    ASSERT_EQ(clean.size() % kPage, 0);
    const auto cleanContents = contentsOf(cleanPath);
    ASSERT_TRUE(cleanContents);
    // These clean runs are the reference each damaged run is compared against. They must complete,
    // or no comparison means anything.
    QList<Outcome> expected;
    for (const Job& job : kJobs) {
        expected << runJob(cleanPath, job);
        ASSERT_TRUE(expected.last().completed) << expected.last().message.toStdString();
    }

    // QString::toUInt gives 0 for text that is not a number, so a malformed value runs with seed
    // 0.
    const unsigned seed = qEnvironmentVariableIsSet("CARTOLIN_MUTATION_SEED")
                              ? qEnvironmentVariable("CARTOLIN_MUTATION_SEED").toUInt()
                              : 20261213U;
    // Adding 1 for Access makes the two formats draw different damage from the same seed.
    std::mt19937 rng(seed + (access ? 1U : 0U));
    const QList<Damage> damages = damagesOf(clean, access ? accessDefinitionPages(clean) : QList<int>{0}, rng);

    Watchdog watchdog;
    int refused = 0, identical = 0, changedData = 0;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(QStringLiteral("%1 (seed %2)").arg(QString::fromStdString(damage.name)).arg(seed).toStdString());
        watchdog.arm(damage.name);
        const QString path = dir.filePath(access ? QStringLiteral("damaged.mdb") : QStringLiteral("damaged.sqlite"));
        // The block closes the file, so every byte is written before the jobs open the damaged
        // copy.
        QFile::remove(path);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(damage.bytes);
        }
        // Each run falls into exactly one of three outcomes: refused with a message, identical to
        // the clean shapes, or different shapes backed by data that reads whole and has the same
        // row counts.
        for (qsizetype j = 0; j < qsizetype(std::size(kJobs)); ++j) {
            const Outcome outcome = runJob(path, kJobs[j]);
            if (!outcome.completed) {
                EXPECT_FALSE(outcome.message.trimmed().isEmpty()) << "stopped without a message";
                ++refused;
                continue;
            }
            if (outcome.files == expected[j].files) {
                ++identical;
                continue;
            }
            // Different shapes are right only when the file itself holds different values, with
            // every row still there: damage that reads as other data.
            const auto contents = contentsOf(path);
            ASSERT_TRUE(contents) << "shapes were written from a database that cannot be read whole";
            EXPECT_NE(*contents, *cleanContents) << "the same data gave other shapes";
            for (const QString& table : table::all())
                EXPECT_EQ(contents->value(table).size(), cleanContents->value(table).size())
                    << "rows of " << table.toStdString() << " went missing";
            ++changedData;
            std::cout << "[ damage read as data ] " << damage.name << '\n';
        }
        watchdog.disarm();
    }
    // Two runs per file, one for each entry of kJobs.
    std::cout << "[ damaged " << (access ? "Access" : "SQLite") << " files ] " << damages.size() << " files, "
              << 2 * damages.size() << " runs: " << refused << " refused with a message, " << identical
              << " gave the clean shapes, " << changedData << " gave the shapes of values changed by the damage\n";
}

// The names become the suffixes of the two instantiated tests.
INSTANTIATE_TEST_SUITE_P(Files, MutatedFiles, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "AccessFixture" : "SqliteTwin");
                         });
