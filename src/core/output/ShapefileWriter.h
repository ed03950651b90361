#pragma once

#include <QString>
#include <QStringList>

namespace cartolin {

struct Choices;
struct ShapeTable;
class FrontEnd;

// Replaces the database names of the depth, point, method, laboratory and promoter attributes by
// the short names the files carry ("Prof.", "Prof.Max.", "Ponto", ...).
void ShortenFieldNames(const Choices& choices, ShapeTable& table);

// The dBASE field names of the shape's attribute table, in field order: cut to 10 characters,
// in capitals, made unique. The HTML placeholders use exactly these names.
QStringList dbaseFieldNames(const ShapeTable& table);

// Writes shape n (1-based): shortens the names, writes the point shapefile into
// choices.ShapeFolder, then the two HTML templates into choices.TemplatesFolder.
// Throws Error when a file cannot be written; no half-written file is left behind.
void CreateShapeFile(int n, const Choices& choices, ShapeTable& table, FrontEnd& ui);

} // namespace cartolin
