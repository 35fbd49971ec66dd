#include "app/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace {

// Where the window system has not said otherwise, a border this wide.
constexpr int kBorderAllowance = 4;

}  // namespace

QMargins FrameAllowance(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    QMargins known(client.left() - frame.left(), client.top() - frame.top(),
                   frame.right() - client.right(), frame.bottom() - client.bottom());
    // A title bar is at least as tall as the style draws one.
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + kBorderAllowance;
    if (known.top() < title) {
        known = QMargins(std::max(known.left(), kBorderAllowance), title,
                         std::max(known.right(), kBorderAllowance),
                         std::max(known.bottom(), kBorderAllowance));
    }
    return known;
}

QRect FreeArea(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void KeepWithinScreen(QWidget* window) {
    const QRect work = FreeArea(window);
    if (work.isEmpty()) {
        return;
    }
    const QRect client = window->geometry();
    // Where the client area may lie for the frame around it to stay inside.
    const QRect allowed = work.marginsRemoved(FrameAllowance(window));
    const int left =
        std::max(allowed.left(), std::min(client.left(), allowed.right() + 1 - client.width()));
    const int top =
        std::max(allowed.top(), std::min(client.top(), allowed.bottom() + 1 - client.height()));
    if (left != client.left() || top != client.top()) {
        window->move(window->pos() + QPoint(left - client.left(), top - client.top()));
    }
}
