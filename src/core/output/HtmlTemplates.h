#pragma once

#include <QByteArray>
#include <QString>

namespace cartolin {

struct Choices;
struct ShapeTable;
class StagedOutput;

// The bytes of the two template files of a shape, from its (shortened) attribute lists.
QByteArray headerTemplate(const Choices& choices, const ShapeTable& table);
QByteArray bodyTemplate(const Choices& choices, const ShapeTable& table);

// Stages NAME_Header.html and NAME_body.html of shape n for choices.TemplatesFolder in output.
void WriteTemplates(int n, const Choices& choices, const ShapeTable& table, StagedOutput& output);

} // namespace cartolin
