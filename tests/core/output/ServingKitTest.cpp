// The serving kit a run writes beside the maps: names from the database and the folder's path
// reach a web page, an Apache snippet and a MapServer pattern, each quoted for its language, so
// that each reads back exactly the name and none of it as code.
#include "core/output/ServingKit.h"
#include "core/output/KitText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

// Names a shape or a folder may have: quotes, markup, the end of a script, URL and regex signs,
// letters outside ASCII, line separators.
const QStringList& hostileNames()
{
    static const QStringList names{
        QStringLiteral("Temp"),
        QStringLiteral("NH4+"),
        QStringLiteral("OD%"),
        QStringLiteral("a\"b'c"),
        QStringLiteral("</script><script>window.pwned=1</script>"),
        QStringLiteral("<!-- x"),
        QStringLiteral("Análises µ‰ ºC ã ç"),
        QStringLiteral("back\\slash & amp;"),
        QStringLiteral("line\u2028break\u2029end"),
        QStringLiteral("[^$.*?(){}|]"),
        QStringLiteral("𝔘nicode beyond the BMP"),
    };
    return names;
}

// A JavaScript string literal read back: its \uXXXX escapes and plain characters.
QString readJavaScriptString(const QString& literal, bool* ok)
{
    *ok = literal.size() >= 2 && literal.startsWith(QLatin1Char('"')) && literal.endsWith(QLatin1Char('"'));
    QString text;
    for (qsizetype i = 1; *ok && i < literal.size() - 1; ++i) {
        const QChar c = literal[i];
        if (c == QLatin1Char('"')) {
            *ok = false;
        } else if (c != QLatin1Char('\\')) {
            text += c;
        } else if (literal.mid(i + 1, 1) == QLatin1String("u")) {
            text += QChar(char16_t(literal.mid(i + 2, 4).toUShort(ok, 16)));
            i += 5;
        } else {
            text += literal[++i];
        }
    }
    return text;
}

TEST(KitText, EachQuotingReadsBackTheNameAndNothingOfItAsCode)
{
    for (const QString& name : hostileNames()) {
        SCOPED_TRACE(name.toStdString());

        const QString script = javaScriptString(name);
        bool ok = false;
        EXPECT_EQ(readJavaScriptString(script, &ok), name);
        EXPECT_TRUE(ok);
        // Inside an HTML script element: nothing that ends it, opens a comment or leaves ASCII.
        for (const QChar c : script.mid(1, script.size() - 2))
            EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'<' && c != u'>' && c != u'"' && c != u'&')
                << "character " << int(c.unicode());

        // Apache reads a quoted argument with \" and \\ as one character each.
        const QString apache = apacheString(name);
        QString readBack;
        for (qsizetype i = 1; i < apache.size() - 1; ++i)
            readBack += apache[i] == QLatin1Char('\\') ? apache[++i] : apache[i];
        EXPECT_EQ(readBack, name);

        // The regex matches the name alone: every sign it holds is taken literally.
        const QRegularExpression pattern(QStringLiteral("^") + extendedRegexLiteral(name) + QStringLiteral("$"));
        ASSERT_TRUE(pattern.isValid()) << pattern.errorString().toStdString();
        EXPECT_TRUE(pattern.match(name).hasMatch());
        QString other = name;
        other.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9 ]")), QStringLiteral("z"));
        if (other != name) {
            EXPECT_FALSE(pattern.match(other).hasMatch()) << other.toStdString();
        }
    }
    EXPECT_EQ(urlSafeName(QStringLiteral("Shapes São Brás/x")), QStringLiteral("Shapes-S-o-Br-s-x"));
    EXPECT_EQ(urlSafeName(QString()), QStringLiteral("shapes"));
}

// The page's script, the data the run wrote into it read back.
struct PageData {
    QString folder;
    QStringList mapFiles;
    QString script;
};

PageData readPage(const QByteArray& page)
{
    const QString text = QString::fromUtf8(page);
    PageData data;
    const qsizetype start = text.lastIndexOf(QStringLiteral("<script>"));
    const qsizetype end = text.indexOf(QStringLiteral("</script>"), start);
    data.script = text.mid(start, end - start);
    const QRegularExpressionMatch folder =
        QRegularExpression(QStringLiteral("const folder = (\"[^\"]*\");")).match(data.script);
    const QRegularExpressionMatch files =
        QRegularExpression(QStringLiteral("const mapFiles = \\[((?:\"[^\"]*\"(?:, )?)*)\\];")).match(data.script);
    bool ok = false;
    data.folder = readJavaScriptString(folder.captured(1), &ok);
    for (const QRegularExpressionMatch& file :
         QRegularExpression(QStringLiteral("\"[^\"]*\"")).globalMatch(files.captured(1)))
        data.mapFiles << readJavaScriptString(file.captured(0), &ok);
    return data;
}

