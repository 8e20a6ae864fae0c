// Translates the texts of a window and everything it owns.
#pragma once

class QObject;

// Translates the texts of a window and of everything that it owns through the interface-text
// table: windows (title, tool tip), panels and frames (group-box title, tool tip), labels and
// buttons (text, tool tip). Each of these also records the character set that its font should
// use in the dynamic property "charset": 178 (Arabic) when the resource-string file is an
// Arabic one, else 1 (default). Other objects keep their texts; their children are still
// visited, in order.
void GetCompRecStrs(QObject* component);
