/*
 * Builds the about dialog, which is not modal: the title in a larger bold font, the version of
 * this build, a description, an etched line and OK. Any way of closing it finishes the dialog, and
 * finishing deletes it. It also keeps a registry and a way to start programs, which StartSysInfo
 * uses; the constructor sets the system's own, and setSystem can replace them.
 */
#include "gui/ui/AboutWindow.h"

#include "core/basics/ShapeKinds.h"
#include "gui/ui/Registry.h"
#include "gui/ui/Twips.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVersionNumber>

namespace cartolin {

QString versionText()
{
    // Parts missing from the version string read as zero, so "2.1" shows as "Version 2.1.0"; a
    // text suffix after the numbers is dropped.
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(CARTOLIN_VERSION));
    return QStringLiteral("Version %1.%2.%3")
        .arg(version.majorVersion())
        .arg(version.minorVersion())
        .arg(version.microVersion());
}

AboutWindow::AboutWindow(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs)
{
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("About ") + applicationTitle());
    setFixedSize(twips(5730, this), twips(3555, this));

    lblTitle = new QLabel(applicationTitle(), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    // A 10-point font becomes 15 points.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    lblVersion = new QLabel(versionText(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    lblDescription = new QLabel(QStringLiteral("Cartolin is a simple and easy tool to convert water quality data in a "
                                               "Brinestore database to shape files "),
                                this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // An etched line: a grey line with a white one under it.
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    // OK, Enter, Esc and the close box all end the dialog; it is loaded anew the next time.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblVersion);
    layout->addWidget(lblDescription, 1);
    layout->addWidget(Line1);
    layout->addLayout(buttons);

    // Made once, by the first about window, and kept until the program ends, so registry_ stays
    // valid in every later window.
    static const std::unique_ptr<Registry> registry = systemRegistry();
    registry_ = registry.get();
    startProgram_ = startDetachedProgram;
}

void AboutWindow::setSystem(const Registry* registry, std::function<bool(const QString&)> startProgram)
{
    registry_ = registry;
    startProgram_ = std::move(startProgram);
}

void AboutWindow::StartSysInfo()
{
    // registry_ is dereferenced, so a registry given to setSystem must not be null.
    cartolin::StartSysInfo(*registry_, dialogs_, this, startProgram_);
}

} // namespace cartolin
