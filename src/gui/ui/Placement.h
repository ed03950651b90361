#pragma once

class QWidget;

namespace cartolin {

// Puts a window in the middle of the screen's free area, at the size its layout asks for.
void centerOnScreen(QWidget& window);

} // namespace cartolin
