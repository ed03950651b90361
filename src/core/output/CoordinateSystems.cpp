#include "core/output/CoordinateSystems.h"

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <memory>
#include <proj.h>

namespace cartolin {

namespace {

// One PROJ context per look-up, collecting what PROJ logs: its errno texts are too vague to show.
class ProjContext {
  public:
    ProjContext() : context_(proj_context_create())
    {
        proj_log_func(context_, &log_, &ProjContext::collect);
        proj_log_level(context_, PJ_LOG_ERROR);
        // A program that carries its own proj.db beside it (the Windows release) reads that one.
        if (QCoreApplication::instance()) {
            const QString folder = QCoreApplication::applicationDirPath();
            if (QFileInfo::exists(folder + QStringLiteral("/proj.db"))) {
                const QByteArray path = folder.toUtf8();
                const char* paths[] = {path.constData()};
                proj_context_set_search_paths(context_, 1, paths);
            }
        }
    }
    ~ProjContext() { proj_context_destroy(context_); }
    ProjContext(const ProjContext&) = delete;
    ProjContext& operator=(const ProjContext&) = delete;

    PJ_CONTEXT* get() const { return context_; }

    // What PROJ said last, without the name of its function in front.
    QString reason() const
    {
        if (log_.isEmpty())
            return QString::fromUtf8(proj_context_errno_string(context_, proj_context_errno(context_)));
        QString text = log_.last();
        const qsizetype colon = text.indexOf(QLatin1String(": "));
        if (colon > 0 && text.left(colon).startsWith(QLatin1String("proj_")))
            text = text.mid(colon + 2);
        return text;
    }

  private:
    static void collect(void* data, int, const char* message)
    {
        static_cast<QStringList*>(data)->append(QString::fromUtf8(message).trimmed());
    }

