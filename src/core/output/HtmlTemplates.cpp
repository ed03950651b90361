#include "core/output/HtmlTemplates.h"

#include "core/gathering/ShapeLayout.h"
#include "core/job/ShapeJob.h"
#include "core/output/AtomicFiles.h"
#include "core/output/MapNames.h"
#include "core/strings/Windows1252.h"

#include <QDir>
#include <iterator>
#include <utility>

namespace cartolin {

namespace {

constexpr const char* kLineEnd = "\r\n";

// MapServer refuses a template whose first line does not name it as one.
constexpr const char* kTemplateMark = "<!-- MapServer Template -->";

constexpr const char* kScript[] = {
    "<script language=javascript>",
    "",
    "function FormatData(Data) { ",
    "    var re, rplc; ",
    "    re = /(\\d{4})(\\d{2})(\\d{2})/g;",
    "    rplc = '$3' + '-' + '$2' + '-' + '$1';",
    "    Data = Data.replace(re,rplc);",
    "    return(Data);",
    "}",
    "",
    "function FormatNumber(argvalue, addzero, decimaln) {",
    "  var numOfDecimal = (decimaln == null) ? 2 : decimaln;",
    "  var number = 1;",
    "",
    "  number = Math.pow(10, numOfDecimal);",
    "",
    "  argvalue = Math.round(parseFloat(argvalue) * number) / number;",
    "  argvalue = '' + argvalue;",
    "",
    "  if (argvalue.indexOf('.') == 0)",
    "    argvalue = '0' + argvalue;",
    "",
    "  if (addzero == true) {",
    "    if (argvalue.indexOf('.') == -1)",
    "      argvalue = argvalue + '.';",
    "",
    "    while ((argvalue.indexOf('.') + 1) > (argvalue.length - numOfDecimal))",
    "      argvalue = argvalue + '0';",
    "  }",
    "",
    "  return argvalue;",
    "}",
    "",
    "</script>",
};

constexpr const char* kTitle =
    "<BODY id='body'><h4><b><FONT face=Verdana size=3 style='FONT-VARIANT: small-caps'>An\xE1lises - "
    "</FONT></b><b><FONT face=Verdana size=3>[map_pontos_metadata_descricao]</FONT>  </b></h4><p>";

constexpr const char* kHeadingStart = "<th><FONT face=Arial color=white size=1><p style='margin-top: 0; "
                                      "margin-bottom: 0'>";
constexpr const char* kHeadingMiddle = "</p><p style='margin-top: 0; margin-bottom: 0'>";
constexpr const char* kHeadingEnd = "</p></FONT></th>";
constexpr const char* kPlainHeadingStart = "<th><FONT face=Arial color=white size=1>";
constexpr const char* kPlainHeadingEnd = " </FONT></th>";

constexpr const char* kNumberCellStart = "<script language=javascript> document.write('<td align=center><font "
                                         "face=arial size=1  >' + FormatNumber('[";
constexpr const char* kNumberCell3End = "]', true, 3) + '</td>'); </script>";
constexpr const char* kNumberCell2End = "]', true, 2) + '</td>'); </script>";
constexpr const char* kTextCellStart = "<td align=center><font face=arial size=1  >[";
constexpr const char* kTextCellEnd = "]</td>";
constexpr const char* kDateCellStart = "<script language=javascript> document.write('<td align=center><font "
                                       "face=arial size=1  >' + FormatData('[";
constexpr const char* kDateCellEnd = "]') + '</td>'); </script>";

// The promoters whose templates have rules of their own: whether they measure the maximum depth, and
// which text attribute a parameter shape adds after its date for them, counted back from the last
// (1 the promoter, 2 the laboratory; 0 none).
struct PromoterRule {
    const char* name;
    bool measuresMaximumDepth;
    int extraTextFromLast;
};

constexpr PromoterRule kPromoterRules[] = {
    {"TARVOSEL", false, 2}, {"UMEK", false, 1},   {"GrisKamp", false, 1},
    {"PELVA", false, 0},    {"NorQuil", true, 0}, {"CORVAN", true, 0},
};

const PromoterRule* ruleOf(const QString& promoter)
{
    for (const PromoterRule& rule : kPromoterRules)
        if (promoter == QLatin1String(rule.name))
            return &rule;
    return nullptr;
}

// The text attributes (1-based) that a shape's heading and body both add after the date: for a
// parameter shape, those of the first chosen promoter that has a rule; none otherwise.
QList<int> promoterTexts(const ShapeJob& job, const ShapeLayout& table)
{
    if (job.kind != ShapeKind::Parameter)
        return {};
    for (const QString& promoter : job.promoters)
        if (const PromoterRule* rule = ruleOf(promoter))
            return rule->extraTextFromLast == 0 ? QList<int>{}
                                                : QList<int>{table.StringFieldCount + 1 - rule->extraTextFromLast};
    return {};
}

// The maximum depth is shown unless any chosen promoter is one that does not measure it.
bool showsMaximumDepth(const ShapeJob& job)
{
    for (const QString& promoter : job.promoters)
        if (const PromoterRule* rule = ruleOf(promoter); rule && !rule->measuresMaximumDepth)
            return false;
    return true;
}

class Lines {
  public:
    Lines() { line(kTemplateMark); }
    Lines& operator<<(const char* text)
    {
        bytes_ += text;
        return *this;
    }
    Lines& operator<<(const QByteArray& text)
    {
        bytes_ += text;
        return *this;
    }
    void line(const char* text) { bytes_.append(text).append(kLineEnd); }
    void end() { bytes_ += kLineEnd; }
    // Attribute names and units (database text): escaped for HTML, nothing of them lost. A bracket
    // becomes a character reference too: MapServer reads "[...]" in a template as a tag of its own
    // ("[include src=FILE]" reads a file, "[metadata_KEY]" shows the map's settings).
    Lines& html(const QString& text)
    {
        qsizetype from = 0;
        for (qsizetype at = 0; at < text.size(); ++at) {
            const QChar c = text.at(at);
            if (c != QLatin1Char('[') && c != QLatin1Char(']'))
                continue;
            appendWindows1252Html(QStringView(text).mid(from, at - from), bytes_);
            bytes_ += c == QLatin1Char('[') ? "&#91;" : "&#93;";
            from = at + 1;
        }
        appendWindows1252Html(QStringView(text).mid(from), bytes_);
        return *this;
    }
    QByteArray bytes() const { return bytes_; }

