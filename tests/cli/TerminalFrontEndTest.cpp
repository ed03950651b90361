// The run's front end on a terminal, in process: questions are answered by their kind, whatever
// their wording, and only the run's report reaches stdout.
#include "cli/TerminalFrontEnd.h"

#include <QString>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using namespace cartolin;
using cli::TerminalFrontEnd;
using Answer = TerminalFrontEnd::Answer;
using Question = FrontEnd::Question;

namespace {

// A temporary file standing in for one of the terminal's streams.
struct Stream {
    // A temporary file stands in for the stream, and std::fclose is its deleter. The given input
    // is written first and the file is then rewound, so the front end reads it from the start.
    explicit Stream(const QByteArray& input = {}) : file(std::tmpfile(), &std::fclose)
    {
        std::fwrite(input.constData(), 1, std::size_t(input.size()), file.get());
        std::rewind(file.get());
    }
    // Flushes and rewinds the file, reads everything written so far, and decodes it as local 8-bit
    // text.
    QString written() const
    {
        std::fflush(file.get());
        std::rewind(file.get());
        QByteArray bytes;
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
            bytes.append(buffer, qsizetype(n));
        return QString::fromLocal8Bit(bytes);
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file;
};

// Each case builds a front end over three temporary files, asks one question, and then checks the
// answer, stderr, and that stdout stayed empty.
TEST(TerminalFrontEnd, AnswersEachQuestionByItsKindNotByItsWording)
{
    const QString replaceWording =
        QStringLiteral(" Shape File(s) 'A.shp' already exists in Database. Replace existing record?");
    struct Case {
        const char* why;
        Question question;
        QString text;
        QString title;
        Answer registerShapes;
        Answer replace;
        QByteArray typed; // what the user types when asked
        bool expected;
        QString said; // what stderr shows
    };
    // The first four cases are answered by an option: the answer is printed after the question
    // with the option's name, and nothing is read. The last two use Ask: the prompt ends in
    // "[y/n]", "maybe" makes it ask again, " y " with spaces counts as yes, and end of input
    // counts as no.
    const Case cases[] = {
        {"reworded registration question",
         Question::AddToCatalogue,
         QStringLiteral("Record 'A.shp'?"),
         QStringLiteral("Catalogue"),
         Answer::Yes,
         Answer::No,
         {},
         true,
         QStringLiteral("Record 'A.shp'? yes (--register)\n")},
        {"registration question worded as the replace question",
         Question::AddToCatalogue,
         replaceWording,
         QStringLiteral("Brinestore_Cartolin"),
         Answer::Yes,
         Answer::No,
         {},
         true,
         replaceWording + QStringLiteral(" yes (--register)\n")},
        {"replace question titled as the registration question",
         Question::ReplaceInCatalogue,
         QStringLiteral("Add Shape File(s) 'A.shp' to Vessamo Database?"),
         QStringLiteral("Add to Database"),
         Answer::Yes,
         Answer::No,
         {},
         false,
         QStringLiteral("Add Shape File(s) 'A.shp' to Vessamo Database? no (--replace)\n")},
        {"reworded replace question",
         Question::ReplaceInCatalogue,
         QStringLiteral("Overwrite?"),
         QStringLiteral("?"),
         Answer::No,
         Answer::Yes,
         {},
         true,
         QStringLiteral("Overwrite? yes (--replace)\n")},
        {"replace asked, a wrong reply asked again", Question::ReplaceInCatalogue, QStringLiteral("Overwrite?"),
         QString(), Answer::No, Answer::Ask, "maybe\n y \n", true,
         QStringLiteral("Overwrite? [y/n] Overwrite? [y/n] ")},
        {"replace asked with no one to answer",
         Question::ReplaceInCatalogue,
         QStringLiteral("Overwrite?"),
         QString(),
         Answer::Yes,
         Answer::Ask,
         {},
         false,
         QStringLiteral("Overwrite? [y/n] no\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Stream out;
        Stream err;
        Stream in(c.typed);
        {
            // The options are the register answer, the replace answer, and the quiet flag.
            TerminalFrontEnd ui({c.registerShapes, c.replace, false}, out.file.get(), err.file.get(), in.file.get());
            EXPECT_EQ(ui.askYesNo(c.question, c.text, c.title), c.expected);
        }
        EXPECT_EQ(err.written(), c.said);
        EXPECT_TRUE(out.written().isEmpty());
    }
}

TEST(TerminalFrontEnd, QuietAnswersWithoutSayingSo)
{
    Stream out;
    Stream err;
    // Neither answer is Ask, so stdin is never read.
    TerminalFrontEnd ui({Answer::Yes, Answer::No, true}, out.file.get(), err.file.get(), stdin);
    EXPECT_TRUE(ui.askYesNo(Question::AddToCatalogue, QStringLiteral("Record?"), QString()));
    EXPECT_FALSE(ui.askYesNo(Question::ReplaceInCatalogue, QStringLiteral("Replace?"), QString()));
    // Quiet answers from the options and prints neither the question nor the answer.
    EXPECT_TRUE(err.written().isEmpty());
}

TEST(TerminalFrontEnd, OnlyTheReportGoesToStdoutWhateverItsWording)
{
    Stream out;
    Stream err;
    {
        // Starts from default options.
        TerminalFrontEnd ui({}, out.file.get(), err.file.get(), stdin);
        ui.inform(QStringLiteral(" Shape File(s) 'A.shp' created with success"), QStringLiteral("Brinestore_Cartolin"));
        ui.report(QStringLiteral("Made 'B.shp'."), QStringLiteral("Brinestore_Cartolin"));
        ui.showLossWarning(QStringLiteral("2 numbers did not fit."));
    }
    // Only report() writes to stdout, even though inform's text looks like the run's report.
    EXPECT_EQ(out.written(), QStringLiteral("Made 'B.shp'.\n"));
    // A message carries the program's name; a warning does not.
    EXPECT_EQ(err.written(),
              QStringLiteral("cartolin-cli:  Shape File(s) 'A.shp' created with success\n2 numbers did not fit.\n"));
}

} // namespace
