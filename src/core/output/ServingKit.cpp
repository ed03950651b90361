/*
 * Builds the files that let a shape folder be served as a web map. servingKit makes them from the
 * folder's absolute path with '/' separators: a MapServer configuration that admits only the
 * folder's own .map files, an Apache snippet, the folder page with the folder and its map files
 * written into it, and the bundled OpenLayers files. mapFilesIn lists the maps in reading order.
 * stageServingKit first removes any aside copy a killed run left behind, then stages and writes
 * each file; committing is left to the caller.
 */
#include "core/output/ServingKit.h"

#include "core/basics/Error.h"
#include "core/basics/FileSystem.h"
#include "core/output/AtomicFiles.h"
#include "core/output/KitText.h"
#include "core/output/MapfileText.h"
#include "core/strings/ReadingOrder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

// Resources are registered by name, and Q_INIT_RESOURCE only works outside any namespace.
static void initKitResources()
{
    Q_INIT_RESOURCE(folderpage);
    Q_INIT_RESOURCE(openlayers);
}

namespace cartolin {

namespace {

// The folder as mapserv and the page name it: absolute, with '/' on every system.
QString servedFolder(const QString& shapeFolder)
{
    return QDir::fromNativeSeparators(QFileInfo(shapeFolder).absoluteFilePath());
}

QByteArray resource(const QString& path)
{
    initKitResources();
    QFile file(path);
    // A missing bundled file is reported as an Error that names its path and the reason.
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The program's copy of '%1' is missing: %2").arg(path, file.errorString()));
    return file.readAll();
}

QByteArray mapServerConfig(const QString& folder)
{
    // "[^/]+" admits a single file name, so a .map file in a subfolder of the folder, or a file
    // with any other suffix, does not match.
    const QString pattern = QStringLiteral("^") + extendedRegexLiteral(folder) + QStringLiteral("/[^/]+\\.map$");
    return QStringLiteral("# Lets MapServer 8 serve the map files of the folder %1, and no other file.\n"
                          "# Give it to mapserv as MAPSERVER_CONFIG_FILE (cartolin-apache.conf does), or copy\n"
                          "# the ENV line into /etc/mapserver.conf. Written by Cartolin.\n"
                          "CONFIG\n"
                          "  ENV\n"
                          "    MS_MAP_PATTERN %2\n"
                          "  END\n"
                          "END\n")
        .arg(mapComment(folder), mapString(pattern))
        .toUtf8();
}

QByteArray apacheSnippet(const QString& folder)
{
    // A folder ".../Lagoa" is served at "/cartolin/" + urlSafeName("Lagoa") + "/", and mapserv at
    // that URL plus "mapserv".
    const QString url = QStringLiteral("/cartolin/") + urlSafeName(QFileInfo(folder).fileName()) + QLatin1Char('/');
    const QString config = folder + QStringLiteral("/cartolin-mapserver.conf");
    // The ScriptAlias for mapserv comes before the Alias of the whole folder, because mod_alias
    // applies the first alias that matches, and the wider one would otherwise take mapserv's path.
    return QStringLiteral("# Serves the shape folder's page at %1 on Apache 2.4, with Debian's mapserv beside it.\n"
                          "# Needs the cgi module (a2enmod cgi) and a folder the web server's user can read.\n"
                          "# Written by Cartolin.\n"
                          "ScriptAlias %2 \"/usr/lib/cgi-bin/mapserv\"\n"
                          "<Location %2>\n"
                          "    SetEnv MAPSERVER_CONFIG_FILE %3\n"
                          "</Location>\n"
                          "Alias %4 %5\n"
                          "<Directory %5>\n"
                          "    Options None\n"
                          "    AllowOverride None\n"
                          "    Require all granted\n"
                          "</Directory>\n")
        .arg(url, apacheString(url + QStringLiteral("mapserv")), apacheString(config), apacheString(url),
             apacheString(folder + QLatin1Char('/')))
        .toUtf8();
}

QByteArray folderPage(const QString& folder, const QStringList& mapFiles)
{
    QStringList maps;
    for (const QString& file : mapFiles)
        maps << javaScriptString(file);
    // Each value is a JavaScript string literal made by javaScriptString, so a quote in a file
    // name cannot end it.
    const QString data = QStringLiteral("const folder = %1;\n      const mapFiles = [%2];")
                             .arg(javaScriptString(folder), maps.join(QStringLiteral(", ")));
    QString page = QString::fromUtf8(resource(QStringLiteral(":/folderpage/FolderPage.html")));
    // Every occurrence of the placeholder in the bundled page is replaced.
    page.replace(QStringLiteral("/* {data} */"), data);
    return page.toUtf8();
}

} // namespace

QList<KitFile> servingKit(const QString& shapeFolder, const QStringList& mapFiles)
{
    const QString folder = servedFolder(shapeFolder);
    return {
        {QStringLiteral("cartolin-mapserver"), QStringLiteral(".conf"), mapServerConfig(folder)},
        {QStringLiteral("cartolin-apache"), QStringLiteral(".conf"), apacheSnippet(folder)},
        {QStringLiteral("ol"), QStringLiteral(".js"), resource(QStringLiteral(":/openlayers/ol.js"))},
        {QStringLiteral("ol"), QStringLiteral(".css"), resource(QStringLiteral(":/openlayers/ol.css"))},
        {QStringLiteral("ol-LICENSE"), QStringLiteral(".md"), resource(QStringLiteral(":/openlayers/LICENSE.md"))},
        {QStringLiteral("index"), QStringLiteral(".html"), folderPage(folder, mapFiles)},
    };
}

QStringList mapFilesIn(const QString& shapeFolder)
{
    QStringList maps;
    for (const QString& file : fileSystem().files(shapeFolder))
        if (file.endsWith(QLatin1String(".map")) && file.size() > 4)
            maps << file;
    // By the maps' names without ".map", so that a shape's own map comes before its published
    // twin ("NH4.map", "NH4_postgis.map") whichever way a system's collator weighs '.' and '_'.
    const ReadingOrder order;
    std::stable_sort(maps.begin(), maps.end(), [&order](const QString& a, const QString& b) {
        const int byName = order.compare(a.chopped(4), b.chopped(4));
        // Names that the ReadingOrder finds equal are ordered by plain QString comparison, so the
        // order never depends on the order the files were listed in.
        return byName != 0 ? byName < 0 : a < b;
    });
    return maps;
}

void stageServingKit(const QString& shapeFolder, StagedOutput& output)
{
    for (const KitFile& file : servingKit(shapeFolder, mapFilesIn(shapeFolder))) {
        // An earlier kit file that a killed run left aside: the folder is this run's (it holds the
        // folder's lock), and the kit is made anew from the maps.
        QString reason;
        // The aside name comes from StagedOutput::asideName and lies in the shape folder itself.
        const QString aside = nativePath(QDir(shapeFolder).filePath(StagedOutput::asideName(file.name, file.suffix)));
        if (!fileSystem().remove(aside, reason))
            throw Error(QStringLiteral("Could not remove the leftover file '%1': %2").arg(aside, reason));
        // The file is only staged and written here; it takes effect when the caller commits the
        // output.
        output.writeFile(output.stage(shapeFolder, file.name, file.suffix), file.bytes);
    }
}

} // namespace cartolin
