// The About box: its texts and versions.
#include "About.h"

#include "platform/toolcli.h"

#include "config/JexGLB.h"
#include "config/zInter.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// Each label gets an object name, so code and tests can find it by name.
QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// A grid with the icon in column 0 over rows 0 to 4, the texts in column 1 over rows 0 to 5, and
// the OK button across both columns in row 6.
TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QGridLayout(this);
    ProgramIcon = NewLabel(QStringLiteral("ProgramIcon"), QString(), this);
    ProgramIcon->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    ProductName =
        NewLabel(QStringLiteral("ProductName"), QStringLiteral("TAVL - MIRN WEB Handler"), this);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    // The two version labels start empty and are filled on every show, so they carry VersionNo and
    // UpdVersionNo as they stand at that moment.
    VersionLb = NewLabel(QStringLiteral("VersionLb"), QString(), this);
    UpdVerLb = NewLabel(QStringLiteral("UpdVerLb"), QString(), this);
    // The product's version comes from Version.INI; the build's is what --version prints.
    BuildLb = NewLabel(QStringLiteral("BuildLb"),
                       QStringLiteral("Build: ") + platform::BuildVersion(), this);
    Comments = NewLabel(QStringLiteral("Comments"),
                        QStringLiteral("Collects land-line call-ins and mobile check-ins"), this);
    Copyright = NewLabel(QStringLiteral("Copyright"), QStringLiteral("VYX - TAVL"), this);
    layout->addWidget(ProgramIcon, 0, 0, 5, 1, Qt::AlignTop);
    layout->addWidget(ProductName, 0, 1);
    layout->addWidget(VersionLb, 1, 1);
    layout->addWidget(UpdVerLb, 2, 1);
    layout->addWidget(BuildLb, 3, 1);
    layout->addWidget(Comments, 4, 1);
    layout->addWidget(Copyright, 5, 1);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 6, 0, 1, 2, Qt::AlignCenter);
    // The dialog takes the layout's size hint and cannot be resized by the user, so new texts
    // change its size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::showEvent(QShowEvent* e) {
    // Only the prefix goes through _zS; the version numbers are appended as they are.
    VersionLb->setText(_zS(QStringLiteral("Version: ")) + VersionNo);
    UpdVerLb->setText(_zS(QStringLiteral("Update: ")) + UpdVersionNo);
    // Centred on the screen rather than over the main window, at the size of these texts.
    layout()->activate();
    // When the dialog has no screen it keeps the position it would have had anyway.
    if (const QScreen* shownOn = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shownOn->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(e);
}
