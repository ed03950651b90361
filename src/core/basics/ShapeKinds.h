#pragma once

#include <QString>

namespace cartolin {

// The two kinds of shape: one per sampling day of a campaign type, or one per parameter.
enum class ShapeKind { Campaign, Parameter };

// A shape kind as the catalogue's TiposShape table names it ("Campanha", "Parâmetro").
inline QString catalogueName(ShapeKind kind)
{
    return kind == ShapeKind::Campaign ? QStringLiteral("Campanha") : QStringLiteral("Parâmetro");
}

// The coordinate columns a run reads: the points' grid coordinates, or their degrees.
enum class CoordinateKind { Military, Normal };

// A coordinate kind as the settings and the messages name it ("Military", "Normal").
inline QString settingName(CoordinateKind kind)
{
    return kind == CoordinateKind::Military ? QStringLiteral("Military") : QStringLiteral("Normal");
}

// The title of every message box that gives none of its own.
inline QString applicationTitle()
{
    return QStringLiteral("Brinestore_Cartolin");
}

} // namespace cartolin