TEST(ServingKit, ThePageCarriesTheFolderAndEveryMapFileAsText)
{
    QTemporaryDir dir;
    for (const QString& name : hostileNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = QDir(dir.path()).filePath(QString(name).replace(QLatin1Char('/'), QLatin1Char('_')));
        const QStringList maps{name + QStringLiteral(".map"), QStringLiteral("Temp.map")};
        const QList<KitFile> kit = servingKit(folder, maps);
        const auto page = std::find_if(kit.cbegin(), kit.cend(),
                                       [](const KitFile& file) { return file.name + file.suffix == "index.html"; });
        ASSERT_NE(page, kit.cend());
        const PageData data = readPage(page->bytes);
        EXPECT_EQ(data.folder, QDir::fromNativeSeparators(QDir(folder).absolutePath()));
        EXPECT_EQ(data.mapFiles, maps);
        // The one script ends where the page's own does: no name closed it early.
        EXPECT_EQ(QString::fromUtf8(page->bytes).count(QStringLiteral("</script>")), 2);
    }
}

TEST(ServingKit, TheMapServerPatternAllowsTheFolderMapsAndNothingElse)
{
    const QString folder = QStringLiteral("/srv/São \"Brás\" (+1)%");
    const QList<KitFile> kit = servingKit(folder, {});
    const QString config = QString::fromUtf8(kit.at(0).bytes);
    ASSERT_EQ(kit.at(0).name + kit.at(0).suffix, QStringLiteral("cartolin-mapserver.conf"));
    // The pattern as MapServer's reader gives it back: \" and \\ are one character each.
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("\n    MS_MAP_PATTERN \"((?:[^\"\\\\]|\\\\.)*)\"\n")).match(config);
    ASSERT_TRUE(line.hasMatch()) << config.toStdString();
    QString pattern;
    const QString quoted = line.captured(1);
    for (qsizetype i = 0; i < quoted.size(); ++i)
        pattern +=
            quoted[i] == QLatin1Char('\\') && (quoted[i + 1] == '"' || quoted[i + 1] == '\\') ? quoted[++i] : quoted[i];
    const QRegularExpression allowed(pattern);
    ASSERT_TRUE(allowed.isValid()) << pattern.toStdString();
    struct Case {
        QString path;
        bool served;
    };
    // The folder as the kit names it: absolute (on Windows with its drive).
    const QString served = QDir::fromNativeSeparators(QFileInfo(folder).absoluteFilePath());
    QString signsRead = served;
    signsRead.replace(QStringLiteral("(+1)"), QStringLiteral("1"));
    for (const Case& c :
         {Case{served + QStringLiteral("/Temp.map"), true}, Case{served + QStringLiteral("/NH4+ é.map"), true},
          Case{served + QStringLiteral("/Temp.map.txt"), false}, Case{served + QStringLiteral("/sub/Temp.map"), false},
          Case{served + QStringLiteral("/../etc/x.map"), false}, Case{served + QStringLiteral("x/Temp.map"), false},
          Case{signsRead + QStringLiteral("/Temp.map"), false},
          Case{QStringLiteral("/other") + served + QStringLiteral("/Temp.map"), false}})
        EXPECT_EQ(allowed.match(c.path).hasMatch(), c.served) << c.path.toStdString();
}

TEST(ServingKit, MapFilesAreTheFoldersMapsInReadingOrder)
{
    QTemporaryDir dir;
    for (const char* file :
         {"Temp_postgis.map", "Temp.map", "Álcool.map", "NH4+.map", "Temp.shp", "x.map.bak", ".map", "PO4~map"}) {
        QFile out(dir.filePath(QString::fromUtf8(file)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(mapFilesIn(dir.path()), (QStringList{QStringLiteral("Álcool.map"), QStringLiteral("NH4+.map"),
                                                   QStringLiteral("Temp.map"), QStringLiteral("Temp_postgis.map")}));
}

} // namespace
