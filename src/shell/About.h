// The About box.
#pragma once

#include <QDialog>

class QLabel;

// The About box: the program picture, the product line, the version labels and two lines of
// text. Its captions go through the interface-text table when it is created; the version
// labels are filled each time it is shown.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* VersionLb = nullptr;
    QLabel* UpdVerLb = nullptr;
    QLabel* BuildLb = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Copyright = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
