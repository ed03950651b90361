#pragma once

#include <QString>

namespace cartolin {

// The two kinds of shape, as the catalogue's TiposShape table holds them.
inline QString kindCampaign()
{
    return QStringLiteral("Campanha");
}
inline QString kindParameter()
{
    return QStringLiteral("Parâmetro");
}

// The coordinate columns a run reads.
inline QString coordinatesMilitary()
{
    return QStringLiteral("Military");
}
inline QString coordinatesNormal()
{
    return QStringLiteral("Normal");
}

// The title of every message box that gives none of its own.
inline QString applicationTitle()
{
    return QStringLiteral("Brinestore_Cartolin");
}

} // namespace cartolin
