#pragma once

#include <QByteArray>
#include <QString>

namespace cartolin {

struct ShapeJob;
struct ShapeLayout;
class StagedOutput;

// The bytes of the two template files of a shape, from its layout.
QByteArray headerTemplate(const ShapeJob& job, const ShapeLayout& layout);
QByteArray bodyTemplate(const ShapeJob& job, const ShapeLayout& layout);

// The file a map server answers queries in HTML with, beside the templates: the query page, one
// UTF-8 template of both that MapServer's template output serves with its charset said (the
// template files themselves stay in Windows-1252, as their readers take them). Its suffix is no
// longer than "_Header.html", which decides how long a shape's name may be.
inline constexpr const char* kQueryPageSuffix = "_query.html";

// The query page of layer from the two templates (Windows-1252): the header once, then the body
// for each feature found.
QByteArray queryPage(const QString& layer, const QByteArray& header, const QByteArray& body);

// Stages NAME_Header.html, NAME_body.html and NAME_query.html of the job's shape for
// job.templatesFolder in output.
void WriteTemplates(const ShapeJob& job, const ShapeLayout& layout, StagedOutput& output);

} // namespace cartolin
