#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// PROJ without its data, as on a system where proj.db was not installed: while this lives, PROJ
// looks for its files in an empty folder only. A PROJ context reads these variables when it
// searches, so every context made meanwhile is without data.
namespace cartolin::test {

class NoProjData {
  public:
    NoProjData()
    {
        for (Variable& variable : variables_) {
            variable.had = qEnvironmentVariableIsSet(variable.name);
            variable.value = qgetenv(variable.name);
            qputenv(variable.name, QFile::encodeName(empty_.path()));
        }
    }
    ~NoProjData()
    {
        for (const Variable& variable : variables_) {
            if (variable.had)
                qputenv(variable.name, variable.value);
            else
                qunsetenv(variable.name);
        }
    }
    NoProjData(const NoProjData&) = delete;
    NoProjData& operator=(const NoProjData&) = delete;

    QString folder() const { return empty_.path(); }

  private:
    struct Variable {
        const char* name;
        bool had = false;
        QByteArray value;
    };
    QTemporaryDir empty_;
    Variable variables_[2] = {{"PROJ_DATA", false, {}}, {"PROJ_LIB", false, {}}};
};

} // namespace cartolin::test
