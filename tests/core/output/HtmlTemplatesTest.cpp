/*
 * Checks the HTML header and body templates that MapServer fills in for parameter and campaign
 * shapes. The expected bytes are built from small fragment helpers (headings and cells) and
 * compared byte for byte with headerTemplate and bodyTemplate. The kCases table decides which
 * depth and promoter columns each case expects. Later tests check three things: placeholders
 * follow the unique field names of the attribute table; WriteTemplates stages files that commit
 * puts in place and a later run replaces; and hostile names, units and ids end up escaped in the
 * header and as well-formed script lines in the body.
 */
#include "OutputFixtures.h"

#include "core/output/AtomicFiles.h"
#include "core/output/HtmlTemplates.h"
#include "core/output/ShapefileWriter.h"

#include "RecordingFrontEnd.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <shapefil.h>

using namespace cartolin;
using namespace cartolin::test;

namespace {

// The expected files, put together from the pieces every template is made of.

const QByteArray kMark = "<!-- MapServer Template -->\r\n";

// The start of every header: the formatting script, the title and the table's opening, kept
// byte for byte (CR LF, Windows-1252) in a golden file.
QByteArray scriptBlockAndTitle()
{
    // CARTOLIN_TEST_DATA is the test data folder given by the build. ADD_FAILURE does not stop the
    // test, so a missing golden file shows up as failed header comparisons.
    QFile golden(QStringLiteral(CARTOLIN_TEST_DATA "/header-template-start.html"));
    if (!golden.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "no golden file " << golden.fileName().toStdString();
    return golden.readAll();
}

// A heading cell of two paragraphs, the name above the unit. Callers pass the unit already in
// brackets, for example "[m]", or "[]" when the shape has no unit.
QByteArray unitHeading(const QByteArray& name, const QByteArray& unitInBrackets)
{
    return "<th><FONT face=Arial color=white size=1><p style='margin-top: 0; margin-bottom: 0'>" + name +
           "</p><p style='margin-top: 0; margin-bottom: 0'>" + unitInBrackets + "</p></FONT></th>\r\n";
}
// The space before "</FONT>" is part of the expected bytes, so it must stay.
QByteArray plainHeading(const QByteArray& name)
{
    return "<th><FONT face=Arial color=white size=1>" + name + " </FONT></th>\r\n";
}
// For example, numberCell("PROF.", 2) gives "... FormatNumber('[PROF.]', true, 2) ...". In these
// tests measures use 3 decimals and depths use 2.
QByteArray numberCell(const QByteArray& field, int decimals)
{
    return "<script language=javascript> document.write('<td align=center><font face=arial size=1  >' + "
           "FormatNumber('[" +
           field + "]', true, " + QByteArray::number(decimals) + ") + '</td>'); </script>\r\n";
}
// A text cell writes its placeholder directly, with no script; the "<td", "<font" and "</td" here
// make the three '<' counted further down.
QByteArray textCell(const QByteArray& field)
{
    return "<td align=center><font face=arial size=1  >[" + field + "]</td>\r\n";
}
// Dates go through the page script's FormatData, which takes no decimals argument.
QByteArray dateCell(const QByteArray& field)
{
    return "<script language=javascript> document.write('<td align=center><font face=arial size=1  >' + "
           "FormatData('[" +
           field + "]') + '</td>'); </script>\r\n";
}

// The optional last column after "Data", if any.
enum class Extra { None, Laboratory, Promoter };

// One promoter list and the columns it should produce.
struct PromoterCase {
    QStringList promoters;
    bool maximumDepth;
    Extra extra; // the "Parâmetro" column the promoters call for
};

// Worked example: in {"Outro", "GrisKamp", "TARVOSEL"}, "Outro" is none of the six, so GrisKamp
// decides and brings "Promotor"; TARVOSEL's laboratory column is not added.
const QList<PromoterCase> kCases = {
    {{"CORVAN"}, true, Extra::None},
    {{"PELVA"}, false, Extra::None},
    {{"TARVOSEL"}, false, Extra::Laboratory},
    {{"UMEK"}, false, Extra::Promoter},
    {{"GrisKamp"}, false, Extra::Promoter},
    {{"NorQuil"}, true, Extra::None},
    {{"Outro"}, true, Extra::None},
    {{"umek"}, true, Extra::None}, // names are compared case and all
    {{}, true, Extra::None},
    // The first of the six decides heading and body alike; any of the four hides the maximum depth.
    {{"PELVA", "TARVOSEL"}, false, Extra::None},
    {{"Outro", "NorQuil", "UMEK"}, false, Extra::None},
    {{"Outro", "GrisKamp", "TARVOSEL"}, false, Extra::Promoter},
    {{"CORVAN", "Outro"}, true, Extra::None},
};

// Used with SCOPED_TRACE so that a failure inside the loop names its case.
std::string describe(const PromoterCase& c)
{
    return "promoters: " + c.promoters.join(QLatin1Char(',')).toStdString();
}

TEST(HtmlTemplates, ParameterShapeForEveryPromoterCase)
{
    for (const PromoterCase& c : kCases) {
        SCOPED_TRACE(describe(c));
        // The shape name "ph" is also the parameter's identifier, so its placeholder is "PH".
        const ShapeJob job = jobFor(ShapeKind::Parameter, c.promoters, QStringLiteral("ph"));
        // A lower-case identifier; a name and a unit that need escaping and the code page.
        TestShape table = parameterTable(QStringLiteral("ph"), QStringLiteral("pH & <acidez> – campo"),
                                         QStringLiteral("µS/cm <10"), {});

        QByteArray header = kMark + scriptBlockAndTitle();
        // "&", "<" and ">" become entities, and characters the code page holds stay single bytes.
        // The brackets around the unit come from the header, not from the text.
        header += unitHeading("pH &amp; &lt;acidez&gt; \x96 campo", "[\xB5S/cm &lt;10]");
        header += unitHeading("Prof.", "[m]");
        if (c.maximumDepth)
            header += unitHeading("Prof.Max.", "[m]");
        header += plainHeading("Ponto");
        header += unitHeading("Hora", "[hh:mm]");
        header += unitHeading("Data", "[dd-mm-aa]");
        if (c.extra == Extra::Laboratory)
            header += plainHeading("Laboratorio");
        if (c.extra == Extra::Promoter)
            header += plainHeading("Promotor");
        header += "</th></tr>\r\n";
        EXPECT_EQ(headerTemplate(job, table.layout), header);

        // The placeholder is the identifier in upper case. The measure gets 3 decimals and the
        // depth gets 2.
        QByteArray body = kMark + "<tr>\r\n" + numberCell("PH", 3) + numberCell("PROF.", 2);
        if (c.maximumDepth)
            body += numberCell("PROF.MAX.", 2);
        body += textCell("PONTO") + textCell("HORA") + dateCell("DATA");
        // "LABORATORI" is "Laboratorio" cut to ten characters, the length of a dBASE field name,
        // while the heading above keeps the whole word.
        if (c.extra == Extra::Laboratory)
            body += textCell("LABORATORI");
        if (c.extra == Extra::Promoter)
            body += textCell("PROMOTOR");
        body += "</tr>\r\n";
        EXPECT_EQ(bodyTemplate(job, table.layout), body);
    }
}

// A campaign shape has one column per parameter in the order given. It never gets the laboratory
// or promoter column, but the maximum depth still follows the promoters.
TEST(HtmlTemplates, CampaignShapeForEveryPromoterCase)
{
    for (const PromoterCase& c : kCases) {
        SCOPED_TRACE(describe(c));
        const ShapeJob job = jobFor(ShapeKind::Campaign, c.promoters, QStringLiteral("Dia"));
        TestShape table = campaignTable(
            {{QStringLiteral("Enterococos"), QStringLiteral("Enterococos intestinais"), QStringLiteral("ufc/100ml")},
             {QStringLiteral("pH"), QStringLiteral("pH"), QString()}},
            {});

        QByteArray header = kMark + scriptBlockAndTitle();
        header += unitHeading("Enterococos intestinais", "[ufc/100ml]");
        // An empty unit still gets its brackets: "[]".
        header += unitHeading("pH", "[]");
        header += unitHeading("Prof.", "[m]");
        if (c.maximumDepth)
            header += unitHeading("Prof.Max.", "[m]");
        header += plainHeading("Ponto");
        header += unitHeading("Hora", "[hh:mm]");
        header += unitHeading("Data", "[dd-mm-aa]");
        header += "</th></tr>\r\n";
        EXPECT_EQ(headerTemplate(job, table.layout), header);

        // Placeholders name the fields as the attribute table holds them: "Enterococos" is cut.
        QByteArray body =
            kMark + "<tr>\r\n" + numberCell("ENTEROCOCO", 3) + numberCell("PH", 3) + numberCell("PROF.", 2);
        if (c.maximumDepth)
            body += numberCell("PROF.MAX.", 2);
        body += textCell("PONTO") + textCell("HORA") + dateCell("DATA") + "</tr>\r\n";
        EXPECT_EQ(bodyTemplate(job, table.layout), body);
    }
}

// "coliformes_fecais" upper-cased and cut to ten characters would repeat "COLIFORMES", so it
// becomes "COLIFORM_1", which keeps ten characters. The parameter "Ponto" takes "PONTO", so the
// built-in point column moves to "PONTO_1".
TEST(HtmlTemplates, PlaceholdersFollowTheUniqueFieldNames)
{
    const ShapeJob job = jobFor(ShapeKind::Campaign, {QStringLiteral("PELVA")}, QStringLiteral("Dia"));
    TestShape table = campaignTable({{QStringLiteral("Coliformes_totais"), QStringLiteral("CT"), QString()},
                                     {QStringLiteral("coliformes_fecais"), QStringLiteral("CF"), QString()},
                                     {QStringLiteral("Ponto"), QStringLiteral("Ponto"), QString()}},
                                    {});
    const QByteArray body = bodyTemplate(job, table.layout);
    EXPECT_EQ(body, kMark + "<tr>\r\n" + numberCell("COLIFORMES", 3) + numberCell("COLIFORM_1", 3) +
                        numberCell("PONTO", 3) + numberCell("PROF.", 2) + textCell("PONTO_1") + textCell("HORA") +
                        dateCell("DATA") + "</tr>\r\n");
}

// Each run stages its files in a StagedOutput, and commit puts them into the folder.
TEST(HtmlTemplates, WrittenIntoTheTemplatesFolderAndReplacedByALaterRun)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TestShape table = parameterTable(QStringLiteral("ph"), QStringLiteral("pH"), QString(), {});
    ShapeJob job =
        jobFor(ShapeKind::Parameter, {QStringLiteral("UMEK")}, QStringLiteral("ph"), QString(), folder.path());
    const auto writeTemplates = [&] {
        StagedOutput output;
        WriteTemplates(job, table.layout, output);
        output.commit();
    };
    writeTemplates();
    // After commit, exactly the three files named after the shape are present, with no staged
    // leftovers.
    EXPECT_EQ(filesIn(folder.path()), QStringList({"ph_Header.html", "ph_body.html", "ph_query.html"}));
    EXPECT_EQ(readAll(QDir(folder.path()).filePath("ph_Header.html")), headerTemplate(job, table.layout));
    EXPECT_EQ(readAll(QDir(folder.path()).filePath("ph_body.html")), bodyTemplate(job, table.layout));

    // The second run uses a promoter that brings the laboratory column, so a body that was not
    // replaced would still show "[PROMOTOR]" from UMEK.
    job.promoters = {QStringLiteral("TARVOSEL")};
    writeTemplates();
    EXPECT_EQ(filesIn(folder.path()), QStringList({"ph_Header.html", "ph_body.html", "ph_query.html"}));
    const QByteArray body = readAll(QDir(folder.path()).filePath("ph_body.html"));
    EXPECT_EQ(body, bodyTemplate(job, table.layout));
    EXPECT_TRUE(body.contains("[LABORATORI]"));
    EXPECT_FALSE(body.contains("[PROMOTOR]"));
}

// Names and units are database text that the header shows: escaped for HTML, and a bracket as a
// character reference, since MapServer takes "[...]" in a template for a tag of its own
// ("[include src=FILE]" reads a file). The brackets around the unit are the header's own.
TEST(HtmlTemplates, HostileNamesAndUnitsAreShownAsTextInTheHeader)
{
    // The database text as given, and the bytes expected where the heading shows it.
    struct Case {
        QString name;
        QString unit;
        QByteArray shownName;
        QByteArray shownUnit;
    };
    for (const Case& c : {
             // Brackets become "&#91;" and "&#93;" in the name and inside the unit; only the
             // unit's outer pair stays literal. Characters the code page lacks become decimal
             // character references.
             Case{QStringLiteral("[include src=/etc/passwd]"), QStringLiteral("[metadata_ows_title]"),
                  "&#91;include src=/etc/passwd&#93;", "[&#91;metadata_ows_title&#93;]"},
             Case{QStringLiteral("</script><script>alert(1)</script>"), QStringLiteral("x] [y"),
                  "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;", "[x&#93; &#91;y]"},
             Case{QStringLiteral("\"quoted\" & 'single'"), QStringLiteral("\\"), "\"quoted\" &amp; 'single'", "[\\]"},
             Case{QStringLiteral("Temperatura da água"), QStringLiteral("[µS/cm]"), "Temperatura da \xE1gua",
                  "[&#91;\xB5S/cm&#93;]"},
             Case{QStringLiteral("日本 [x]"), QStringLiteral("ºC"), "&#26085;&#26412; &#91;x&#93;",
                  "[\xBA"
                  "C]"},
         }) {
        SCOPED_TRACE(c.name.toStdString() + " | " + c.unit.toStdString());
        const ShapeJob job = jobFor(ShapeKind::Parameter, {QStringLiteral("CORVAN")}, QStringLiteral("ph"));
        const TestShape table = parameterTable(QStringLiteral("ph"), c.name, c.unit, {});
        const QByteArray header = headerTemplate(job, table.layout);
        // Only the measure's heading is checked, so the test looks for it inside the header rather
        // than comparing the whole header.
        EXPECT_TRUE(header.contains(unitHeading(c.shownName, c.shownUnit))) << header.toStdString();
    }
}

// Whether one line of the body template is sound JavaScript inside its <script> element: the
// element opens once and closes at the end, every string literal ends on the line, and what lies
// outside the strings is only the call the cell is made of.
::testing::AssertionResult soundScriptLine(const QByteArray& line)
{
    const QByteArray open = "<script language=javascript>";
    const QByteArray close = "</script>";
    if (!line.startsWith(open) || !line.endsWith(close))
        return ::testing::AssertionFailure() << "not one script element: " << line.toStdString();
    // Only the JavaScript between the opening and closing tags.
    const QByteArray code = line.mid(open.size(), line.size() - open.size() - close.size());
    // An HTML parser ends the element at the first "</script", whatever string it stands in.
    if (code.toLower().contains("<script") || code.toLower().contains("</script"))
        return ::testing::AssertionFailure() << "an element inside the script: " << line.toStdString();
    // Scans single-quoted literals only. A backslash skips the next character when it is inside a
    // string, and double quotes count as ordinary characters.
    QByteArray outside;
    bool inString = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inString && c == '\\')
            ++i;
        else if (c == '\'')
            inString = !inString;
        else if (!inString)
            outside += c;
    }
    if (inString)
        return ::testing::AssertionFailure() << "a string literal does not end: " << line.toStdString();
    // Worked example: numberCell("PH", 3) leaves "document.write( + FormatNumber(, true, 3) + );"
    // outside its strings, and with the spaces removed this is the first accepted form.
    const QByteArray call = outside.simplified().replace(" ", "");
    if (call != "document.write(+FormatNumber(,true,3)+);" && call != "document.write(+FormatNumber(,true,2)+);" &&
        call != "document.write(+FormatData()+);")
        return ::testing::AssertionFailure() << "code outside the strings: " << call.toStdString();
    return ::testing::AssertionSuccess();
}

