#pragma once

#include <QByteArray>
#include <QString>

namespace cartolin {

struct Choices;
struct ShapeLayout;
class StagedOutput;

// The bytes of the two template files of a shape, from its layout.
QByteArray headerTemplate(const Choices& choices, const ShapeLayout& layout);
QByteArray bodyTemplate(const Choices& choices, const ShapeLayout& layout);

// Stages NAME_Header.html and NAME_body.html of shape n for choices.TemplatesFolder in output.
void WriteTemplates(int n, const Choices& choices, const ShapeLayout& layout, StagedOutput& output);

} // namespace cartolin
