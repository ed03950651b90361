/*
 * Turns the user's days or parameters into shape names that can be used as file names, then checks
 * that those names can all become files. fillShapeNames builds Choices::ShapeNames, with
 * safeShapeName cleaning each name. shapeNameProblem then tests the finished list for length and
 * for case-insensitive clashes. checkParameterShapeNames runs the same two steps on a throwaway
 * Choices, so the parameter step refuses exactly what the run would refuse.
 */
#include "core/wizard/ShapeNames.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "core/wizard/StepChecks.h"

#include <QFile>

namespace cartolin {

QString SQLDate2(const QDate& day)
{
    // Two digits each for day, month and year, so every campaign shape name ends in six digits.
    return day.toString(u"ddMMyy");
}

namespace {

// Characters no file name may hold on Windows, and path separators everywhere.
bool isForbidden(QChar c)
{
    switch (c.unicode()) {
    case u'/':
    case u'\\':
    case u':':
    case u'<':
    case u'>':
    case u'"':
    case u'|':
    case u'?':
    case u'*':
        return true;
    default:
        // Other_Control also catches the C0 and C1 control characters, for example a tab or a
        // newline.
        return c.category() == QChar::Other_Control;
    }
}

// Device names Windows reserves whatever extension follows them ("NUL.shp" is the null device).
bool isReservedDeviceName(QStringView stem)
{
    // Built once, on first use. It holds CON, PRN, AUX, NUL, COM1–COM9 and LPT1–LPT9.
    static const QStringList reserved = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i)
            names << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return names;
    }();
    // The stem is trimmed and compared ignoring case, so " com1 " and "Nul" both match.
    return reserved.contains(stem.trimmed(), Qt::CaseInsensitive);
}

} // namespace

QString safeShapeName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("_"); // a name of its own, not a hidden ".shp"
    QString safe = name;
    for (QChar& c : safe)
        if (isForbidden(c))
            c = QLatin1Char('_');
    // "." and ".." name folders, and a leading dot hides a file.
    for (qsizetype i = 0; i < safe.size() && safe[i] == QLatin1Char('.'); ++i)
        safe[i] = QLatin1Char('_');
    // The stem ends at the first dot left after the leading dots have been replaced. For example,
    // "nul.txt" has the stem "nul" and becomes "nul_.txt", and "CON" becomes "CON_".
    const qsizetype stemEnd = safe.indexOf(QLatin1Char('.'));
    const qsizetype stemLength = stemEnd < 0 ? safe.size() : stemEnd;
    if (isReservedDeviceName(QStringView(safe).left(stemLength)))
        safe.insert(stemLength, QLatin1Char('_'));
    return safe;
}

void fillShapeNames(Choices& choices)
{
    const bool campaign = choices.ShapeKind == ShapeKind::Campaign;
    // The parameter branch is taken for every kind other than Campaign.
    const int count = static_cast<int>(campaign ? choices.Days.count() : choices.ParameterIDs.count());
    // Replaces any earlier list, so calling this again after the choices change leaves no stale
    // names.
    choices.ShapeNames = OneBasedList<QString>(count);
    for (int i = 1; i <= count; ++i)
        choices.ShapeNames(i) =
            safeShapeName(campaign ? choices.CampaignTypeAbbrev + SQLDate2(choices.Days(i)) : choices.ParameterIDs(i));
}

namespace {

// What the user chose for shape i, as the messages name it: a parameter or a day.
QString choiceOf(const Choices& choices, int i)
{
    // If i is past the list, for example because the lists disagree in length, the message falls
    // back to "shape i".
    if (choices.ShapeKind == ShapeKind::Campaign && i <= choices.Days.count())
        return QStringLiteral("the day %1").arg(choices.Days(i).toString(u"dd-MM-yyyy"));
    if (i <= choices.ParameterIDs.count())
        return QStringLiteral("the parameter '%1'").arg(choices.ParameterIDs(i));
    return QStringLiteral("shape %1").arg(i);
}

qsizetype fileNameLength(const QString& name)
{
#ifdef Q_OS_WIN
    // On Windows, "é" counts as 1. Elsewhere it counts as the bytes of its local 8-bit encoding,
    // for example 2 in UTF-8.
    return name.size();
#else
    return QFile::encodeName(name).size();
#endif
}

} // namespace

QString shapeNameProblem(const Choices& choices)
{
    // The longest suffix a shape's files carry.
    const QString longestSuffix = QStringLiteral("_Header.html");
    // Reports only the first problem found. Shape i is tested for length first, then against each
    // earlier shape, so a clash names the earlier choice first.
    for (int i = 1; i <= choices.ShapeNames.count(); ++i) {
        const QString& name = choices.ShapeNames(i);
        const qsizetype length = fileNameLength(name + longestSuffix);
        // The suffix is 12 characters long, so a name of at most 243 units fits within 255.
        if (length > kMaxFileNameLength)
            return QStringLiteral("The name of the shape for %1 is too long for a file name: '%2' would be %3 "
                                  "characters long, and a file name holds at most %4. Nothing was written.")
                .arg(choiceOf(choices, i), name + longestSuffix)
                .arg(length)
                .arg(kMaxFileNameLength);
        for (int j = 1; j < i; ++j)
            if (choices.ShapeNames(j).compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("The shapes for %1 and %2 would both be written as '%3' (file names may not "
                                      "hold some characters, and letter case does not tell files apart on every "
                                      "system). Pick only one of them. Nothing was written.")
                    .arg(choiceOf(choices, j), choiceOf(choices, i), name);
    }
    // An empty string means every name can become a file.
    return {};
}

StepCheck checkParameterShapeNames(const QStringList& parameterIds)
{
    // Only the kind and the IDs are set, which is enough for fillShapeNames to take its parameter
    // branch.
    Choices proposed;
    proposed.ShapeKind = ShapeKind::Parameter;
    proposed.ParameterIDs.assign(parameterIds);
    fillShapeNames(proposed);
    const QString problem = shapeNameProblem(proposed);
    return problem.isEmpty() ? StepCheck::accept() : StepCheck::refuse(StepRefusal::ShapeNamesClash, problem);
}

} // namespace cartolin
