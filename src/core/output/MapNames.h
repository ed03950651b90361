#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace cartolin {

// Whether text can be an XML tag and a word in a URL as it is: an ASCII letter or '_' first, then
// ASCII letters, digits, '_', '-' and '.'.
bool isPlainName(const QString& text);

// The name a map's layer is served under (WMS LAYERS, WFS TYPENAME, GML tags): the shape's name
// when it is plain; otherwise its plain letters, with what they lack made '_' and a short code of
// the whole name after them, so that two shapes never share one and a run gives the same again.
QString servedLayerName(const QString& shapeName);

// The names GML and GeoJSON give the table's fields that are not plain ("OD%" becomes "OD_pct",
// "NH4+" "NH4_plus"), each distinct from every field name and every other alias.
QHash<QString, QString> fieldAliases(const QStringList& fields);

} // namespace cartolin
