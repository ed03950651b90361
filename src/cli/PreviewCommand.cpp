#include "cli/Commands.h"
#include "cli/ConsoleText.h"
#include "cli/OptionParsing.h"

#include "core/basics/Error.h"

#include "preview/PreviewDrawing.h"
#include "preview/ShapeReading.h"

#include <QImageWriter>
#include <QRegularExpression>
#include <cstdio>

// cartolin-cli preview: the picture the desktop program's preview window shows, as a PNG file.

namespace cartolin::cli {

namespace {

const char* const kPreviewUsage = R"(Usage: cartolin-cli preview SHAPEFILE --png OUT.png [--size WxH] [--field NAME]

Draws the points of a written shapefile at their coordinates, coloured by the shape's value on a
graduated scale, with a legend (the unit comes from the map file beside the shapefile) and a scale
bar. Points whose value is the -99.99 stand-in are drawn as grey rings and counted in the legend;
points without usable coordinates (the -99.99 stand-in, or not finite numbers) are left out and
counted. A shapefile of which no point can be drawn is refused.

Options:
  --png OUT.png  where the picture goes (replaced when it exists)
  --size WxH     its size in pixels (default 1000x700; width 400 to 10000, height 300 to 10000)
  --field NAME   the numeric field to colour by (default the first: the parameter)
  -h, --help     show this help

Exit status: 0 done, 1 the shapefile could not be read, has no point to draw or the picture was not
written, 2 wrong usage.
)";

const QString kCommand = QStringLiteral("preview");

QSize parseSize(const CommandOptions& options)
{
    const QString text = options.value(QStringLiteral("size"));
    if (text.isEmpty())
        return QSize(1000, 700);
    static const QRegularExpression form(QStringLiteral("^(\\d{3,5})x(\\d{3,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    const QSize size = match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
    const QSize least = preview::kSmallestPreview;
    if (!match.hasMatch() || size.width() < least.width() || size.height() < least.height() || size.width() > 10000 ||
        size.height() > 10000)
        options.usage(QStringLiteral("--size takes WIDTHxHEIGHT in pixels, from %1x%2 to 10000x10000, not '%3'")
                          .arg(least.width())
                          .arg(least.height())
                          .arg(text));
    return size;
}

} // namespace

int preview(const QStringList& args)
{
    if (wantsHelp(args)) {
        std::fputs(kPreviewUsage, stdout);
        return 0;
    }
    const CommandOptions options(kCommand,
                                 {{QStringLiteral("png"), true, false},
                                  {QStringLiteral("size"), true, false},
                                  {QStringLiteral("field"), true, false}},
                                 args);
    if (options.positional().size() != 1)
        options.usage(options.positional().isEmpty() ? QStringLiteral("the SHAPEFILE is missing")
                                                     : QStringLiteral("give one SHAPEFILE only"));
    const QString shapefile = options.positional().first();
    const QString png = options.required(QStringLiteral("png"));
    const QString field = options.value(QStringLiteral("field"));
    const QSize size = parseSize(options);

    const preview::PreviewShape shape = preview::readPreviewShape(shapefile, field);
    // A picture without a single point would pass for a map of nothing.
    if (const QString problem = shape.nothingToDraw(); !problem.isEmpty())
        throw Error(problem);
    QImageWriter writer(png, "png");
    if (!writer.write(preview::renderPreview(shape, size)))
        throw Error(QStringLiteral("could not write '%1': %2").arg(png, writer.errorString()));
    const int drawn = shape.drawnPoints();
    const QString count = drawn == shape.points.size() ? QString::number(drawn)
                                                       : QStringLiteral("%1 of %2").arg(drawn).arg(shape.points.size());
    const QString leftOut = shape.leftOutText();
    printText(stdout, QStringLiteral("Drew %1 point(s) of '%2' by %3 into '%4'%5.\n")
                          .arg(count, shape.name, shape.field, png,
                               leftOut.isEmpty() ? QString() : QStringLiteral("; left out ") + leftOut));
    return 0;
}

} // namespace cartolin::cli