  private:
    QByteArray bytes_;
};

void unitHeading(Lines& out, const QString& name, const QString& unit)
{
    out << kHeadingStart;
    out.html(name) << kHeadingMiddle << "[";
    out.html(unit) << "]" << kHeadingEnd;
    out.end();
}

void fixedUnitHeading(Lines& out, const QString& name, const char* unit)
{
    out << kHeadingStart;
    out.html(name) << kHeadingMiddle << unit << kHeadingEnd;
    out.end();
}

void plainHeading(Lines& out, const QString& name)
{
    out << kPlainHeadingStart;
    out.html(name) << kPlainHeadingEnd;
    out.end();
}

void cell(Lines& out, const char* start, const QByteArray& field, const char* end)
{
    out << start << field << end;
    out.end();
}

} // namespace

QByteArray headerTemplate(const ShapeJob& job, const ShapeLayout& table)
{
    Lines out;
    const int scriptLines = static_cast<int>(std::size(kScript));
    for (int line = 0; line < scriptLines - 1; ++line)
        out.line(kScript[line]);
    out << kScript[scriptLines - 1]; // no line break: the next line's blank follows "</script>"
    out.line(" ");
    out.line(kTitle);
    out.line("<table cellspacing=2>");
    out.line("<tr bgcolor=#333399>");

    const int numericCount = table.NumericFieldCount;
    for (int k = 1; k <= numericCount - 1; ++k)
        unitHeading(out, table.NumericFields(k), table.NumericUnits(k));
    if (showsMaximumDepth(job))
        unitHeading(out, table.NumericFields(numericCount), table.NumericUnits(numericCount));
    for (int k = 1; k <= table.StringFieldFirst; ++k)
        plainHeading(out, table.StringFields(k));
    if (table.StringFieldFirst + 1 <= table.StringFieldCount)
        fixedUnitHeading(out, table.StringFields(table.StringFieldFirst + 1), "[hh:mm]");
    for (int k = 1; k <= table.DateFieldCount; ++k)
        fixedUnitHeading(out, table.DateFields(k), "[dd-mm-aa]");

    for (const int k : promoterTexts(job, table))
        plainHeading(out, table.StringFields(k));
    out.line("</th></tr>");
    return out.bytes();
}

QByteArray bodyTemplate(const ShapeJob& job, const ShapeLayout& table)
{
    QList<QByteArray> fields;
    for (const DbaseField& field : table.Fields)
        fields << field.name;
    const int numericCount = table.NumericFieldCount;
    Lines out;
    out.line("<tr>");
    for (int k = 1; k <= numericCount - 2; ++k)
        cell(out, kNumberCellStart, fields[numericFieldPosition(k)], kNumberCell3End);
    cell(out, kNumberCellStart, fields[numericFieldPosition(numericCount - 1)], kNumberCell2End);
    if (showsMaximumDepth(job))
        cell(out, kNumberCellStart, fields[numericFieldPosition(numericCount)], kNumberCell2End);

    const bool parameterShape = job.kind == ShapeKind::Parameter;
    // A parameter shape leaves its method, laboratory and promoter to the promoter's rule.
    const int plainTexts = parameterShape ? table.StringFieldCount - 3 : table.StringFieldCount;
    for (int k = 1; k <= plainTexts; ++k)
        cell(out, kTextCellStart, fields[textFieldPosition(table, k)], kTextCellEnd);
    for (int k = 1; k <= table.DateFieldCount; ++k)
        cell(out, kDateCellStart, fields[dateFieldPosition(table, k)], kDateCellEnd);

    for (const int k : promoterTexts(job, table))
        cell(out, kTextCellStart, fields[textFieldPosition(table, k)], kTextCellEnd);
    out.line("</tr>");
    return out.bytes();
}

namespace {

// The served table gives a day as 2024-01-23; the templates' FormatData shows 20240123 as 23-01-2024.
const char* const kServedDays =
    "<script language=javascript>\r\n"
    "if (typeof FormatData == 'function') {\r\n"
    "  var FormatDataOfTemplate = FormatData;\r\n"
    "  FormatData = function(day) { return FormatDataOfTemplate(String(day).replace(/^(\\d{4})-(\\d{2})-(\\d{2})$/, "
    "'$1$2$3')); };\r\n"
    "}\r\n"
    "</script>\r\n";

} // namespace

QByteArray queryPage(const QString& layer, const QByteArray& header, const QByteArray& body)
{
    // The same text in UTF-8, without its first line, the template mark, which the page has once.
    const auto rest = [](const QByteArray& bytes) {
        const qsizetype end = bytes.indexOf('\n');
        return decodeWindows1252(end < 0 ? QByteArray() : bytes.mid(end + 1)).toUtf8();
    };
    // The layer's served name is plain (letters, digits, '_', '-', '.'): it cannot end the quotes.
    QByteArray page = QByteArray(kTemplateMark) + kLineEnd;
    page += "[resultset layer=\"" + layer.toUtf8() + "\"]" + rest(header) + kServedDays + "[feature]" + rest(body) +
            "[/feature][/resultset]" + kLineEnd;
    return page;
}

void WriteTemplates(const ShapeJob& job, const ShapeLayout& table, StagedOutput& output)
{
    const QString& name = job.name;
    // All are made before any is written, so a fault in the table leaves the files alone.
    const QByteArray header = headerTemplate(job, table);
    const QByteArray body = bodyTemplate(job, table);
    const QByteArray page = queryPage(servedLayerName(name), header, body);
    for (const auto& [suffix, bytes] :
         {std::pair{QStringLiteral("_Header.html"), header}, std::pair{QStringLiteral("_body.html"), body},
          std::pair{QString::fromLatin1(kQueryPageSuffix), page}})
        output.writeFile(output.stage(job.templatesFolder, name, suffix), bytes);
}

} // namespace cartolin