    PJ_CONTEXT* context_;
    QStringList log_;
};

struct ObjectDestroyer {
    void operator()(PJ* object) const { proj_destroy(object); }
};
using ProjObject = std::unique_ptr<PJ, ObjectDestroyer>;

// What a kind of system is called in a refusal: "a vertical system".
QString kindName(PJ_TYPE type)
{
    switch (type) {
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
        return QStringLiteral("a geographic 3D system (with heights)");
    case PJ_TYPE_GEOCENTRIC_CRS:
        return QStringLiteral("a geocentric system");
    case PJ_TYPE_VERTICAL_CRS:
        return QStringLiteral("a vertical system");
    case PJ_TYPE_COMPOUND_CRS:
        return QStringLiteral("a compound system");
    case PJ_TYPE_BOUND_CRS:
        return QStringLiteral("a bound system");
    case PJ_TYPE_ENGINEERING_CRS:
        return QStringLiteral("an engineering system");
    case PJ_TYPE_TEMPORAL_CRS:
        return QStringLiteral("a temporal system");
    default:
        return QStringLiteral("a system of another kind");
    }
}

// "EPSG:27700 'OSGB36 / British National Grid'": how a system that would do is offered.
QString codeAndName(PJ* crs)
{
    const char* authority = proj_get_id_auth_name(crs, 0);
    const char* code = proj_get_id_code(crs, 0);
    const QString name = QStringLiteral("'%1'").arg(QString::fromUtf8(proj_get_name(crs)));
    if (!authority || !code)
        return name;
    return QString::fromUtf8(authority) + QLatin1Char(':') + QString::fromUtf8(code) + QLatin1Char(' ') + name;
}

// Points are placed by a pair of coordinates, on a grid or in degrees; a system that also holds
// heights (compound, geographic 3D) or is not horizontal at all is refused, naming the horizontal
// system inside it when there is one, so the .prj never holds what a GIS reads as unknown.
void refuseUnlessPlacesPoints(const ProjContext& context, PJ* crs, const QString& given)
{
    const PJ_TYPE type = proj_get_type(crs);
    if (type == PJ_TYPE_PROJECTED_CRS || type == PJ_TYPE_GEOGRAPHIC_2D_CRS)
        return;
    QString message = QStringLiteral("%1 is '%2', %3: points need a projected or a geographic 2D system, such as "
                                     "EPSG:20790 or EPSG:4326.")
                          .arg(given, QString::fromUtf8(proj_get_name(crs)), kindName(type));
    ProjObject horizontal;
    if (type == PJ_TYPE_COMPOUND_CRS)
        horizontal.reset(proj_crs_get_sub_crs(context.get(), crs, 0));
    else if (type == PJ_TYPE_BOUND_CRS)
        horizontal.reset(proj_get_source_crs(context.get(), crs));
    if (horizontal) {
        const PJ_TYPE part = proj_get_type(horizontal.get());
        if (part == PJ_TYPE_PROJECTED_CRS || part == PJ_TYPE_GEOGRAPHIC_2D_CRS)
            message += QStringLiteral(" Its horizontal part is %1.").arg(codeAndName(horizontal.get()));
    }
    throw Error(message);
}

// Grids in feet are the only other kind a map file names by its own word.
QString gridUnits(const ProjContext& context, PJ* crs)
{
    const ProjObject system(proj_crs_get_coordinate_system(context.get(), crs));
    double toMetres = 1.0;
    if (system && proj_cs_get_axis_count(context.get(), system.get()) > 0)
        proj_cs_get_axis_info(context.get(), system.get(), 0, nullptr, nullptr, nullptr, &toMetres, nullptr, nullptr,
                              nullptr);
    return std::abs(toMetres - 0.3048) < 1e-5 ? QStringLiteral("FEET") : QStringLiteral("METERS");
}

} // namespace

CoordinateSystem lookUpCoordinateSystem(const QString& authorityCode)
{
    static const QRegularExpression form(QStringLiteral("^([A-Za-z][A-Za-z0-9_]*):([A-Za-z0-9_.]+)$"));
    const QRegularExpressionMatch parts = form.match(authorityCode.trimmed());
    if (!parts.hasMatch())
        throw Error(QStringLiteral("The coordinate system '%1' is not an authority code such as EPSG:20790.")
                        .arg(authorityCode));

    const ProjContext context;
    const QByteArray authority = parts.captured(1).toUpper().toUtf8();
    const QByteArray code = parts.captured(2).toUtf8();
    const ProjObject crs(
        proj_create_from_database(context.get(), authority.constData(), code.constData(), PJ_CATEGORY_CRS, 0, nullptr));
    if (!crs) {
        const QString reason = context.reason();
        if (!proj_context_get_database_path(context.get())) {
            QString missing = context.reason(); // "Cannot find proj.db", without a full stop
            if (!missing.endsWith(QLatin1Char('.')))
                missing += QLatin1Char('.');
            throw ProjDataMissing(
                QStringLiteral("PROJ's database of coordinate systems (proj.db) cannot be opened: %1").arg(missing));
        }
        throw Error(QStringLiteral("The coordinate system '%1' is unknown: %2").arg(authorityCode, reason));
    }

    CoordinateSystem system;
    system.code = QString::fromUtf8(authority) + QLatin1Char(':') + QString::fromUtf8(code);
    refuseUnlessPlacesPoints(context, crs.get(), system.code);
    system.name = QString::fromUtf8(proj_get_name(crs.get()));
    system.geographic = proj_get_type(crs.get()) == PJ_TYPE_GEOGRAPHIC_2D_CRS;
    system.mapUnits = system.geographic ? QStringLiteral("DD") : gridUnits(context, crs.get());
    const char* wkt = proj_as_wkt(context.get(), crs.get(), PJ_WKT1_ESRI, nullptr);
    if (!wkt)
        throw Error(QStringLiteral("The coordinate system '%1' (%2) cannot be written to a .prj file: %3")
                        .arg(authorityCode, system.name, context.reason()));
    system.esriWkt = QByteArray(wkt);
    return system;
}

CoordinateSystem unknownCoordinateSystem(CoordinateKind coordinates)
{
    CoordinateSystem system;
    system.geographic = coordinates == CoordinateKind::Normal;
    system.mapUnits = system.geographic ? QStringLiteral("DD") : QStringLiteral("METERS");
    return system;
}

QByteArray esriWkt(const QString& authorityCode)
{
    return lookUpCoordinateSystem(authorityCode).esriWkt;
}

QString defaultCoordinateSystem(CoordinateKind coordinates)
{
    return coordinates == CoordinateKind::Normal ? QStringLiteral("EPSG:4326") : QStringLiteral("EPSG:20790");
}

int sridOfCode(const QString& code)
{
    if (!code.startsWith(QLatin1String("EPSG:"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int srid = code.mid(5).toInt(&ok);
    return ok && srid > 0 ? srid : 0;
}

} // namespace cartolin
