#pragma once

class QWidget;

// Window sizes and places given in twips (1440 per inch), as the screen layouts
// are measured.
namespace zpx {

int twipsToPixels(int twips);

// Moves a window to the bottom-right corner of the screen, 375 twips above the
// bottom edge (room for the task bar). Failures are ignored.
void FormBottomRight(QWidget& form);
// Centres a window on the screen, the height reduced by the same 375 twips.
void FormCenter(QWidget& form);

} // namespace zpx
