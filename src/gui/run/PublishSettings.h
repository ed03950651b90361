#pragma once

#include <QString>

namespace cartolin {

struct RunInputs;

// Where the desktop program publishes its shapes, kept with Qt's settings (organisation and
// application "Cartolin"): key "publish/uri" (a postgresql:// URI; empty or missing: no
// publishing) and "publish/schema" (empty or missing: the default schema). Fills inputs.
void readPublishSettings(RunInputs& inputs);

} // namespace cartolin
