#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// The frame a window wears around its client area: the one the window system
// reports, or, before it has reported one (a window not yet decorated), room
// for a title bar and borders as the style draws them, so that a window placed
// with it never has its title bar above the screen.
QMargins FrameAllowance(const QWidget* window);

// The screen's free area (without panels and docks) of the screen the window
// is on.
QRect FreeArea(const QWidget* window);

// Moves a window so that its frame lies within its screen's free area; a
// window larger than that area keeps its title bar and left edge inside.
void KeepWithinScreen(QWidget* window);
