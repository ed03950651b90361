#pragma once

namespace cartolin {

class Dialogs;

// The string functions' interactive self-test: four input boxes, then the "Results" box.
void SF_Test(Dialogs& dialogs);

} // namespace cartolin
