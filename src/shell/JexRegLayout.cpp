// Saving and restoring a window's layout in the registry.
#include "JexRegLayout.h"

#include "config/registry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QToolBar>

namespace {

// Alignment codes of a windowed control.
enum TAlign { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };

// A component is a widget with a non-empty object name that does not begin with "qt_", so unnamed
// widgets and widgets carrying that prefix are never saved and never walked.
bool IsComponent(const QObject* object) {
    const QString name = object->objectName();
    return object->isWidgetType() && !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Nests the name and then the suffix under K, giving the header's K\name\suffix layout; for
// example, name "Form1" with suffix "FormState" places the values one level below K\Form1.
QString SuffixKey(const QString& K, const QString& name, const char* suffix) {
    return RegSubKeyPath(RegSubKeyPath(K, name), QString::fromLatin1(suffix));
}

// The named widgets that a window owns: all on it, nested windows (dialogs) excluded.
QList<QWidget*> OwnedComponents(QWidget* window) {
    QList<QWidget*> owned;
    // findChildren is recursive, so widgets nested on the same window are collected too; the
    // window() test drops every widget inside a dialog, and drops the dialog itself, because its
    // window() is itself.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (IsComponent(child) && child->window() == window)
            owned.append(child);
    }
    return owned;
}

// Only the central widget and the toolbars of a QMainWindow get an alignment code; any other
// widget, including every widget on a plain window, yields alNone.
int Alignment(const QWidget* control) {
    if (const auto* main = qobject_cast<const QMainWindow*>(control->window())) {
        if (main->centralWidget() == control)
            return alClient;
        if (const auto* bar = qobject_cast<const QToolBar*>(control)) {
            // toolBarArea takes a non-const pointer, hence the cast; a toolbar in none of the four
            // areas falls to alNone.
            switch (main->toolBarArea(const_cast<QToolBar*>(bar))) {
            case Qt::TopToolBarArea:
                return alTop;
            case Qt::BottomToolBarArea:
                return alBottom;
            case Qt::LeftToolBarArea:
                return alLeft;
            case Qt::RightToolBarArea:
                return alRight;
            default:
                return alNone;
            }
        }
    }
    return alNone;
}

} // namespace

void RegSaveFormStatus(QWidget* form, const QString& K, const QString& name) {
    // Minimised is tested first, so the codes are 1 for minimised, 2 for maximised and 0 for
    // normal.
    const int state = form->isMinimized() ? 1 : form->isMaximized() ? 2 : 0;
    QList<QPair<QString, int>> values{{QStringLiteral("WindowState"), state}};
    // Geometry is written only for a normal window; a minimised or maximised one writes just its
    // WindowState.
    if (state == 0) {
        const QRect g = form->geometry();
        values << QPair{QStringLiteral("Top"), g.top()} << QPair{QStringLiteral("Width"), g.width()}
               << QPair{QStringLiteral("Left"), g.left()}
               << QPair{QStringLiteral("Height"), g.height()};
    }
    RegWriteIntegers(SuffixKey(K, name, "FormState"), values);
}

void RegSavePageControlStatus(QTabWidget* pages, const QString& K, const QString& name) {
    // The value is keyed by the tab widget's own object name and holds the current tab index,
    // which is -1 when there are no tabs.
    RegWriteIntegers(SuffixKey(K, name, "PageControlStatus"),
                     {{pages->objectName(), pages->currentIndex()}});
}

void RegSaveWinCtrlStatus(QWidget* control, const QString& K, const QString& name) {
    const int align = Alignment(control);
    QList<QPair<QString, int>> values{{QStringLiteral("WinControlAlign"), align}};
    // Only toolbars docked in one of the four areas write geometry; the central widget and
    // unaligned controls write just the code.
    if (align != alNone && align != alClient) {
        const QRect g = control->geometry();
        values << QPair{QStringLiteral("Top"), g.top()} << QPair{QStringLiteral("Left"), g.left()}
               << QPair{QStringLiteral("Width"), g.width()}
               << QPair{QStringLiteral("Height"), g.height()};
    }
    RegWriteIntegers(SuffixKey(K, name, "WinControlState"), values);
}

void RegSaveCompStatus(QObject* C, const QString& K, const QString& S) {
    // When C is null or RegNeedSaveStatus refuses, nothing is written, and none of C's children
    // are written either.
    if (!C || !RegNeedSaveStatus(K, S))
        return;
    // Each level nests under its parent's key. A window passes its own name as S to its
    // components, so they land under P\windowName.
    const QString P = RegSubKeyPath(K, S);
    auto* widget = qobject_cast<QWidget*>(C);
    if (!widget)
        return;
    const QString name = C->objectName();
    if (widget->isWindow())
        RegSaveFormStatus(widget, P, name);
    else if (auto* pages = qobject_cast<QTabWidget*>(widget))
        RegSavePageControlStatus(pages, P, name);
    else if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QAbstractButton*>(widget))
        RegSaveWinCtrlStatus(widget, P, name);
    // Labels and buttons fall through here without writing anything.
    if (!widget->isWindow())
        return; // only windows own components
    // OwnedComponents already holds every named widget on this window, so the recursion goes only
    // one level deep; nested windows are never reached.
    for (QWidget* owned : OwnedComponents(widget))
        RegSaveCompStatus(owned, P, name);
}
