/*
 * Runs MapServer's own programs in child processes and hands back what they print. A
 * MapServerProbe first writes a configuration that allows maps under its folder. draw runs
 * map2img, and serve runs mapserv as a CGI program with the query in the environment. wmsLayers,
 * query and layerMetadata build queries for serve and pick their answers apart with regular
 * expressions. cgiAnswer splits a mapserv answer into header and body, while mapFileExtent and
 * xmlProblem read a map file or check XML without MapServer.
 */
#include "MapServerProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace cartolin::test {

namespace {

const QString kMapserv = QStringLiteral("/usr/lib/cgi-bin/mapserv");

QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString xmlText(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" rather than "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    // XML reads every line end as a line feed.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

ToolOutcome runTool(const QString& program, const QStringList& args, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    ToolOutcome outcome;
    // When the program does not start or runs past 60000 ms, it is killed and the outcome is
    // returned as made: exit code -1 and no output.
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    // A crash keeps exit code -1, but its output is still read.
    if (process.exitStatus() == QProcess::NormalExit)
        outcome.exitCode = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

bool mapServerInstalled()
{
    return QFile::exists(kMapserv) && !QStandardPaths::findExecutable(QStringLiteral("map2img")).isEmpty();
}

MapServerProbe::MapServerProbe(const QString& folder) : config_(QDir(folder).filePath(QStringLiteral("ms.conf")))
{
    // MapServer 8 reads a map only where its configuration allows it: here any map under folder.
    QFile file(config_);
    // The pattern is the escaped absolute folder, anchored at the start and followed by a slash;
    // when the file cannot be written, nothing is reported here.
    if (file.open(QIODevice::WriteOnly))
        file.write(QStringLiteral("CONFIG\n  ENV\n    MS_MAP_PATTERN \"^%1/\"\n  END\nEND\n")
                       .arg(QRegularExpression::escape(QDir(folder).absolutePath()))
                       .toUtf8());
}

ToolOutcome MapServerProbe::draw(const QString& mapPath, const QString& png) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MAPSERVER_CONFIG_FILE"), config_);
    return runTool(QStringLiteral("map2img"),
                   {QStringLiteral("-conf"), config_, QStringLiteral("-m"), mapPath, QStringLiteral("-o"), png},
                   environment);
}

ToolOutcome MapServerProbe::serve(const QString& query) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MAPSERVER_CONFIG_FILE"), config_);
    environment.insert(QStringLiteral("REQUEST_METHOD"), QStringLiteral("GET"));
    environment.insert(QStringLiteral("QUERY_STRING"), query);
    // What a web server tells a CGI program, from which MapServer makes its own address.
    environment.insert(QStringLiteral("SERVER_NAME"), QStringLiteral("localhost"));
    environment.insert(QStringLiteral("SERVER_PORT"), QStringLiteral("80"));
    environment.insert(QStringLiteral("SCRIPT_NAME"), QStringLiteral("/cgi-bin/mapserv"));
    // mapserv is given no arguments; everything it reads comes from the environment set above.
    return runTool(kMapserv, {}, environment);
}

QList<std::pair<QString, QString>> MapServerProbe::wmsLayers(const QString& mapPath) const
{
    const ToolOutcome answer =
        serve(QStringLiteral("map=%1&SERVICE=WMS&VERSION=1.1.1&REQUEST=GetCapabilities").arg(encoded(mapPath)));
    QList<std::pair<QString, QString>> layers;
    // Comments may stand between the Layer tag, its Name and its Title; pairs come out in document
    // order.
    static const QRegularExpression layer(
        QStringLiteral(
            "<Layer[^>]*>\\s*(?:<!--.*?-->\\s*)*<Name>(.*?)</Name>\\s*(?:<!--.*?-->\\s*)*<Title>(.*?)</Title>"),
        QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch& match : layer.globalMatch(QString::fromUtf8(answer.out)))
        layers.append({xmlText(match.captured(1)), xmlText(match.captured(2))});
    return layers;
}

ToolOutcome MapServerProbe::query(const QString& mapPath, const QString& layer, const QString& extent) const
{
    return serve(QStringLiteral("map=%1&mode=nquery&qlayer=%2&mapext=%3")
                     .arg(encoded(mapPath), encoded(layer), encoded(extent)));
}

QHash<QString, QString> MapServerProbe::layerMetadata(const QString& mapPath, const QString& layer,
                                                      const QString& extent, const QString& headerPath,
                                                      const QStringList& keys, QByteArray* page) const
{
    // MapServer puts a layer's metadata in for "[metadata_KEY_esc]" in a query template, URL-encoded
    // (a value put in as it is would be read again for tags of its own), here between control
    // characters.
    QByteArray probe = "<!-- MapServer Template -->\n";
    for (qsizetype k = 0; k < keys.size(); ++k)
        probe += "\x02" + QByteArray::number(k) + ":[metadata_" + keys[k].toUtf8() + "_esc]\x03\n";
    QFile file(headerPath);
    // A header that cannot be written in full gives an empty result without asking mapserv.
    if (!file.open(QIODevice::WriteOnly) || file.write(probe) != probe.size())
        return {};
    file.close();
    // Asked for another format than text/html, which the map's query page answers, mapserv
    // answers through the layer's own HEADER and TEMPLATE.
    const ToolOutcome answer = serve(QStringLiteral("map=%1&mode=nquery&qlayer=%2&mapext=%3&qformat=text/plain")
                                         .arg(encoded(mapPath), encoded(layer), encoded(extent)));
    // page is filled before the exit code is checked, so a failed answer can still be looked at.
    if (page)
        *page = answer.out;
    QHash<QString, QString> values;
    if (answer.exitCode != 0)
        return values;
    static const QRegularExpression value(QStringLiteral("\x02(\\d+):(.*?)\x03"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch& match : value.globalMatch(QString::fromUtf8(answer.out))) {
        const int k = match.captured(1).toInt();
        const QString shown = match.captured(2);
        // A key MapServer does not know leaves its tag as it stands.
        if (k < keys.size() && !shown.startsWith(QStringLiteral("[metadata_")))
            values.insert(keys[k], QUrl::fromPercentEncoding(shown.toLatin1()));
    }
    return values;
}

QString mapFileExtent(const QString& mapPath)
{
    QFile file(mapPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The two-space indentation picks the EXTENT at that depth only; a missing line or unreadable
    // file gives an empty string.
    static const QRegularExpression extent(QStringLiteral("\n  EXTENT ([^\n]+)\n"));
    return extent.match(QString::fromUtf8(file.readAll())).captured(1);
}

CgiAnswer cgiAnswer(const QByteArray& out)
{
    CgiAnswer answer;
    // The headers end at the first blank CRLF line; without one, both fields stay empty.
    const qsizetype end = out.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    // Lines are split on \n and trimmed, which drops each \r; the header name is matched in any
    // case, and its 13 characters of "content-type:" are cut off.
    for (const QByteArray& line : out.left(end).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-type:"))
            answer.contentType = QString::fromLatin1(trimmed.mid(13).trimmed());
    }
    answer.body = out.mid(end + 4);
    return answer;
}

QString xmlProblem(const QByteArray& xml, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("answer.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        return QStringLiteral("could not write ") + path;
    file.close();
    // --noout makes xmllint print only problems; any non-zero exit, including -1 when it cannot be
    // run, counts as a problem.
    const ToolOutcome lint = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    return lint.exitCode == 0 ? QString() : QStringLiteral("xmllint: ") + QString::fromUtf8(lint.err);
}

} // namespace cartolin::test