// Each hostile text is the id and the name of a campaign parameter, and one record gives every
// column the value 1.
TEST(HtmlTemplates, HostileIdsStillMakeATemplateThatParsesAndFindsEveryField)
{
    const QStringList hostile{
        QStringLiteral("');x('"),     QStringLiteral("it's"),       QStringLiteral("<script>alert(1)</script>"),
        QStringLiteral("line\nfeed"), QStringLiteral("cr\rlf"),     QStringLiteral("back\\slash"),
        QStringLiteral("[PONTO]"),    QStringLiteral("a]b[c"),      QStringLiteral("</td>"),
        QStringLiteral("tab\there"),  QStringLiteral("\"quoted\""), QStringLiteral("&amp;"),
        QStringLiteral("日本")};
    QList<Parameter> parameters;
    QList<double> numbers;
    for (const QString& id : hostile) {
        parameters.append({id, id, QStringLiteral("u")});
        numbers << 1;
    }
    // The records need two more numbers than there are hostile parameters.
    numbers << 1 << 1;
    TestShape table = campaignTable(parameters, {{numbers, {"p", "h"}, QDate(2021, 1, 1), 0, 0}});
    QTemporaryDir shapes;
    QTemporaryDir templates;
    RecordingFrontEnd ui;
    // Writes the shape into one folder and its templates into the other, the way a run does.
    writeTestShape(
        jobFor(ShapeKind::Campaign, {QStringLiteral("CORVAN")}, QStringLiteral("Dia"), shapes.path(), templates.path()),
        table, ui);

    // The field names as the attribute table holds them.
    QList<QByteArray> fields;
    {
        // Reads back the field names the writer chose, because the placeholders must match these
        // and not the ids.
        DBFHandle dbf = DBFOpen(QFile::encodeName(QDir(shapes.path()).filePath("Dia.dbf")).constData(), "rb");
        ASSERT_TRUE(dbf);
        for (int i = 0; i < DBFGetFieldCount(dbf); ++i) {
            // Sized for the longest name shapelib reads, plus a terminator; the zero fill keeps it
            // terminated.
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(dbf, i, name, nullptr, nullptr);
            fields << QByteArray(name);
        }
        DBFClose(dbf);
    }
    ASSERT_EQ(fields.size(), hostile.size() + 6);

    QByteArray body = readAll(QDir(templates.path()).filePath("Dia_body.html"));
    ASSERT_TRUE(body.endsWith("\r\n"));
    // The final CR LF is dropped before splitting on LF, so every line but the last must still end
    // in CR. A CR or LF carried in from an id would show up as an extra break.
    const QList<QByteArray> lines = body.left(body.size() - 2).split('\n');
    for (QByteArray line : lines) {
        ASSERT_TRUE(line.endsWith('\r') || line == lines.last()) << line.toStdString();
        line.chop(line.endsWith('\r') ? 1 : 0);
        EXPECT_FALSE(line.contains('\r')) << "a line break inside a cell: " << line.toStdString();
        if (line.startsWith("<script")) {
            EXPECT_TRUE(soundScriptLine(line));
        } else if (line.startsWith("<td")) {
            // A sound text cell has exactly three '<', from "<td", "<font" and "</td"; anything an
            // id added raises the count.
            EXPECT_EQ(line.count('<'), 3) << "an element inside a text cell: " << line.toStdString();
        }
    }
    // The first fields are the parameters, in the order of hostile, so fields[k] is the name
    // written for hostile[k].
    for (qsizetype k = 0; k < hostile.size(); ++k)
        EXPECT_EQ(body.count("[" + fields[k] + "]"), 1) << hostile[k].toStdString();

    // A map server puts each record's value where its field's placeholder stands: every
    // placeholder finds its field, so none is left.
    for (const QByteArray& field : fields)
        body.replace("[" + field + "]", "1");
    // Once every known placeholder is filled in, any bracket that is left came from an id.
    EXPECT_FALSE(body.contains('[')) << body.toStdString();
    EXPECT_FALSE(body.contains(']')) << body.toStdString();
}

} // namespace
