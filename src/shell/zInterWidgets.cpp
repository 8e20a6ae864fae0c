// Translating the texts of windows and their controls.
#include "zInterWidgets.h"

#include "config/zInter.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

constexpr int ArabicCharset = 178;
constexpr int DefaultCharset = 1;
const char* const CharsetProperty = "charset";

void TranslateToolTip(QWidget* widget) {
    widget->setToolTip(GetResStr(widget->toolTip()));
}

// Translates the texts of a kind that the table knows; false for any other object.
bool TranslateByKind(QObject* component) {
    auto* widget = qobject_cast<QWidget*>(component);
    if (!widget)
        return false;
    if (widget->isWindow()) {
        widget->setWindowTitle(GetResStr(widget->windowTitle()));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(GetResStr(group->title()));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(GetResStr(label->text()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(GetResStr(button->text()));
    } else if (!qobject_cast<QFrame*>(widget)) {
        return false; // a panel or frame has only its tool tip to translate
    }
    TranslateToolTip(widget);
    return true;
}

} // namespace

void GetCompRecStrs(QObject* component) {
    if (!component)
        return;
    if (TranslateByKind(component))
        component->setProperty(CharsetProperty, IsArabic ? ArabicCharset : DefaultCharset);
    // A snapshot, so that a child created or deleted on the way does not upset the walk.
    QList<QPointer<QObject>> children;
    for (QObject* child : component->children())
        children.append(child);
    for (const QPointer<QObject>& child : children) {
        if (child)
            GetCompRecStrs(child.data());
    }
}
