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

bool isGeographic(PJ_TYPE type)
{
    return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS || type == PJ_TYPE_GEOGRAPHIC_CRS;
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
    if (!crs)
        throw Error(QStringLiteral("The coordinate system '%1' is unknown: %2").arg(authorityCode, context.reason()));

    CoordinateSystem system;
    system.code = QString::fromUtf8(authority) + QLatin1Char(':') + QString::fromUtf8(code);
    system.name = QString::fromUtf8(proj_get_name(crs.get()));
    system.geographic = isGeographic(proj_get_type(crs.get()));
    system.mapUnits = system.geographic ? QStringLiteral("DD") : gridUnits(context, crs.get());
    const char* wkt = proj_as_wkt(context.get(), crs.get(), PJ_WKT1_ESRI, nullptr);
    if (!wkt)
        throw Error(QStringLiteral("The coordinate system '%1' (%2) cannot be written to a .prj file: %3")
                        .arg(authorityCode, system.name, context.reason()));
    system.esriWkt = QByteArray(wkt);
    return system;
}

QByteArray esriWkt(const QString& authorityCode)
{
    return lookUpCoordinateSystem(authorityCode).esriWkt;
}

QString defaultCoordinateSystem(const QString& coordinateType)
{
    return coordinateType == coordinatesNormal() ? QStringLiteral("EPSG:4326") : QStringLiteral("EPSG:20790");
}

} // namespace cartolin
