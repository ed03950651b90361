// What a killed run leaves, and what the next run makes of it: earlier sets come back when their
// .shp is not in place, and go when it is; unfinished files go; nothing else is touched.
#include "core/output/InterruptedRuns.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

// "S:name" is a file of the shape folder, "T:name" one of the templates folder; its text is its
// own name, so that a file that moved can be told.
struct Case {
    const char* what;
    QStringList before;
    QStringList after; // "T:name=from" when the file holds what was written under another name
};

TEST(InterruptedRuns, EarlierSetsComeBackOrGoAndUnfinishedFilesGo)
{
    const QList<Case> cases{
        {"killed while the earlier set was set aside: it comes back, its .shp last",
         {"S:A#shp", "S:A#shx", "S:A.dbf", "S:A.cpg", "T:A_Header.html", "T:A_body.html", "S:A~shp", "S:A~dbf"},
         {"S:A.shp=A#shp", "S:A.shx=A#shx", "S:A.dbf", "S:A.cpg", "T:A_Header.html", "T:A_body.html"}},
        {"killed while new files arrived: the earlier ones come back over them",
         {"S:A#shp", "S:A#shx", "S:A#dbf", "S:A.dbf", "S:A~shp", "S:A~shx", "T:A#Header.html", "T:A_Header.html",
          "T:A#body.html", "T:A_body.html"},
         {"S:A.shp=A#shp", "S:A.shx=A#shx", "S:A.dbf=A#dbf", "T:A_Header.html=A#Header.html",
          "T:A_body.html=A#body.html"}},
        {"killed after the new set was in place: the earlier files go",
         {"S:A.shp", "S:A.shx", "S:A#shp", "S:A#shx", "S:A#qix", "T:A_body.html", "T:A#body.html"},
         {"S:A.shp", "S:A.shx", "T:A_body.html"}},
        {"every shape of the folder, not only the next run's",
         {"S:B~shp", "S:B~Header.html", "S:C#shp", "S:C#map", "T:D~body.html"},
         {"S:C.shp=C#shp", "S:C.map=C#map"}},
        {"the query page follows its shape like the templates",
         {"S:A#shp", "S:A~shp", "T:A#query.html", "T:A~query.html", "T:B~query.html"},
         {"S:A.shp=A#shp", "T:A_query.html=A#query.html"}},
        {"files that only look alike stay",
         {"S:A~shp.bak", "S:A~shpx", "S:notes#1.txt", "S:A#SHP", "S:~shp", "T:A#Header.htm", "S:index.html"},
         {"S:A~shp.bak", "S:A~shpx", "S:notes#1.txt", "S:A#SHP", "S:~shp", "T:A#Header.htm", "S:index.html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString shapes = dir.filePath(QStringLiteral("s"));
        const QString templates = dir.filePath(QStringLiteral("t"));
        QDir().mkpath(shapes);
        QDir().mkpath(templates);
        auto pathOf = [&](const QString& entry) {
            return QDir(entry.startsWith(u'S') ? shapes : templates).filePath(entry.mid(2));
        };
        for (const QString& entry : c.before) {
            QFile file(pathOf(entry));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(entry.mid(2).toUtf8());
        }

        recoverInterruptedRuns(shapes, templates);

        QStringList expected;
        for (const QString& entry : c.after) {
            const QString name = entry.section(u'=', 0, 0);
            const QString from = entry.contains(u'=') ? entry.section(u'=', 1) : name.mid(2);
            QFile file(pathOf(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_EQ(file.readAll(), from.toUtf8()) << name.toStdString();
            expected << name;
        }
        QStringList found;
        for (const QString& file : QDir(shapes).entryList(QDir::Files))
            found << QStringLiteral("S:") + file;
        for (const QString& file : QDir(templates).entryList(QDir::Files))
            found << QStringLiteral("T:") + file;
        expected.sort();
        found.sort();
        EXPECT_EQ(found, expected);
    }
}

} // namespace
