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

} // namespace cartolin::cli
