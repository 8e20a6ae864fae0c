#pragma once

#include <QDialog>

class QLabel;

// The About box: product line and version.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* UpdVersion = nullptr;
};
