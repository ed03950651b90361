#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace cartolin {

class StagedOutput;

// What a shape folder needs to be served as a web map, written by every run beside the maps:
// - cartolin-mapserver.conf: a MapServer 8 configuration that lets mapserv read every map file of
//   the folder, and no other file (MS_MAP_PATTERN: the folder's path, then a file name ending in
//   .map). Given to mapserv as MAPSERVER_CONFIG_FILE, or its ENV line copied into /etc/mapserver.conf;
// - cartolin-apache.conf: an Apache 2.4 snippet that serves the folder at /cartolin/FOLDER/ and
//   Debian's mapserv (CGI) beside it at /cartolin/FOLDER/mapserv with that configuration;
// - index.html: one page showing every map of the folder (this run's and earlier ones), with
//   OpenLayers beside it (ol.js, ol.css and its licence, ol-LICENSE.md) so that it needs no network.
// The page names each map to mapserv by its path (map=FOLDER/NAME.map), and finds mapserv beside
// itself ("mapserv", same origin): both the snippet and scripts/serve-folder.sh put it there.
struct KitFile {
    QString name;   // the part before the suffix ("index")
    QString suffix; // ".html"
    QByteArray bytes;
};

// The kit for shapeFolder, whose map files are mapFiles (file names, "Temp.map").
QList<KitFile> servingKit(const QString& shapeFolder, const QStringList& mapFiles);

// The map files now in shapeFolder (through the file-system seam), in the reader's order.
QStringList mapFilesIn(const QString& shapeFolder);

// Stages every file of the kit of shapeFolder into output and writes it; the caller commits. Throws
// Error naming the file and the reason when one cannot be written.
void stageServingKit(const QString& shapeFolder, StagedOutput& output);

} // namespace cartolin
