#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <utility>

// MapServer 8 (Debian's mapserver-bin and cgi-mapserver) reading a map file we wrote: what it
// draws, serves and keeps of it, asked through its own programs, never through our own reading.
namespace cartolin::test {

struct ToolOutcome {
    int exitCode = -1; // -1 when it crashed or hung
    QByteArray out;
    QByteArray err;
};

// A program run to its end (within a minute), with what it wrote.
ToolOutcome runTool(const QString& program, const QStringList& args,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// False (with the test skipped by the caller) where MapServer is not installed, as on Windows.
bool mapServerInstalled();

class MapServerProbe {
  public:
    // Serves the maps under folder; its configuration file goes there too.
    explicit MapServerProbe(const QString& folder);

    // map2img draws the map into png.
    ToolOutcome draw(const QString& mapPath, const QString& png) const;

    // mapserv run as a web server runs it (CGI, GET) with the query string; the map is given by
    // its path.
    ToolOutcome serve(const QString& query) const;

    // The layers of the WMS capabilities as (name, title) pairs, the map's own first; XML text
    // decoded (an XML reader reads a carriage return as a line feed).
    QList<std::pair<QString, QString>> wmsLayers(const QString& mapPath) const;

    // The values of keys in the METADATA of layer, as mapserv's query templates show them: a
    // template printing them is written at headerPath (the layer's HEADER, which is replaced) and
    // the layer is queried over extent ("minx miny maxx maxy") through its own templates. A key missing from the answer
    // is absent from the result; the page itself goes to page when given.
    QHash<QString, QString> layerMetadata(const QString& mapPath, const QString& layer, const QString& extent,
                                          const QString& headerPath, const QStringList& keys,
                                          QByteArray* page = nullptr) const;

    // The answer to an nquery of layer over extent in text/html.
    ToolOutcome query(const QString& mapPath, const QString& layer, const QString& extent) const;

  private:
    QString config_;
};

// The EXTENT of a map file as "minx miny maxx maxy".
QString mapFileExtent(const QString& mapPath);

// An answer of mapserv: its Content-Type and the body after the CGI header lines.
struct CgiAnswer {
    QString contentType;
    QByteArray body;
};
CgiAnswer cgiAnswer(const QByteArray& out);

// What xmllint says of xml when it is not well-formed; empty when it is. xmllint (libxml2-utils)
// reads it from a file in folder.
QString xmlProblem(const QByteArray& xml, const QString& folder);

} // namespace cartolin::test
