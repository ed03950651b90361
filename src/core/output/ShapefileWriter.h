#pragma once

#include <QString>
#include <QStringList>

namespace cartolin {

struct Choices;
struct ShapeTable;
class FrontEnd;
class StagedOutput;

// Replaces the database names of the depth, point, method, laboratory and promoter attributes by
// the short names the files carry ("Prof.", "Prof.Max.", "Ponto", ...).
void ShortenFieldNames(const Choices& choices, ShapeTable& table);

// The dBASE field names of the shape's attribute table, in field order: cut to 10 characters,
// in capitals, made unique. The HTML placeholders use exactly these names.
QStringList dbaseFieldNames(const ShapeTable& table);

// Writes shape n (1-based): shortens the names, writes the point shapefile for choices.ShapeFolder,
// then the two HTML templates for choices.TemplatesFolder, all staged in output, which puts them in
// place with the other shapes of the run. Throws Error when a file cannot be written.
void CreateShapeFile(int n, const Choices& choices, ShapeTable& table, FrontEnd& ui, StagedOutput& output);
// The same for a shape on its own: its files are put in place at once, as one set.
void CreateShapeFile(int n, const Choices& choices, ShapeTable& table, FrontEnd& ui);

} // namespace cartolin
