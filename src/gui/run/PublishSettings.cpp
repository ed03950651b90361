/*
 * Reads the publish URI and schema from the application's QSettings with whitespace trimmed; a
 * missing key reads as an empty string.
 */
#include "gui/run/PublishSettings.h"

#include "core/run/RunDriver.h"

#include <QSettings>

namespace cartolin {

void readPublishSettings(RunInputs& inputs)
{
    const QSettings settings(QStringLiteral("Cartolin"), QStringLiteral("Cartolin"));
    inputs.publishUri = settings.value(QStringLiteral("publish/uri")).toString().trimmed();
    inputs.publishSchema = settings.value(QStringLiteral("publish/schema")).toString().trimmed();
}

} // namespace cartolin
