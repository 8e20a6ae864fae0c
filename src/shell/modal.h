// Showing a dialog modally, without blocking when there is no display.
#pragma once

class QDialog;

// Shows a dialog modally; without a display (offscreen) it is shown without blocking, so
// an unattended run never waits for a click.
void ShowModal(QDialog& dialog);
