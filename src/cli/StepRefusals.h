#pragma once

#include <QString>

namespace cartolin {
struct Choices;
struct StepCheck;
} // namespace cartolin

namespace cartolin::cli {

// The one-line message of a wizard step's refusal, with the list command that shows what can be
// chosen; choices give the names the line mentions.
QString refusalLine(const StepCheck& check, const Choices& choices);

// Throws RefusedError with the refusal's line when the check refuses.
void refuseUnlessAccepted(const StepCheck& check, const Choices& choices);

// Every command that reads a database takes the file as the data source step does (no folder, no
// hidden file), so that no command reads what another refuses.
void refuseUnlessDataSource(const QString& path);

} // namespace cartolin::cli
