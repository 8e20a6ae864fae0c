// Saves the layout of a window and of everything on it under a registry key.
#pragma once

#include <QString>

class QObject;
class QTabWidget;
class QWidget;

// Saves the layout of a window and of everything on it under a registry key (the handler
// never reads it back; the family's other tools do). Components are the named widgets: a
// window owns every named widget on it that is not inside another window.
void RegSaveCompStatus(QObject* C, const QString& K, const QString& S);

// One component's values under K + "\" + name + "\" + suffix.
void RegSaveFormStatus(QWidget* form, const QString& K, const QString& name);
void RegSavePageControlStatus(QTabWidget* pages, const QString& K, const QString& name);
void RegSaveWinCtrlStatus(QWidget* control, const QString& K, const QString& name);
