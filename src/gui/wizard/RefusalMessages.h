#pragma once

#include <QString>

namespace cartolin {

struct Choices;
struct StepCheck;

// The message box text of a wizard step's refusal; choices give the names the text mentions.
// Refusals the windows' lists cannot lead to have texts that say which entry to take out.
QString refusalMessage(const StepCheck& check, const Choices& choices);

} // namespace cartolin
