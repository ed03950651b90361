#include "Commands.h"

// Not built yet: refuses with a usage error.
int cartolin::cli::list(const QStringList&)
{
    printError(QStringLiteral("this command is not available yet"));
    return 2;
}
