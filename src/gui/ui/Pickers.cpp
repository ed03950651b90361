/*
 * Both pickers open at the folder that startFolderFor derives from the shown path. PickFile writes
 * only a confirmed file into picked; BrowseFolderPath passes the dialog's answer through.
 */
#include "gui/ui/Pickers.h"

#include "gui/ui/Dialogs.h"

namespace cartolin {

void PickFile(QString& picked, Dialogs& dialogs, QWidget* owner, const QString& extension, const QString& shownPath)
{
    if (const auto path = dialogs.pickFile(owner, extension, startFolderFor(shownPath)))
        picked = *path;
}

QString BrowseFolderPath(Dialogs& dialogs, QWidget* owner, const QString& shownFolder)
{
    return dialogs.pickFolder(owner, startFolderFor(shownFolder));
}

} // namespace cartolin
