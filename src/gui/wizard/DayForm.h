#pragma once

#include "gui/wizard/WizardForm.h"

#include <QDate>

namespace cartolin {

class TwoListPicker;

// The sampling days of the chosen campaign type and promoter: one shape per day.
class DayForm : public WizardForm {
    Q_OBJECT
  public:
    DayForm(Choices& choices, Dialogs& dialogs);

    TwoListPicker* Frame1;
    QPushButton* Command1;

    void load() override;
    bool next() override;
};

// How a day is listed: the locale's short date. The entry keeps the date itself alongside, so the
// way back never depends on how the locale writes (or abbreviates) the year.
QString dayText(const QDate& day);

} // namespace cartolin
