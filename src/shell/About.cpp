#include "About.h"

#include "config/JexGLB.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    ProductName = new QLabel(QStringLiteral("TAVL - MIRN WEB Handler"), this);
    Version = new QLabel(QStringLiteral("Version: ") + VersionNo, this);
    UpdVersion = new QLabel(QStringLiteral("Update: ") + UpdVersionNo, this);
    layout->addWidget(ProductName);
    layout->addWidget(Version);
    layout->addWidget(UpdVersion);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
}
