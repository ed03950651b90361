#pragma once

#include "core/basics/ShapeKinds.h"
#include "gui/wizard/WizardForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace cartolin {

// The first window: the database file and the kind of shape.
class TypeForm : public WizardForm {
    Q_OBJECT
  public:
    TypeForm(Choices& choices, Dialogs& dialogs, const QString& defaultDataSource);

    QLabel* Label1;
    QLineEdit* Vessamo_DataSourceFile_TB;
    QPushButton* Vessamo_DataSourceBrowser;
    QGroupBox* Frame1;
    QRadioButton* Campaign_OB;
    QRadioButton* Parameter_OB;
    QPushButton* OKButton;

    // Sets the default path and creates the (not yet open) connection.
    void load() override;
    // Only the check: opening the connection is the Wizard's, which may have one open already.
    bool next() override;

    // The kind the option buttons select.
    ShapeKind shapeKind() const;

  public slots:
    void browse();

  private:
    QString defaultDataSource_;
    QString pickedFile_; // the last file picked; a cancelled pick shows it again
};

} // namespace cartolin
