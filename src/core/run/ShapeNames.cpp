#include "run/ShapeNames.h"

#include "choices/Choices.h"
#include "choices/ShapeKinds.h"

namespace cartolin {

QString SQLDate2(const QDate& day)
{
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
        return c.category() == QChar::Other_Control;
    }
}

// Device names Windows reserves whatever extension follows them ("NUL.shp" is the null device).
bool isReservedDeviceName(QStringView stem)
{
    static const QStringList reserved = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i)
            names << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return names;
    }();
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
    const qsizetype stemEnd = safe.indexOf(QLatin1Char('.'));
    const qsizetype stemLength = stemEnd < 0 ? safe.size() : stemEnd;
    if (isReservedDeviceName(QStringView(safe).left(stemLength)))
        safe.insert(stemLength, QLatin1Char('_'));
    return safe;
}

void fillShapeNames(Choices& choices)
{
    const int count = qMax(0, choices.ShapeCount);
    choices.ShapeNames = OneBasedList<QString>(count);
    const bool campaign = choices.ShapeKind == kindCampaign();
    const bool parameter = choices.ShapeKind == kindParameter();
    for (int i = 1; i <= count; ++i) {
        if (campaign && i <= choices.Days.count())
            choices.ShapeNames(i) = safeShapeName(choices.CampaignTypeAbbrev + SQLDate2(choices.Days(i)));
        else if (parameter && i <= choices.ParameterIDs.count())
            choices.ShapeNames(i) = safeShapeName(choices.ParameterIDs(i));
    }
}

} // namespace cartolin
